#include "world/base/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "support/child_process.hpp"
#include "support/file_size_limit.hpp"
#include "support/fixtures.hpp"

namespace cloudhop {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(SafeWrite, KeepsPermissionsAndGivesNewFiles0644) {
    TempDir dir;
    const mode_t oldMask = ::umask(022);
    const std::string fresh = dir.File("fresh.json");
    ASSERT_TRUE(WriteFileSafely(fresh, "{}"));
    EXPECT_EQ(ModeOf(fresh), 0644u);

    const std::string kept = dir.File("kept.json");
    WriteText(kept, "old");
    ::chmod(kept.c_str(), 0600);
    ASSERT_TRUE(WriteFileSafely(kept, "new contents"));
    EXPECT_EQ(ModeOf(kept), 0600u);
    EXPECT_EQ(ReadText(kept), "new contents");
    ::umask(oldMask);

    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "no temporary left";
}

TEST(SafeWrite, WritingThroughASymlinkReplacesItsTarget) {
    TempDir dir;
    WriteText(dir.File("real.json"), "old");
    std::filesystem::create_symlink("real.json", dir.File("link.json"));
    ASSERT_TRUE(WriteFileSafely(dir.File("link.json"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.json")));
    EXPECT_EQ(ReadText(dir.File("real.json")), "new");
}

TEST(SafeWrite, AFailedWriteLeavesTheOldFileWhole) {
    // A file-size limit makes the write fail part-way even for root; writing
    // in place would have truncated the old file first.
    TempDir dir;
    const std::string path = dir.File("level.json");
    const std::string old(100, 'o');
    WriteText(path, old);

    auto r = [&] {
        testing_support::FileSizeLimit full(64);
        EXPECT_TRUE(full.active());
        return WriteFileSafely(path, std::string(200, 'n'));
    }();

    ASSERT_FALSE(r);
    EXPECT_NE(r.error().Message().find(path), std::string::npos) << r.error().Message();
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary left";
}

// Files and folders the user made read-only, as the user meets them: the
// saves run as an unprivileged user, also when the tests run as root.
TEST(SafeWrite, ReadOnlyFilesAreRefusedAndReadOnlyFoldersWrittenInPlace) {
    struct Case {
        const char* what;
        mode_t folder;
        int file;  // mode of the existing file, or -1 for none
        std::string want;  // "ok", or the error with <path> and <dir> for the paths
        const char* contents;  // of the file afterwards
    };
    const Case cases[] = {
        {"writable file, writable folder", 0755, 0640, "ok", "new"},
        {"read-only file", 0755, 0444, "open <path>: permission denied", "old"},
        {"read-only file, read-only folder", 0555, 0444, "open <path>: permission denied", "old"},
        {"writable file, read-only folder", 0555, 0644, "ok", "new"},
        {"new file, read-only folder", 0555, -1, "open <path>: permission denied", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto user = testing_support::UnprivilegedUser();
        ASSERT_EQ(::chown(dir.Path().c_str(), user.uid, user.gid), 0);
        const std::string path = dir.File("level.json");
        const std::string report = testing_support::RunInChild(
            [&] {
                if (c.file >= 0) {
                    WriteText(path, "old");
                    ::chmod(path.c_str(), mode_t(c.file));
                }
                ::chmod(dir.Path().c_str(), c.folder);
                const auto saved = WriteFileSafely(path, "new");
                ::chmod(dir.Path().c_str(), 0755);
                return saved ? std::string("ok") : saved.error().Message();
            },
            true);
        std::string want = c.want;
        if (const size_t at = want.find("<path>"); at != std::string::npos) want.replace(at, 6, path);
        EXPECT_TRUE(report.starts_with(want)) << report;
        if (c.file < 0) {
            EXPECT_FALSE(std::filesystem::exists(path));
        } else {
            EXPECT_EQ(ReadText(path), c.contents);
            EXPECT_EQ(ModeOf(path), mode_t(c.file)) << "the file keeps its mode";
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), c.file >= 0 ? 1 : 0)
            << "no temporary left";
    }
}

// A path through a plain file fails for root too; the message names the
// file the user saves, never the temporary one.
TEST(SafeWrite, AFolderThatIsAFileFailsNamingTheFile) {
    TempDir dir;
    WriteText(dir.File("plain"), "x");
    const std::string path = dir.File("plain/level.json");
    const auto saved = WriteFileSafely(path, "new");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().Message(), "open " + path + ": not a directory");
}

// Where a file belongs something else stands: an error naming it, at once
// (a pipe would wait for a writer, /dev/zero never end).
TEST(SafeRead, OnlyRegularFilesAreRead) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir.File("zero"));
    WriteText(dir.File("plain"), "text");
    std::filesystem::create_symlink("plain", dir.File("link"));
    const std::pair<std::string, std::string> cases[] = {
        {dir.File("folder"), "open " + dir.File("folder") + ": a folder, not a file"},
        {dir.File("pipe"), "open " + dir.File("pipe") + ": a named pipe, not a file"},
        {dir.File("zero"), "open " + dir.File("zero") + ": a device, not a file"},
        {dir.File("link"), ""},
    };
    for (const auto& [path, want] : cases) {
        SCOPED_TRACE(path);
        const auto read = ReadWholeFile(path);
        if (want.empty()) {
            ASSERT_TRUE(read) << read.error().Message();
            EXPECT_EQ(*read, "text");
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().Message(), want);
        }
    }
}

// A save killed half-way leaves "<file>.tmp-<pid>-<n>-<n>"; the next save in
// that folder takes away such files of processes that are gone, and
// nothing else.
TEST(SafeWrite, LeftoversOfAKilledSaveAreRemovedAndNothingElse) {
    TempDir dir;
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    const auto future = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
    // A pid that cannot be running: above the kernel's limit.
    const std::string gone = "4194999";
    struct Case {
        std::string name;
        bool folder;
        std::filesystem::file_time_type written;
        bool stays;
    };
    const Case cases[] = {
        {"level.json.tmp-" + gone + "-77-0", false, past, false},
        {"entities.json.tmp-" + gone + "-1-12", false, past, false},
        {"level.json.tmp-1-77-0", false, past, true},  // pid 1 runs
        {"level.json.tmp-" + gone + "-77-0-x", false, past, true},
        {"level.json.tmp-notes", false, past, true},
        {"level.json.tmp-" + gone + "-7", false, past, true},
        {"my.tmp-" + gone + "-1-1", true, past, true},
        {"newer.json.tmp-" + gone + "-1-1", false, future, true},
    };
    for (const Case& c : cases) {
        if (c.folder) {
            std::filesystem::create_directory(dir.File(c.name));
        } else {
            WriteText(dir.File(c.name), "half");
        }
        std::filesystem::last_write_time(dir.File(c.name), c.written);
    }
    ASSERT_TRUE(WriteFileSafely(dir.File("level.json"), "saved"));
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), c.stays) << c.name;
}

// A link is written through only to a regular file of the user's own; any
// other link is replaced and its target left alone.
TEST(SafeWrite, LinksToAnythingButTheUsersOwnFileAreReplaced) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const auto user = testing_support::UnprivilegedUser();
    WriteText(dir.File("others.json"), "theirs");  // the test's user; the save runs as another when root
    ::chmod(dir.File("others.json").c_str(), 0666);
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0666), 0);
    std::filesystem::create_directory(dir.File("mine"));
    ASSERT_EQ(::chown(dir.File("mine").c_str(), user.uid, user.gid), 0);
    struct Case {
        const char* link;
        const char* target;
        bool through;
    };
    const Case cases[] = {
        {"own.json", "own-target.json", true},
        {"dangling.json", "nowhere.json", false},
        {"pipe.json", "../pipe", false},
        {"device.json", "/dev/null", false},
        {"others-link.json", "../others.json", ::geteuid() != 0},
    };
    const std::string report = testing_support::RunInChild(
        [&] {
            std::string out;
            WriteText(dir.File("mine/own-target.json"), "old");
            for (const Case& c : cases) {
                std::filesystem::create_symlink(c.target, dir.File(std::string("mine/") + c.link));
                const auto saved = WriteFileSafely(dir.File(std::string("mine/") + c.link), "new");
                if (!saved) out += std::string(c.link) + ": " + saved.error().Message() + "\n";
            }
            return out;
        },
        true);
    EXPECT_EQ(report, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string link = dir.File(std::string("mine/") + c.link);
        EXPECT_EQ(std::filesystem::is_symlink(link), c.through);
        EXPECT_EQ(ReadText(link), "new");
    }
    EXPECT_EQ(ReadText(dir.File("others.json")), ::geteuid() == 0 ? "theirs" : "new");
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("pipe")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// Two copies moving their broken files aside at once each get a name of
// their own; no earlier copy is replaced.
TEST(MoveAside, TakesTheFirstFreeNameAtTheMoment) {
    TempDir dir;
    const std::string path = dir.File("progress.json");
    WriteText(path + ".broken", "first");
    WriteText(path, "second");
    auto moved = MoveAside(path);
    ASSERT_TRUE(moved) << moved.error().Message();
    EXPECT_EQ(*moved, path + ".broken-2");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadText(path + ".broken"), "first");
    EXPECT_EQ(ReadText(path + ".broken-2"), "second");
    std::filesystem::create_symlink("/dev/zero", path);
    moved = MoveAside(path);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, path + ".broken-3");
    EXPECT_TRUE(std::filesystem::is_symlink(*moved)) << "a link moves as the link";
    EXPECT_FALSE(MoveAside(path)) << "nothing left to move";
}

}  // namespace
}  // namespace cloudhop
