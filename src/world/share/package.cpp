/*
 * Packs and unpacks level packages as zip archives with libzip, and reads and writes their
 * meta.json. EncodePackageMeta and ParsePackageMeta turn a PackageMeta into JSON with a fixed key
 * order and back, refusing other formats, ids that are not lower-case hex and text with control
 * characters. EncodePackage writes the present files, in EntryNames order, into an archive held in
 * memory, with a fixed time and mode, and copies its bytes out. DecodePackage works in two passes:
 * every entry's header is checked against the allowed names, types, methods and PackageLimits, and
 * only then are the entries inflated into PackageFiles under a shrinking byte budget. ReadPackage
 * checks a file's size before handing its bytes to DecodePackage.
 */
#include "world/share/package.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <set>

#include "world/base/files.hpp"
#include "world/base/level_json.hpp"
#include "world/base/utf8.hpp"

namespace cloudhop {
namespace {

using leveljson::Value;

// The files of a package, in the order they are written.
enum class Entry { Meta, Level, Entities, Settings, Thumbnail, AuthorReplay };
// Indexed by Entry: the position of a name here is the Entry value, so the two must be kept in the
// same order.
constexpr std::array<const char*, 6> EntryNames = {"meta.json",     "level.json",    "entities.json",
                                                   "settings.json", "thumbnail.png", "author.replay"};

// The time every entry carries, so that a package's bytes depend on its
// files alone (2000-01-01, inside every zip tool's range).
constexpr time_t FixedTime = 946684800;

// Works for reading and for filling in.
template <typename Files>
auto Slot(Files& files, Entry entry) -> decltype(&files.meta) {
    // The return type follows the constness of `files`: a const PackageFiles gives a const
    // std::string*, a mutable one gives a writable slot. author.replay has no plain string slot,
    // being optional, so callers handle it themselves and get nullptr here.
    switch (entry) {
        case Entry::Meta: return &files.meta;
        case Entry::Level: return &files.level;
        case Entry::Entities: return &files.entities;
        case Entry::Settings: return &files.settings;
        case Entry::Thumbnail: return &files.thumbnail;
        case Entry::AuthorReplay: break;
    }
    return nullptr;
}

// zip_discard frees the archive without writing anything, so an archive dropped on an error path
// leaves its target untouched.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, FileCloser>;
using SourcePtr = std::unique_ptr<zip_source_t, SourceFreer>;

// Copies the message before zip_error_fini releases the error's storage, so each zip_error_t is
// turned into a message only once.
std::string ZipMessage(zip_error_t* error) {
    std::string message = zip_error_strerror(error);
    zip_error_fini(error);
    return message;
}

// Why an entry's name cannot be one of a package's files; empty when it
// may be.
std::string BadName(std::string_view name) {
    if (name.empty()) return "an entry without a name";
    // A second character ':' catches drive paths such as "C:x" as well as "C:\x".
    if (name.starts_with('/') || name.starts_with('\\') || (name.size() > 1 && name[1] == ':')) {
        return "an absolute path";
    }
    // Walks every segment between '/' or '\' separators, including an empty last one. For "a/../b"
    // the segments are "a", "..", "b", and the second is refused. The loop ends once start passes
    // name.size().
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return "a path out of the package";
        start = end + 1;
    }
    // Only reached when no segment is "..", so "a/" is reported as a folder and not as an escaping
    // path.
    if (name.ends_with('/') || name.ends_with('\\')) return "a folder";
    return {};
}

// Inflates one entry in 64 KiB chunks and refuses it as soon as the running size passes either the
// header's `declared` size or `bound`, before those bytes are appended. For example, with declared
// 100 and 150 bytes arriving in one chunk, it fails on that chunk with nothing kept. The CRC is
// checked by libzip as the entry is read to its end.
Result<std::string> ReadEntry(zip_t* archive, zip_uint64_t index, const std::string& where, std::uint64_t declared,
                              std::uint64_t bound) {
    ZipFilePtr file(zip_fopen_index(archive, index, 0));
    if (!file) return Fail(Errorf("%s: %s", where, zip_strerror(archive)));
    std::string bytes;
    // Reserving the smaller of the two keeps a header that claims a huge size from allocating more
    // than the bound.
    bytes.reserve(static_cast<size_t>(std::min<std::uint64_t>(declared, bound)));
    std::array<char, 64 * 1024> chunk{};
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
        if (got < 0) return Fail(Errorf("%s: %s", where, zip_file_strerror(file.get())));
        if (got == 0) break;
        // A header may lie about the size: the inflating stops at the
        // bound, before the bytes past it are kept.
        const auto size = bytes.size() + static_cast<size_t>(got);
        if (size > declared) return Fail(Errorf("%s: holds more than the %d bytes its header says", where, declared));
        if (size > bound) return Fail(Errorf("%s: larger than %d bytes", where, bound));
        bytes.append(chunk.data(), static_cast<size_t>(got));
    }
    // An entry that ends early is refused too, so the bytes kept always number exactly what the
    // header said.
    if (bytes.size() != declared) {
        return Fail(Errorf("%s: holds %d bytes, its header says %d", where, bytes.size(), declared));
    }
    return bytes;
}

}  // namespace

// Only lower-case digits are accepted, so "ABC…" of 32 upper-case digits is refused: ids are
// compared as plain strings.
bool IsPackageId(std::string_view id) {
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Result<PackageMeta> ParsePackageMeta(std::string_view json) {
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    if (root->kind != Value::Kind::Object) return Fail(Error("not a JSON object"));
    PackageMeta meta;
    bool hasFormat = false;
    // Decodes each rune and refuses invalid UTF-8 and control characters (below 0x20, and 0x7f).
    // The 200-byte limit counts bytes, not runes.
    const auto text = [](const Value& v, const char* key, std::string& out) -> Result<> {
        auto read = leveljson::ReadString(v, key);
        if (!read) return Fail(read.error());
        for (size_t i = 0; i < read->size();) {
            std::uint32_t rune = 0;
            const size_t length = DecodeUtf8(*read, i, rune);
            if (length == 0 || rune < 0x20 || rune == 0x7f) return Fail(Errorf("%s: not printable UTF-8 text", key));
            i += length;
        }
        if (read->size() > 200) return Fail(Errorf("%s: longer than 200 bytes", key));
        out = std::move(*read);
        return {};
    };
    auto read = leveljson::ForEachField(
        *root, {"format", "id", "version", "title", "author", "game_version", "author_steps"},
        [&](size_t field, const Value& v) -> Result<> {
            // A null value counts as absent, so "version": null leaves the default of 1 in place.
            if (v.IsNull()) return {};
            switch (field) {
                case 0: {
                    auto format = leveljson::ReadInt64(v, "format");
                    if (!format) return Fail(format.error());
                    if (*format != PackageMeta::Format) {
                        return Fail(Errorf("unknown format version %d; this game reads version %d", *format,
                                           PackageMeta::Format));
                    }
                    hasFormat = true;
                    return {};
                }
                case 1: {
                    auto id = leveljson::ReadString(v, "id");
                    if (!id) return Fail(id.error());
                    if (!IsPackageId(*id)) return Fail(Errorf("id %q is not 32 hex digits", *id));
                    meta.id = std::move(*id);
                    return {};
                }
                case 2: {
                    auto version = leveljson::ReadInt64(v, "version");
                    if (!version) return Fail(version.error());
                    if (*version < 1) return Fail(Errorf("version %d is below 1", *version));
                    meta.version = *version;
                    return {};
                }
                case 3: return text(v, "title", meta.title);
                case 4: return text(v, "author", meta.author);
                case 5: return text(v, "game_version", meta.gameVersion);
                // Index 6, "author_steps", the last key in the list above.
                default: {
                    auto steps = leveljson::ReadInt64(v, "author_steps");
                    if (!steps) return Fail(steps.error());
                    if (*steps < 1) return Fail(Errorf("author_steps %d is below 1", *steps));
                    meta.authorSteps = *steps;
                    return {};
                }
            }
        });
    if (!read) return Fail(read.error());
    // format, id and title are required; version, author, game_version and author_steps may be
    // left out.
    if (!hasFormat) return Fail(Error("no \"format\""));
    if (meta.id.empty()) return Fail(Error("no \"id\""));
    if (meta.title.empty()) return Fail(Error("no \"title\""));
    return meta;
}

// Writes the keys in the order ParsePackageMeta lists them, and writes author_steps only when set.
// The same meta therefore always gives the same bytes.
std::string EncodePackageMeta(const PackageMeta& meta) {
    std::string out = Sprintf("{\n  \"format\": %d,\n  \"id\": %s,\n  \"version\": %d,\n", meta.format,
                              leveljson::Quote(meta.id), meta.version);
    out += "  \"title\": " + leveljson::Quote(meta.title) + ",\n";
    out += "  \"author\": " + leveljson::Quote(meta.author) + ",\n";
    out += "  \"game_version\": " + leveljson::Quote(meta.gameVersion);
    if (meta.authorSteps) out += Sprintf(",\n  \"author_steps\": %d", *meta.authorSteps);
    return out + "\n}\n";
}

Result<std::string> EncodePackage(const PackageFiles& files) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty growable buffer as the target: ZIP_TRUNCATE makes a new archive in it.
    SourcePtr target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target) return Fail(Errorf("package: %s", ZipMessage(&error)));
    ZipPtr archive(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    if (!archive) return Fail(Errorf("package: %s", ZipMessage(&error)));
    // The archive's close writes into the target, which outlives it.
    zip_source_keep(target.get());
    // zip_source_keep above is needed because zip_close drops the archive's reference to the
    // target. Without it the target would be freed before its bytes are copied out below.
    zip_error_fini(&error);

    // Entries are added in EntryNames order and author.replay only when present, which, with the
    // fixed time and mode, makes equal files give equal archive bytes.
    for (size_t i = 0; i < EntryNames.size(); ++i) {
        const std::string* bytes = i == static_cast<size_t>(Entry::AuthorReplay)
                                       ? (files.authorReplay ? &*files.authorReplay : nullptr)
                                       : Slot(files, static_cast<Entry>(i));
        if (bytes == nullptr) continue;
        // The buffer is not copied or freed by libzip (flag 0): it points into `files`, which must
        // live until zip_close below has written it.
        zip_source_t* source = zip_source_buffer(archive.get(), bytes->data(), bytes->size(), 0);
        if (source == nullptr) return Fail(Errorf("package: %s: %s", EntryNames[i], zip_strerror(archive.get())));
        const zip_int64_t index = zip_file_add(archive.get(), EntryNames[i], source, ZIP_FL_ENC_UTF_8);
        // On a failed add the source was not taken by the archive, so it is freed here.
        if (index < 0) {
            zip_source_free(source);
            return Fail(Errorf("package: %s: %s", EntryNames[i], zip_strerror(archive.get())));
        }
        const auto at = static_cast<zip_uint64_t>(index);
        // PNG is compressed already.
        const zip_int32_t method = i == static_cast<size_t>(Entry::Thumbnail) ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        // Level 9 deflate; each entry gets FixedTime and a Unix regular-file mode of 0644 in the
        // high 16 bits of its external attributes, the form DecodePackage reads back.
        if (zip_set_file_compression(archive.get(), at, method, 9) != 0 ||
            zip_file_set_mtime(archive.get(), at, FixedTime, 0) != 0 ||
            zip_file_set_external_attributes(archive.get(), at, 0, ZIP_OPSYS_UNIX, (S_IFREG | 0644u) << 16) != 0) {
            return Fail(Errorf("package: %s: %s", EntryNames[i], zip_strerror(archive.get())));
        }
    }
    // zip_close frees the archive on success, so the pointer is released rather than discarded a
    // second time.
    if (zip_close(archive.get()) != 0) return Fail(Errorf("package: %s", zip_strerror(archive.get())));
    (void)archive.release();  // closed

    zip_stat_t st;
    zip_stat_init(&st);
    // The target now holds the whole archive; its stat size gives the length to copy.
    if (zip_source_stat(target.get(), &st) != 0 || zip_source_open(target.get()) != 0) {
        return Fail(Errorf("package: %s", zip_error_strerror(zip_source_error(target.get()))));
    }
    std::string out(static_cast<size_t>(st.size), '\0');
    const zip_int64_t got = zip_source_read(target.get(), out.data(), out.size());
    zip_source_close(target.get());
    if (got != static_cast<zip_int64_t>(out.size())) return Fail(Error("package: short read of the archive"));
    return out;
}

Result<PackageFiles> DecodePackage(std::string_view bytes, const std::string& name, const PackageLimits& limits) {
    // Checked before libzip sees the bytes, so an oversized archive is refused without parsing its
    // directory.
    if (bytes.size() > limits.archiveBytes) {
        return Fail(Errorf("%s: larger than %d bytes; not a level package", name, limits.archiveBytes));
    }
    zip_error_t error;
    zip_error_init(&error);
    // Flag 0: the archive reads straight from `bytes`, which the caller keeps alive for this call.
    SourcePtr source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source) return Fail(Errorf("%s: %s", name, ZipMessage(&error)));
    // ZIP_CHECKCONS makes libzip check the archive's consistency on opening. On failure the source
    // is still ours and the SourcePtr frees it.
    ZipPtr archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) return Fail(Errorf("%s: not a readable zip archive: %s", name, ZipMessage(&error)));
    // The archive owns the source from here.
    (void)source.release();
    zip_error_fini(&error);

    // Each entry is looked at below; this only keeps an archive of a
    // million entries from being walked.
    constexpr zip_int64_t MostEntries = 64;
    // A negative count is libzip's error value.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > MostEntries) {
        return Fail(Errorf("%s: %d entries; a level package has %d", name, count, EntryNames.size()));
    }
    struct Found {
        zip_uint64_t index = 0;
        std::uint64_t size = 0;
    };
    std::array<std::optional<Found>, EntryNames.size()> found;
    std::uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Names are taken raw, so they are compared byte for byte against EntryNames.
        if (zip_stat_index(archive.get(), i, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0) {
            return Fail(Errorf("%s: entry %d: %s", name, i, zip_strerror(archive.get())));
        }
        const std::string entry = st.name;
        const std::string where = name + ": " + Quote(entry);
        if (auto bad = BadName(entry); !bad.empty()) return Fail(Errorf("%s: refused: %s", where, bad));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Only Unix attributes are inspected. A mode of 0, with no file type recorded, passes as a
        // plain file.
        if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const auto mode = static_cast<mode_t>(attributes >> 16);
            if (S_ISLNK(mode)) return Fail(Errorf("%s: refused: a symbolic link", where));
            if (mode != 0 && !S_ISREG(mode)) return Fail(Errorf("%s: refused: not a plain file", where));
        }
        const auto known = std::find(EntryNames.begin(), EntryNames.end(), entry);
        if (known == EntryNames.end()) return Fail(Errorf("%s: refused: not a file a level package holds", where));
        auto& slot = found[static_cast<size_t>(known - EntryNames.begin())];
        // A second entry of the same name would otherwise overwrite the first's slot unseen.
        if (slot) return Fail(Errorf("%s: refused: in the package twice", where));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
            return Fail(Errorf("%s: refused: encrypted", where));
        }
        if ((st.valid & ZIP_STAT_COMP_METHOD) == 0 ||
            (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)) {
            return Fail(Errorf("%s: refused: compression method %d (only stored and deflated)", where,
                               static_cast<int>(st.comp_method)));
        }
        if ((st.valid & ZIP_STAT_SIZE) == 0) return Fail(Errorf("%s: refused: no size", where));
        if (st.size > limits.entryBytes) {
            return Fail(Errorf("%s: refused: %d bytes unpacked, more than %d", where, st.size, limits.entryBytes));
        }
        // The headers' total is checked before anything is inflated; the budget below enforces it
        // again while reading.
        total += st.size;
        if (total > limits.totalBytes) {
            return Fail(Errorf("%s: refused: more than %d bytes unpacked in all", name, limits.totalBytes));
        }
        slot = Found{i, st.size};
    }
    // Every file but author.replay is required.
    for (size_t i = 0; i < EntryNames.size(); ++i) {
        if (!found[i] && i != static_cast<size_t>(Entry::AuthorReplay)) {
            return Fail(Errorf("%s: %s is missing", name, EntryNames[i]));
        }
    }

    PackageFiles files;
    // Each entry's bound is the smaller of entryBytes and what the earlier entries left. With 32
    // MiB in all and 20 MiB already read, the next entry may inflate to at most 12 MiB, even if
    // its header lies.
    std::uint64_t budget = limits.totalBytes;
    for (size_t i = 0; i < EntryNames.size(); ++i) {
        if (!found[i]) continue;
        const std::string where = name + ": " + EntryNames[i];
        auto read = ReadEntry(archive.get(), found[i]->index, where, found[i]->size, std::min(limits.entryBytes, budget));
        if (!read) return Fail(read.error());
        budget -= read->size();
        if (i == static_cast<size_t>(Entry::AuthorReplay)) {
            files.authorReplay = std::move(*read);
        } else {
            *Slot(files, static_cast<Entry>(i)) = std::move(*read);
        }
    }
    return files;
}

Result<PackageFiles> ReadPackage(const std::string& path, const PackageLimits& limits) {
    std::error_code ec;
    // The size is taken from the file system first, so a file over the limit is never loaded;
    // DecodePackage checks the bytes read again.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return Fail(Errorf("%s: %s", path, ec.message()));
    if (size > limits.archiveBytes) {
        return Fail(Errorf("%s: larger than %d bytes; not a level package", path, limits.archiveBytes));
    }
    auto bytes = ReadWholeFile(path);
    if (!bytes) return Fail(Errorf("%s: %w", path, bytes.error()));
    return DecodePackage(*bytes, path, limits);
}

}  // namespace cloudhop
