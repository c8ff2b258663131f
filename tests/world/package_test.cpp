/*
 * Tests level packages: zips of meta.json, level.json, entities.json, settings.json, thumbnail.png
 * and an optional author.replay. Packages are made from a level's files (MakePackage,
 * EncodePackage, ExportLevel), read (ReadPackage, DecodePackage), checked (CheckPackage, which
 * plays the author's run to decide validation) and installed into a user folder (InstallPackage).
 * Every refusal carries the package's path and the inner file's name. Helpers build archives entry
 * by entry with libzip, patch their header bytes, make PNG and zip bombs, and measure peak memory
 * and processor time, so hostile input can be shown refused or bounded with nothing written.
 * Further tests kill each change at every file operation, and run two processes at once, to show
 * the levels and the index stay whole.
 */
#include "world/share/package.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/data_level.hpp"
#include "support/file_size_limit.hpp"
#include "support/fixtures.hpp"
#include "support/kill_points.hpp"
#include "world/art/png_write.hpp"
#include "world/base/files.hpp"
#include "world/level/fingerprint.hpp"
#include "world/level/level_index.hpp"
#include "world/level/own_levels.hpp"
#include "world/share/export.hpp"
#include "world/share/level_package.hpp"

// Level packages: what they hold, the round trip of the shipped levels, and
// hostile archives made here with libzip.
namespace cloudhop {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;
using testing_support::SourcePath;

// A solid PNG of the size a thumbnail must have, every channel of every pixel set to shade; an
// encode failure fails the test and returns an empty string.
std::string Thumbnail(std::uint8_t shade = 90) {
    RGBAImage image;
    image.Width = ThumbnailWidth;
    image.Height = ThumbnailHeight;
    image.Pixels.assign(static_cast<size_t>(image.Width * image.Height * 4), shade);
    auto png = EncodePNG(image);
    EXPECT_TRUE(png) << png.error().Message();
    return png ? *png : std::string();
}

// The first level's files, with or without the kept winning route.
PackageSource FirstLevel(bool withRoute) {
    PackageSource source;
    source.level = ReadText(SourcePath("data/level.json"));
    source.entities = ReadText(SourcePath("data/entities.json"));
    source.settings = ReadText(SourcePath("data/settings.json"));
    source.thumbnail = Thumbnail();
    source.title = "Green Hills";
    source.author = "Tester";
    // Only with withRoute does the package carry the kept winning route as its author run.
    if (withRoute) {
        auto route = LoadReplay(SourcePath("data/routes/level.replay"));
        EXPECT_TRUE(route) << route.error().Message();
        source.authorRun = *route;
    }
    return source;
}

// The first level's package files as MakePackage makes them, meta.json included.
PackageFiles GoodFiles(bool withRoute = false) {
    auto package = MakePackage(FirstLevel(withRoute), "made");
    EXPECT_TRUE(package) << package.error().Message();
    return package->files;
}

// Every file under a folder with its bytes, to see that nothing changed.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // Iterating with an error code ends the walk, instead of throwing, on a missing or unreadable
    // root; folders map to "<dir>" so an empty new folder still shows up.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // Keys are relative to root, so two trees taken at different places can be compared.
        const std::string name = fs::relative(it->path(), root).string();
        files[name] = it->is_regular_file() ? ReadText(it->path().string()) : std::string("<dir>");
    }
    return files;
}

// A zip made entry by entry, as a hostile tool could make it.
struct ZipEntry {
    std::string name;
    std::string bytes;
    // The Unix mode, which MakeZip stores in the upper 16 bits of the entry's external attributes;
    // S_IFLNK makes the entry a symbolic link.
    mode_t mode = S_IFREG | 0644;
    zip_uint64_t zeros = 0;  // instead of bytes: this many zero bytes, made as they are packed
};

// The state of one zero-filled source: its total size and how much of it has been handed out.
struct Zeros {
    zip_uint64_t size = 0;
    zip_uint64_t at = 0;
};

// A libzip source callback that produces zeros->size zero bytes on demand, so a 1 GiB entry can be
// packed without 1 GiB in memory.
zip_int64_t ZerosSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* zeros = static_cast<Zeros*>(state);
    switch (command) {
        // Opening rewinds, so each read of the source starts from its first byte.
        case ZIP_SOURCE_OPEN: zeros->at = 0; return 0;
        case ZIP_SOURCE_READ: {
            // Hands out at most what is left; a return of 0 marks the end of the data.
            const zip_uint64_t n = std::min(length, zeros->size - zeros->at);
            std::memset(data, 0, n);
            zeros->at += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        // Reporting the size lets libzip know the unpacked length before reading.
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = zeros->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        // The source owns the Zeros that MakeZip made with new, and frees it when libzip frees the
        // source.
        case ZIP_SOURCE_FREE: delete zeros; return 0;
        // Lists the commands handled here; the list ends at -1.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_FREE, -1);
        default: return -1;
    }
}

// Builds a zip in memory: entries are added in order, each deflated at level 9 and given Unix
// attributes, and the finished archive's bytes are returned.
std::string MakeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable buffer source receives the archive as zip_close writes it.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    // The extra reference keeps the target alive after zip_close lets go of it, so its bytes can
    // be read afterwards.
    zip_source_keep(target);
    for (const auto& entry : entries) {
        // Zero-filled entries come from ZerosSource; the others point at the entry's own bytes,
        // which stay alive in entries until zip_close.
        zip_source_t* source = entry.zeros > 0
                                   ? zip_source_function(archive, ZerosSource, new Zeros{entry.zeros, 0})
                                   : zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        // ZIP_FL_ENC_RAW stores the name as given, so names such as ../level.json reach the
        // archive unchanged for the hostile cases.
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        EXPECT_GE(index, 0) << entry.name;
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        // The mode goes in the high 16 bits of the external attributes, where Unix zip tools keep
        // it; this is how the symbolic-link entry is made.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(entry.mode) << 16);
    }
    EXPECT_EQ(zip_close(archive), 0) << zip_strerror(archive);
    zip_stat_t st;
    // After close, the target holds the whole archive; its size comes from stat, and it is then
    // read back in one go.
    zip_source_stat(target, &st);
    zip_source_open(target);
    std::string out(st.size, '\0');
    zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    zip_source_free(target);
    return out;
}

// Entries come in the order the hostile tests index them: 0 meta.json, 1 level.json, 2
// entities.json, 3 settings.json, 4 thumbnail.png, and 5 author.replay when there is one.
std::vector<ZipEntry> EntriesOf(const PackageFiles& files) {
    std::vector<ZipEntry> entries = {{"meta.json", files.meta},         {"level.json", files.level},
                                     {"entities.json", files.entities}, {"settings.json", files.settings},
                                     {"thumbnail.png", files.thumbnail}};
    if (files.authorReplay) entries.push_back({"author.replay", *files.authorReplay});
    return entries;
}

// Copies v's four bytes in at offset at, in the order the host stores them.
void SetLe32(std::string& bytes, size_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

// Rewrites an entry's CRC or unpacked size in both its local header and
// the central directory, as a hostile tool would.
void PatchEntry(std::string& zip, const std::string& name, std::optional<std::uint32_t> crc,
                std::optional<std::uint32_t> size) {
    // For each header with the given signature, reads its 16-bit little-endian name length; when
    // the name matches, overwrites the CRC field, the size field, or both.
    const auto patch = [&](const char* signature, size_t nameLengthAt, size_t nameAt, size_t crcAt, size_t sizeAt) {
        for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 1)) {
            const size_t length = static_cast<std::uint8_t>(zip[at + nameLengthAt]) |
                                  (static_cast<size_t>(static_cast<std::uint8_t>(zip[at + nameLengthAt + 1])) << 8);
            // A match needs both the same bytes and the same length.
            if (zip.compare(at + nameAt, length, name) != 0 || length != name.size()) continue;
            if (crc) SetLe32(zip, at + crcAt, *crc);
            if (size) SetLe32(zip, at + sizeAt, *size);
        }
    };
    // ZIP local file header: name length at 26, name at 30, CRC at 14, unpacked size at 22.
    patch("PK\x03\x04", 26, 30, 14, 22);
    // ZIP central directory header: name length at 28, name at 46, CRC at 16, unpacked size at 24.
    patch("PK\x01\x02", 28, 46, 16, 24);
}

// Renames an entry in both its headers (to a name of the same length), for
// archives libzip itself would not write.
void RenameEntry(std::string& zip, const std::string& from, const std::string& to) {
    // Replaces every occurrence of from in the bytes, so both headers change; keeping the same
    // length leaves every offset and length field valid.
    for (size_t at = zip.find(from); at != std::string::npos; at = zip.find(from, at + 1)) {
        zip.replace(at, to.size(), to);
    }
}

// The peak of resident memory while `run` runs, above what was resident
// before: the kernel's high-water mark is reset first.
std::int64_t PeakGrowthKiB(const std::function<void()>& run) {
    // Returns the number after a /proc/self/status key, in kB, or -1 when the key is absent.
    const auto status = [](const char* key) -> std::int64_t {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with(key)) return std::stoll(line.substr(std::strlen(key)));
        }
        return -1;
    };
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const std::int64_t before = status("VmRSS:");
    run();
    // VmHWM is the peak since the reset, so subtracting the resident size before the run gives the
    // growth during run, in KiB.
    return status("VmHWM:") - before;
}

// Processor seconds of this process so far, all threads.
double CpuSeconds() {
    // User plus system time from getrusage, with the microseconds folded into the fraction.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers slow the code down, so the processor-time bound is not checked under them.
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// Appends one PNG chunk: the data's length as 4 big-endian bytes, then the type and data, then a
// zlib CRC-32 of type plus data.
void AppendChunk(std::string& png, const char* type, const std::string& data) {
    const auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xff);
    };
    be32(static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    png += body;
    be32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A few hundred bytes of PNG whose header declares a huge RGBA image: its
// first rows of pixels are there, the rest would cost the decoder memory.
std::string PngBomb(std::uint32_t side, int depth) {
    // The fixed 8-byte PNG signature.
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    // Width and height, both equal to side, as big-endian 32-bit values, followed by the bit
    // depth.
    for (std::uint32_t v : {side, side}) {
        for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((v >> shift) & 0xff);
    }
    header += static_cast<char>(depth);
    header += std::string("\x06\x00\x00\x00", 4);  // RGBA, deflate, no filter, no interlace
    AppendChunk(png, "IHDR", header);
    // side * 8 + 1 zero bytes: a filter byte and side pixels of 8 bytes each, one full row at 16
    // bits per channel. Zeros deflate to almost nothing, so the file stays small while its header
    // promises side by side pixels.
    std::string rows(static_cast<size_t>(side) * 8 + 1, '\0');
    // compressBound leaves room for the worst case; compress lowers packed to the real length,
    // which the resize then applies.
    uLongf packed = compressBound(static_cast<uLong>(rows.size()));
    std::string data(packed, '\0');
    compress(reinterpret_cast<Bytef*>(data.data()), &packed, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    data.resize(packed);
    AppendChunk(png, "IDAT", data);
    AppendChunk(png, "IEND", "");
    return png;
}

// The 1 GiB entry of zeros, packed once for the whole binary.
const std::string& ZipBomb() {
    // Built once, on first use, from the good files with level.json replaced by 1 << 30 =
    // 1073741824 zero bytes.
    static const std::string bomb = [] {
        PackageFiles files = GoodFiles();
        auto entries = EntriesOf(files);
        // Index 1 is level.json in EntriesOf's order.
        entries[1] = ZipEntry{"level.json", "", S_IFREG | 0644, 1ull << 30};
        return MakeZip(entries);
    }();
    return bomb;
}

// A meta round trip keeps every field, quotes in the title included. Each refused meta must name
// its reason; the path-like id is refused for not being 32 hex digits.
TEST(PackageMeta, ReadsBackAndRefusesOtherFormats) {
    PackageMeta meta;
    meta.id = NewPackageId();
    meta.version = 3;
    meta.title = "Green \"Hills\"";
    meta.author = "Ann";
    meta.gameVersion = "0.9.0";
    meta.authorSteps = 2023;
    auto back = ParsePackageMeta(EncodePackageMeta(meta));
    ASSERT_TRUE(back) << back.error().Message();
    EXPECT_EQ(*back, meta);
    EXPECT_TRUE(IsPackageId(meta.id));
    EXPECT_NE(NewPackageId(), meta.id);

    const std::pair<const char*, const char*> refused[] = {
        {R"({"format": 2, "id": "0123456789abcdef0123456789abcdef", "title": "x"})", "unknown format version 2"},
        {R"({"id": "0123456789abcdef0123456789abcdef", "title": "x"})", "no \"format\""},
        {R"({"format": 1, "id": "../../etc", "title": "x"})", "not 32 hex digits"},
        {R"({"format": 1, "id": "0123456789abcdef0123456789abcdef", "title": "a\u0007b"})", "not printable"},
        {R"({"format": 1, "id": "0123456789abcdef0123456789abcdef"})", "no \"title\""},
    };
    for (const auto& [json, message] : refused) {
        auto parsed = ParsePackageMeta(json);
        ASSERT_FALSE(parsed) << json;
        EXPECT_NE(parsed.error().Message().find(message), std::string::npos) << parsed.error().Message();
    }
}

// A package made by the game reads back to the same files, and the same
// files always make the same bytes.
TEST(Package, ReadsBackWhatItWrote) {
    const PackageFiles files = GoodFiles(true);
    auto archive = EncodePackage(files);
    ASSERT_TRUE(archive) << archive.error().Message();
    auto again = EncodePackage(files);
    ASSERT_TRUE(again);
    // Encoding twice gives the same bytes, so a package's bytes depend only on its files.
    EXPECT_EQ(*archive, *again);
    auto back = DecodePackage(*archive, "x.cloudhop");
    ASSERT_TRUE(back) << back.error().Message();
    EXPECT_EQ(*back, files);
    // Checking plays the author run: validated means it wins, and authorSteps must equal the
    // route's step count.
    auto checked = CheckPackage(*back, "x.cloudhop");
    ASSERT_TRUE(checked) << checked.error().Message();
    EXPECT_TRUE(checked->validated()) << checked->notValidated;
    auto route = LoadReplay(SourcePath("data/routes/level.replay"));
    ASSERT_TRUE(route);
    EXPECT_EQ(checked->meta.authorSteps, static_cast<std::int64_t>(route->Inputs.size()));
}

// Every shipped level exported and imported again: the three files come
// back byte for byte, in a folder of the player's own.
TEST(Package, ShippedLevelsRoundTrip) {
    TempDir dir;
    const std::string user = dir.File("user");
    struct Shipped {
        std::string folder;
        std::string title;
    };
    const Shipped levels[] = {{"data", "Green Hills"},
                              {"data/levels/dunes", "Sunny Dunes"},
                              {"data/levels/cliffs", "Ladder Cliffs"},
                              {"data/levels/lakes", "Frozen Lakes"}};
    for (const auto& level : levels) {
        ExportRequest request;
        request.levelFile = SourcePath(level.folder + "/level.json");
        request.entitiesFile = SourcePath(level.folder + "/entities.json");
        request.settingsFile = SourcePath("data/settings.json");
        request.title = level.title;
        request.thumbnail = Thumbnail();
        request.userFolder = user;
        request.out = dir.File("out/" + level.title + ".cloudhop");
        auto exported = ExportLevel(request);
        ASSERT_TRUE(exported) << exported.error().Message();
        // No run is kept in this fresh user folder, so each export goes out not validated.
        EXPECT_FALSE(exported->validated());
        EXPECT_EQ(exported->notValidated, NotValidatedByAuthor);

        auto opened = ReadPackage(request.out);
        ASSERT_TRUE(opened) << opened.error().Message();
        auto checked = CheckPackage(*opened, request.out);
        ASSERT_TRUE(checked) << checked.error().Message();
        auto installed = InstallPackage(*checked, user, false);
        ASSERT_TRUE(installed) << installed.error().Message();
        const std::string folder = user + "/levels/" + installed->folder;
        EXPECT_EQ(ReadText(folder + "/level.json"), ReadText(request.levelFile)) << level.title;
        EXPECT_EQ(ReadText(folder + "/entities.json"), ReadText(request.entitiesFile)) << level.title;
        EXPECT_EQ(ReadText(folder + "/settings.json"), ReadText(request.settingsFile)) << level.title;
        EXPECT_FALSE(fs::exists(folder + "/author.replay"));
    }
    // All four are the player's now, by their titles.
    const DataPlaces places{dir.File("share"), false, user};
    std::vector<std::string> own;
    for (const auto& level : ListLevels(places, [](const std::string&) {})) {
        if (level.own) own.push_back(level.title + (level.error.empty() ? "" : " (broken)"));
    }
    EXPECT_EQ(own, (std::vector<std::string>{"Green Hills", "Sunny Dunes", "Ladder Cliffs", "Frozen Lakes"}));
}

// The shipped first level copied into `dir`/level, to be exported as
// `title` into `out`.
ExportRequest FirstLevelExport(const TempDir& dir, const std::string& title, const std::string& out) {
    // Copies the three files so the test may change them without touching the shipped ones.
    fs::create_directories(dir.Path() / "level");
    for (const char* file : {"level.json", "entities.json", "settings.json"}) {
        fs::copy_file(SourcePath(std::string("data/") + file), dir.File(std::string("level/") + file));
    }
    ExportRequest request;
    request.levelFile = dir.File("level/level.json");
    request.entitiesFile = dir.File("level/entities.json");
    request.settingsFile = dir.File("level/settings.json");
    request.title = title;
    request.thumbnail = Thumbnail();
    request.userFolder = dir.File("user");
    request.out = dir.File(out);
    return request;
}

// The id stays with the level from one export to the next; the version
// counts up; the author's run kept for the level's files goes in and is
// left behind once the level changes.
TEST(Package, ExportsKeepTheIdAndTheAuthorRunOfTheFilesAsTheyAre) {
    TempDir dir;
    const std::string user = dir.File("user");
    ExportRequest request = FirstLevelExport(dir, "Mine", "mine.cloudhop");
    auto route = LoadReplay(SourcePath("data/routes/level.replay"));
    ASSERT_TRUE(route);
    // The kept run is stored under the fingerprint of the three files, so an export finds it only
    // while they are unchanged.
    auto fingerprint = LevelFingerprint(request.levelFile, request.entitiesFile, request.settingsFile);
    ASSERT_TRUE(fingerprint);
    ASSERT_TRUE(KeepAuthorRun(user, *fingerprint, *route));

    auto first = ExportLevel(request);
    ASSERT_TRUE(first) << first.error().Message();
    EXPECT_TRUE(first->validated()) << first->notValidated;
    EXPECT_EQ(first->meta.version, 1);
    auto second = ExportLevel(request);
    ASSERT_TRUE(second) << second.error().Message();
    EXPECT_EQ(second->meta.id, first->meta.id);
    EXPECT_EQ(second->meta.version, 2);

    // One tile more: the run belongs to the level as it was.
    std::string level = ReadText(request.levelFile);
    // Inserts one tile right after the first '[' in level.json, which changes the fingerprint.
    level.insert(level.find('[') + 1, R"({"name": "terrain_grass_top", "grid_x": 3, "grid_y": 2},)");
    WriteText(request.levelFile, level);
    auto edited = ExportLevel(request);
    ASSERT_TRUE(edited) << edited.error().Message();
    EXPECT_EQ(edited->notValidated, NotValidatedByAuthor);
    EXPECT_FALSE(edited->files.authorReplay);
    EXPECT_EQ(edited->meta.id, first->meta.id);
}

// A level whose package an import would refuse by its size is not
// exported: the reason and the size, and nothing written.
TEST(Package, ExportRefusesWhatAnImportWouldRefuse) {
    TempDir dir;
    ExportRequest request = FirstLevelExport(dir, "Big", "out/big.cloudhop");
    // Sparse: 92 MiB to read, no disk to hold it.
    fs::resize_file(request.levelFile, 92ull << 20);
    auto exported = ExportLevel(request);
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error().Message(), request.levelFile + ": 96468992 bytes, larger than the 16777216 it may have");
    // Neither the output folder nor the user's exported folder is created.
    EXPECT_FALSE(fs::exists(dir.File("out")));
    EXPECT_FALSE(fs::exists(request.userFolder + "/exported"));
}

// A package of the same id replaces the old level only when asked to; the
// old files go to the trash, the folder and its place stay.
TEST(Package, SameIdReplacesOnlyWhenAsked) {
    TempDir dir;
    const std::string user = dir.File("user");
    auto first = CheckPackage(GoodFiles(), "a.cloudhop");
    ASSERT_TRUE(first) << first.error().Message();
    auto installed = InstallPackage(*first, user, false);
    ASSERT_TRUE(installed) << installed.error().Message();
    // FindPackageFolder maps the package id to the folder it was installed into.
    EXPECT_EQ(FindPackageFolder(user, first->meta.id), installed->folder);

    auto again = InstallPackage(*first, user, false);
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().Message().find("installed already as levels/" + installed->folder), std::string::npos)
        << again.error().Message();

    // With replace, the same folder is kept and its earlier files move to trash/<folder>.
    auto replaced = InstallPackage(*first, user, true);
    ASSERT_TRUE(replaced) << replaced.error().Message();
    EXPECT_TRUE(replaced->replaced);
    EXPECT_EQ(replaced->folder, installed->folder);
    EXPECT_TRUE(fs::is_regular_file(user + "/trash/" + installed->folder + "/level.json"));
    EXPECT_TRUE(fs::is_regular_file(user + "/levels/" + installed->folder + "/level.json"));
    // find and rfind agree only when the folder name occurs once in the index text.
    EXPECT_EQ(ReadText(user + "/levels/index.json").find(installed->folder),
              ReadText(user + "/levels/index.json").rfind(installed->folder))
        << "listed once";
}

// A disk that fills up during the import: the message names the level's
// folder, never the hidden one its files were written into first, and
// nothing is left behind.
TEST(Package, AFullDiskNamesTheLevelAndLeavesNothing) {
    TempDir dir;
    const std::string user = dir.File("user");
    auto package = CheckPackage(GoodFiles(), "a.cloudhop");
    ASSERT_TRUE(package) << package.error().Message();
    fs::create_directories(user + "/levels");
    Result<Installed> installed = Fail(Error("not installed"));
    {
        // The install runs only while the 1024-byte limit is in force; the checks after the block
        // run without it.
        testing_support::FileSizeLimit full(1024);
        ASSERT_TRUE(full.active());
        installed = InstallPackage(*package, user, false);
    }
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().Message().find(user + "/levels/green-hills-"), std::string::npos)
        << installed.error().Message();
    EXPECT_EQ(installed.error().Message().find(".import"), std::string::npos) << installed.error().Message();
    // Only the empty levels folder made before the install remains.
    EXPECT_EQ(Tree(user), (std::map<std::string, std::string>{{"levels", "<dir>"}}));
}

// Hostile and broken packages: each refused with the package's name and
// the inner file in its message, and nothing written; a run that does not
// win only loses the package its validation.
TEST(Package, HostilePackagesAreHarmless) {
    const PackageFiles good = GoodFiles(true);
    // Builds a zip from the good entries after change has edited them.
    const auto with = [&](const std::function<void(std::vector<ZipEntry>&)>& change) {
        auto entries = EntriesOf(good);
        change(entries);
        return MakeZip(entries);
    };
    // Renames entry 1, level.json.
    const auto named = [](const std::string& name) {
        return [name](std::vector<ZipEntry>& entries) { entries[1].name = name; };
    };
    const std::string goodZip = MakeZip(EntriesOf(good));
    std::string wrongCrc = goodZip;
    PatchEntry(wrongCrc, "entities.json", 0x12345678u, std::nullopt);
    // libzip refuses to add a second level.json, so the entry is added as level.jsoX, a name of
    // the same length, and renamed in the bytes afterwards.
    std::string twice = with([&](auto& e) { e.push_back({"level.jsoX", good.level}); });
    RenameEntry(twice, "level.jsoX", "level.json");
    std::string lyingBomb = ZipBomb();
    // The bomb's level.json headers claim 1000 unpacked bytes, so only reading the data shows how
    // much it holds.
    PatchEntry(lyingBomb, "level.json", std::nullopt, 1000u);

    struct Case {
        const char* what;
        std::string zip;
        std::string message;  // in the refusal; "" when it is imported
        // Part of the not-validated reason expected when the package is imported.
        std::string notValidated = {};
    };
    const Case cases[] = {
        {"path traversal", with(named("../level.json")), "\"../level.json\": refused: a path out of the package"},
        {"deeper traversal", with(named("levels/../../x.json")), "a path out of the package"},
        {"absolute path", with(named("/tmp/level.json")), "\"/tmp/level.json\": refused: an absolute path"},
        {"symbolic link", with([](auto& e) {
             // Mode S_IFLNK marks level.json as a symbolic link, with its bytes as the target.
             e[1].mode = S_IFLNK | 0777;
             e[1].bytes = "/etc/passwd";
         }),
         "\"level.json\": refused: a symbolic link"},
        {"unexpected file", with([](auto& e) {
             // A name outside the fixed set of files a package holds.
             e.push_back({"run.sh", "rm -rf ~"});
         }),
         "\"run.sh\": refused: not a file a level package holds"},
        {"a folder", with([](auto& e) {
             // A name ending in / is a folder entry.
             e.push_back({"levels/", ""});
         }),
         "refused: a folder"},
        {"a file twice", twice, "not a readable zip archive: File already exists"},
        {"1 GiB of zeros", ZipBomb(), "\"level.json\": refused: 1073741824 bytes unpacked, more than 16777216"},
        {"1 GiB of zeros, header says 1000 bytes", lyingBomb, "level.json: holds more than the 1000 bytes"},
        {"truncated archive", goodZip.substr(0, goodZip.size() / 2), "not a readable zip archive"},
        {"not a zip at all", "{\"tiles\": []}", "not a readable zip archive"},
        {"wrong CRC", wrongCrc, "entities.json: CRC error"},
        {"missing level.json", with([](auto& e) { e.erase(e.begin() + 1); }), "level.json is missing"},
        {"broken entities.json", with([](auto& e) { e[2].bytes = R"({"entities": [{"type": 5}]})"; }),
         "entities.json: "},
        {"broken thumbnail", with([](auto& e) { e[4].bytes = "not a png"; }), "thumbnail.png"},
        {"unknown format version", with([&](auto& e) {
             e[0].bytes = R"({"format": 7, "id": "0123456789abcdef0123456789abcdef", "title": "x"})";
         }),
         "meta.json: unknown format version 7"},
        {"author run that does not win", with([](auto& e) { e[5].bytes = "cloudhop-replay 1\nsteps 60\n0 2\n"; }), "",
         "not validated by its author: the run ends without reaching the exit at step 60"},
        {"author run that does not read", with([](auto& e) { e[5].bytes = "cloudhop-replay 9\n"; }), "",
         "x.cloudhop: author.replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string user = dir.File("user");
        // A user folder with one level and its index; its tree is compared after each attempt.
        fs::create_directories(user + "/levels/mine");
        WriteText(user + "/levels/mine/level.json", "{}");
        WriteText(user + "/levels/index.json", R"({"version": 1, "levels": [{"folder": "mine", "title": "Mine"}]})");
        const auto before = Tree(dir.Path());
        const std::string path = dir.File("x.cloudhop");
        WriteText(path, c.zip);

        Result<CheckedPackage> checked = Fail(Error("not read"));
        // Reading and checking both run inside the memory measure; a read failure is passed on as
        // the check's error.
        const std::int64_t peak = PeakGrowthKiB([&] {
            auto files = ReadPackage(path);
            checked = files ? CheckPackage(*files, path) : Result<CheckedPackage>(Fail(files.error()));
        });
        if (!c.message.empty()) {
            ASSERT_FALSE(checked) << "accepted";
            // Every refusal begins with the package's path.
            EXPECT_TRUE(checked.error().Message().starts_with(path)) << checked.error().Message();
            EXPECT_NE(checked.error().Message().find(c.message), std::string::npos) << checked.error().Message();
            auto after = Tree(dir.Path());
            // The package file written by the test is the one difference expected.
            after.erase("x.cloudhop");
            EXPECT_EQ(after, before) << "nothing written";
            // Prints each case's peak growth and message to the log.
            std::printf("[ %-40s ] peak +%lld KiB: %s\n", c.what, static_cast<long long>(peak),
                        checked.error().Message().c_str());
            // Far below the 1 GiB it claims or holds.
            EXPECT_LT(peak, 64 * 1024) << "KiB";
            continue;
        }
        ASSERT_TRUE(checked) << checked.error().Message();
        // The package is accepted without its author run, and notValidated must say why.
        EXPECT_NE(checked->notValidated.find(c.notValidated), std::string::npos) << checked->notValidated;
        EXPECT_FALSE(checked->files.authorReplay);
        auto installed = InstallPackage(*checked, user, false);
        ASSERT_TRUE(installed) << installed.error().Message();
        auto after = Tree(dir.Path());
        // Any new or changed file must be the package, the index, or a file inside the new level's
        // folder.
        for (const auto& [name, bytes] : after) {
            if (before.contains(name) && before.at(name) == bytes) continue;
            EXPECT_TRUE(name == "x.cloudhop" || name == "user/levels/index.json" ||
                        name.starts_with("user/levels/" + installed->folder))
                << name << " written outside the new level";
        }
        EXPECT_FALSE(fs::exists(user + "/levels/" + installed->folder + "/author.replay"));
    }
}

// Packages built by hand to cost the importer time or memory: each is
// refused, or imported "not validated", with its reason, in well under a
// second of processor time and 64 MiB.
TEST(Package, HostilePackagesCostOnlyTheirBounds) {
    const PackageFiles good = GoodFiles(true);
    const auto with = [&](const std::function<void(PackageFiles&)>& change) {
        PackageFiles files = good;
        change(files);
        auto zip = EncodePackage(files);
        EXPECT_TRUE(zip) << zip.error().Message();
        return zip ? *zip : std::string();
    };
    // 5184000 = 86400 s × 60, a day at 60 steps a second, with no keys pressed.
    const std::string idleDay = "cloudhop-replay 1\nsteps 5184000\n";
    // 20000 frogs spread over columns 10 to 89 of row 2.
    std::string frogs = R"({"entities": [)";
    for (int i = 0; i < 20000; ++i) {
        frogs += Sprintf(R"(%s{"type": "frog_idle", "grid_x": %d, "grid_y": 2})", i == 0 ? "" : ",", 10 + i % 80);
    }
    frogs += "]}";
    std::string lyingMeta = good.meta;
    // "\"author_steps\": " is 16 characters, so the number starts at steps + 16 and runs to the
    // next comma or newline.
    const size_t steps = lyingMeta.find("\"author_steps\": ");
    const size_t stepsEnd = lyingMeta.find_first_of(",\n", steps);
    // The kept route's own length, whatever the first level is today.
    const std::string trueSteps = lyingMeta.substr(steps + 16, stepsEnd - steps - 16);
    // The rest of that line becomes "author_steps": 1, so meta.json claims a one-step run.
    lyingMeta.replace(steps, lyingMeta.find('\n', steps) - steps, "\"author_steps\": 1");

    struct Case {
        const char* what;
        std::string zip;
        std::string message;  // in the refusal, or why it is not validated
        bool refused = true;
        // A file under the user folder made 1 GiB sparse before the import; the import must not
        // pay for its size nor change it.
        const char* hugeFileBeside = nullptr;  // in the data folder, sparse: 1 GiB to read
    };
    const Case cases[] = {
        {"PNG bomb, 16384x16384 at 8 bits", with([](auto& f) { f.thumbnail = PngBomb(16384, 8); }),
         "thumbnail.png: 16384x16384 pixels at 8 bits, not 320x180"},
        {"PNG bomb, 16384x16384 at 16 bits", with([](auto& f) { f.thumbnail = PngBomb(16384, 16); }),
         "thumbnail.png: 16384x16384 pixels at 16 bits, not 320x180"},
        {"a day of standing still", with([&](auto& f) { f.authorReplay = idleDay; }),
         "not validated by its author: the run is 5184000 steps, more than the 16200 this level can need", false},
        {"20000 frogs and a day's run", with([&](auto& f) {
             // 20000 entities bring this level's bound down from 16200 steps to 37.
             f.entities = frogs;
             f.authorReplay = idleDay;
         }),
         "not validated by its author: the run is 5184000 steps, more than the 37", false},
        {"20000 frogs, a run of 16200 steps", with([&](auto& f) {
             f.entities = frogs;
             f.authorReplay = "cloudhop-replay 1\nsteps 16200\n";
         }),
         "not validated by its author: the run is 16200 steps, more than the 37 this level can need", false},
        {"20000 frogs, a run of 37 steps", with([&](auto& f) {
             // A run within the bound is played out, and fails only for not reaching the exit.
             f.entities = frogs;
             f.authorReplay = "cloudhop-replay 1\nsteps 37\n";
         }),
         "not validated by its author: the run ends without reaching the exit at step 37", false},
        {"step count that lies", with([&](auto& f) { f.meta = lyingMeta; }),
         "not validated by its author: meta.json says the run is 1 steps, it is " + trueSteps, false},
        {"an enemy without a picture",
         with([](auto& f) { f.entities = R"({"entities": [{"type": "frog_nosuch", "grid_x": 3, "grid_y": 4}]})"; }),
         "entities.json: enemy \"frog_nosuch\" at cell (3, 4) has no picture"},
        {"a 1 GiB meta.json in the data folder", with([](auto&) {}), "", false, "levels/big/meta.json"},
        {"a 1 GiB index.json in the data folder", with([](auto&) {}), "", false, "levels/index.json"},
    };
    std::printf("%-40s %10s %12s  %s\n", "package", "cpu s", "peak KiB", "what it says");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string user = dir.File("user");
        fs::create_directories(user + "/levels/big");
        // The huge file exists before the import; resize_file gives it 1 GiB without writing any
        // data.
        if (c.hugeFileBeside != nullptr) {
            std::ofstream(user + "/" + c.hugeFileBeside).close();
            fs::resize_file(user + "/" + c.hugeFileBeside, 1ull << 30);
        }
        const std::string path = dir.File("x.cloudhop");
        WriteText(path, c.zip);
        Result<CheckedPackage> checked = Fail(Error("not read"));
        Result<Installed> installed = Fail(Error("not installed"));
        // Processor time covers the same read, check and install as the memory peak.
        const double cpuBefore = CpuSeconds();
        const std::int64_t peak = PeakGrowthKiB([&] {
            auto files = ReadPackage(path);
            checked = files ? CheckPackage(*files, path) : Result<CheckedPackage>(Fail(files.error()));
            if (checked) installed = InstallPackage(*checked, user, false);
        });
        const double cpu = CpuSeconds() - cpuBefore;
        // An accepted package gives its not-validated reason, a refused one its error; an empty
        // c.message is found in any text.
        const std::string said = checked ? checked->notValidated : checked.error().Message();
        std::printf("%-40s %10.3f %12lld  %s\n", c.what, cpu, static_cast<long long>(peak), said.c_str());
        if (c.refused) {
            ASSERT_FALSE(checked) << "accepted";
            // No index.json existed before, so its absence shows nothing was installed.
            EXPECT_FALSE(fs::exists(user + "/levels/index.json")) << "nothing written";
        } else {
            ASSERT_TRUE(checked) << checked.error().Message();
            EXPECT_TRUE(installed) << installed.error().Message();
        }
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        if (c.hugeFileBeside != nullptr) {
            EXPECT_EQ(fs::file_size(user + "/" + c.hugeFileBeside), 1ull << 30) << "left as it is";
        }
        EXPECT_LT(peak, 64 * 1024) << "KiB";
        if (!Sanitized) {
            EXPECT_LT(cpu, 1.0) << "processor seconds";
        }
    }
}

// The bound on an author run grows with the level and stops at 30 minutes.
TEST(Package, AuthorRunBoundFollowsTheLevelsSize) {
    // Builds a tile map from placements alone and asks for its bound with no entities.
    const auto bound = [](std::vector<PlacedTile> tiles) {
        TileMap map("bound");
        for (const auto& tile : tiles) map.Place(tile.Name, tile.GridX, tile.GridY, false);
        return AuthorRunBound(map, 0);
    };
    // Worked values: 3600 steps with no tiles, (60 + 1 + 10) × 60 = 4260 for one tile at the
    // origin, and (60 + 100 + 110) × 60 = 16200 for tiles at (0, 0) and (99, 10).
    EXPECT_EQ(bound({}), 60 * 60);
    EXPECT_EQ(bound({{"a", 0, 0}}), (60 + 1 + 10) * 60);
    EXPECT_EQ(bound({{"a", 0, 0}, {"a", 99, 10}}), (60 + 100 + 110) * 60);
    // Placements ±4e18 apart make the level too large for any bound, so the result is capped at
    // MostAuthorRunSteps.
    EXPECT_EQ(bound({{"a", -4'000'000'000'000'000'000, 0}, {"a", 4'000'000'000'000'000'000, 0}}), MostAuthorRunSteps);
    TileMap wide("wide");
    wide.Place("a", 0, 0, false);
    wide.Place("a", 5000, 0, false);
    // Placements 5000 columns apart with 99 entities: here the work limit, shared among 100,
    // decides the bound instead of the level's size.
    EXPECT_EQ(AuthorRunBound(wide, 99), MostAuthorRunWork / 100) << "the placements bound the work";
    for (const char* route : {"level", "dunes", "cliffs", "lakes"}) {
        auto run = LoadReplay(SourcePath(std::string("data/routes/") + route + ".replay"));
        ASSERT_TRUE(run);
        const std::string folder = std::string(route) == "level" ? "data" : std::string("data/levels/") + route;
        TileMap map(SourcePath(folder + "/level.json"));
        ASSERT_TRUE(map.Load());
        EntityMap entities(SourcePath(folder + "/entities.json"));
        ASSERT_TRUE(entities.Load());
        // Each shipped route must use less than a third of its level's bound.
        EXPECT_LT(static_cast<std::int64_t>(run->Inputs.size()) * 3, AuthorRunBound(map, entities.Entities.size()))
            << route;
    }
}

// The player's levels as the level page lists them: folder and title.
std::map<std::string, std::string> OwnListed(const std::string& user) {
    // Lists with a share folder beside user that is never made, so only the player's own levels
    // appear; a level with an error is marked (broken).
    std::map<std::string, std::string> own;
    for (const auto& level : ListLevels(DataPlaces{user + "/../share", false, user}, [](const std::string&) {})) {
        if (level.own) own[level.folder] = level.title + (level.error.empty() ? "" : " (broken)");
    }
    return own;
}

// Every change to the player's levels killed at each of its file
// operations in turn, then the game started again: every level listed
// before is listed after (old or new, whole), what left the list is in
// the trash, and no staging folder is left.
TEST(Package, ChangesKilledAtEachFileOperationLoseNothing) {
    if (!testing_support::CanKillAtFileOperations()) GTEST_SKIP() << "no ptrace here";
    PackageSource first = FirstLevel(false);
    auto a = MakePackage(first, "a.cloudhop");
    first.title = "Bee";
    auto b = MakePackage(first, "b.cloudhop");
    first.title = "Cat";
    auto c = MakePackage(first, "c.cloudhop");
    ASSERT_TRUE(a && b && c);
    // Bee's next version: one tile more.
    PackageSource next = first;
    next.title = "Bee";
    // previous makes b2 the next version of Bee, so installing it with replace swaps Bee's files.
    next.previous = b->meta;
    next.level.insert(next.level.find('[') + 1, R"({"name": "terrain_grass_top", "grid_x": 3, "grid_y": 2},)");
    auto b2 = MakePackage(next, "b2.cloudhop");
    ASSERT_TRUE(b2);

    struct Operation {
        const char* what;
        std::function<bool(const std::string& user)> run;
        // The folder this operation may move to the trash; only delete names one.
        const char* leaves = "";  // the folder it may take off the list, into the trash
    };
    const Operation operations[] = {
        {"import", [&](const std::string& user) { return InstallPackage(*c, user, false).has_value(); }},
        {"replace", [&](const std::string& user) { return InstallPackage(*b2, user, true).has_value(); }},
        {"rename", [](const std::string& user) { return OwnLevels(user).Rename("a", "Ant").has_value(); }},
        {"duplicate", [](const std::string& user) { return OwnLevels(user).Duplicate("a", "Ant (copy)").has_value(); }},
        {"delete", [](const std::string& user) { return OwnLevels(user).Delete("b").has_value(); }, "b"},
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.what);
        int points = 0;
        // killAt counts file operations: KilledAt kills the run at that operation, or reports
        // false when the operation finishes before it, which ends the loop.
        for (int killAt = 0;; ++killAt) {
            SCOPED_TRACE(killAt);
            TempDir dir;
            const std::string user = dir.File("user");
            fs::create_directories(user + "/levels");
            // Levels a and b are set up from packages a and b with their meta.json, so folder b
            // carries Bee's id.
            for (const auto& [folder, package] : {std::pair{"a", &*a}, std::pair{"b", &*b}}) {
                for (const auto& [file, bytes] : {std::pair{"level.json", package->files.level},
                                                  std::pair{"entities.json", package->files.entities},
                                                  std::pair{"settings.json", package->files.settings},
                                                  std::pair{"meta.json", package->files.meta}}) {
                    fs::create_directories(user + "/levels/" + folder);
                    WriteText(user + "/levels/" + folder + "/" + file, bytes);
                }
            }
            WriteText(user + "/levels/index.json",
                      R"({"version": 1, "levels": [{"folder": "a", "title": "Ay"}, {"folder": "b", "title": "Bee"}]})");
            const auto before = OwnListed(user);
            bool succeeded = false;
            const bool killed = testing_support::KilledAt(
                killAt, [&] { return operation.run(user); }, &succeeded);
            if (!killed) {
                EXPECT_TRUE(succeeded) << "it fails without a kill";
            }
            // ClearDeadStaging runs as the game would at its next start, clearing whatever a
            // killed run left behind.
            ClearDeadStaging(user);  // the next start

            const auto after = OwnListed(user);
            // Each level listed before must still be listed and still load, unless it is the
            // folder this operation deletes and that folder is in the trash.
            for (const auto& [folder, title] : before) {
                if (folder == operation.leaves && !after.contains(folder)) {
                    EXPECT_TRUE(fs::is_regular_file(user + "/trash/" + folder + "/level.json")) << folder;
                    continue;
                }
                ASSERT_TRUE(after.contains(folder)) << folder << " is no longer listed";
                EXPECT_EQ(after.at(folder).find("(broken)"), std::string::npos) << folder;
            }
            // Bee's level.json must be whole: the old version or the new one.
            const bool beeListed = fs::exists(user + "/levels/b/level.json");
            const std::string bee = beeListed ? ReadText(user + "/levels/b/level.json") : std::string();
            if (beeListed) {
                EXPECT_TRUE(bee == b->files.level || bee == b2->files.level);
            }
            // Staging folders start with a dot, and none may remain in the user folder.
            for (const auto& entry : fs::directory_iterator(user)) {
                EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path() << " left behind";
            }
            if (fs::exists(user + "/trash")) {
                for (const auto& entry : fs::directory_iterator(user + "/trash")) {
                    EXPECT_TRUE(fs::is_regular_file(entry.path() / "level.json")) << entry.path();
                }
            }
            // A replace that took effect must have put Bee's old level.json in the trash.
            if (operation.what == std::string("replace") && bee == b2->files.level) {
                bool oldKept = false;
                for (const auto& entry : fs::directory_iterator(user + "/trash")) {
                    oldKept = oldKept || ReadText((entry.path() / "level.json").string()) == b->files.level;
                }
                EXPECT_TRUE(oldKept) << "the replaced level is in the trash";
            }
            if (!killed) break;
            ++points;
        }
        std::printf("%-10s killed at each of its %d file operations: nothing lost\n", operation.what, points);
        // More than three kill points shows the loop reached the operation's real file changes.
        EXPECT_GT(points, 3);
    }
}

// Two running copies importing, renaming, duplicating and deleting at the
// same moment: the index ends up with every change of both.
TEST(Package, TwoCopiesChangingTheLevelsAtOnceKeepEachOthersChanges) {
    constexpr int Imports = 6;
    std::vector<CheckedPackage> packages;
    PackageSource source = FirstLevel(false);
    // Twelve packages with distinct titles, six for each copy.
    for (int i = 0; i < 2 * Imports; ++i) {
        source.title = Sprintf("Level %d", i);
        auto made = MakePackage(source, "x.cloudhop");
        ASSERT_TRUE(made) << made.error().Message();
        packages.push_back(std::move(*made));
    }
    // Three rounds give the two copies more chances to interleave in different ways.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        const std::string user = dir.File("user");
        for (const char* folder : {"r0", "r1", "d0", "d1"}) {
            fs::create_directories(user + "/levels/" + folder);
            WriteText(user + "/levels/" + std::string(folder) + "/level.json", source.level);
            WriteText(user + "/levels/" + std::string(folder) + "/entities.json", source.entities);
            // r0 and r1 are renamed and duplicated, d0 and d1 deleted, one of each per copy.
            ASSERT_TRUE(OwnLevels(user).Add(folder, folder));
        }
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        std::vector<pid_t> copies;
        for (int copy = 0; copy < 2; ++copy) {
            // Each child waits on the pipe, makes its own changes, and reports through its exit
            // status.
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Each child reads one of the two bytes the parent writes, so neither starts
                // before that write.
                char go = 0;
                (void)::read(ready[0], &go, 1);
                // ok collects every change's result; the child leaves by _exit, so exit handlers
                // inherited from the test process do not run.
                bool ok = true;
                for (int i = 0; i < Imports; ++i) {
                    ok = InstallPackage(packages[static_cast<size_t>(copy * Imports + i)], user, false) && ok;
                }
                OwnLevels own(user);
                const std::string mine = Sprintf("r%d", copy);
                ok = own.Rename(mine, "Renamed " + mine) && ok;
                ok = own.Duplicate(mine, "Copy of " + mine) && ok;
                ok = own.Delete(Sprintf("d%d", copy)) && ok;
                ::_exit(ok ? 0 : 1);
            }
            copies.push_back(pid);
        }
        // Both start at once.
        ASSERT_EQ(::write(ready[1], "gg", 2), 2);
        for (const pid_t pid : copies) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child that failed any change, or did not exit normally, fails the round.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ::close(ready[0]);
        ::close(ready[1]);

        // The index must hold every title from both copies and nothing else, and every listed
        // folder must exist.
        auto index = ParseLevelIndex(ReadText(user + "/levels/index.json"));
        ASSERT_TRUE(index) << index.error().Message();
        std::set<std::string> titles;
        for (const auto& entry : index->levels) {
            titles.insert(entry.title);
            EXPECT_TRUE(fs::is_directory(user + "/levels/" + entry.folder)) << entry.folder;
        }
        // The original titles r0 and r1 were renamed and d0 and d1 deleted, so none of the four is
        // expected.
        std::set<std::string> want = {"Renamed r0", "Renamed r1", "Copy of r0", "Copy of r1"};
        for (int i = 0; i < 2 * Imports; ++i) want.insert(Sprintf("Level %d", i));
        EXPECT_EQ(titles, want);
        EXPECT_TRUE(fs::is_regular_file(user + "/trash/d0/level.json"));
        EXPECT_TRUE(fs::is_regular_file(user + "/trash/d1/level.json"));
    }
}

// An entry whose header lies about its size is inflated only up to the
// bound: memory stays near the bound, not near the 1 GiB it holds.
TEST(Package, ABombWithALyingHeaderStopsAtTheBound) {
    std::string bomb = ZipBomb();
    // The header now claims exactly the per-entry limit, 16777216 bytes, so the size check passes
    // and only inflating finds the excess.
    PatchEntry(bomb, "level.json", std::nullopt, PackageLimits{}.entryBytes);
    Result<PackageFiles> read = Fail(Error("not read"));
    const std::int64_t peak = PeakGrowthKiB([&] { read = DecodePackage(bomb, "bomb.cloudhop"); });
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().Message().find("holds more than the 16777216 bytes its header says"), std::string::npos)
        << read.error().Message();
    std::printf("bomb of %zu bytes (1 GiB of zeros inside): peak +%lld KiB\n", bomb.size(),
                static_cast<long long>(peak));
    // 48 × 1024 KiB is 48 MiB: room for the 16 MiB bound, far under the 1 GiB inside.
    EXPECT_LT(peak, 48 * 1024) << "KiB";
}

}  // namespace
}  // namespace cloudhop
