#include "world/base/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
        {"new file, read-only folder", 0555, -1, "open <path>.tmp-", ""},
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
            EXPECT_TRUE(report.ends_with(": permission denied")) << report;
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
// temporary file that could not be made.
TEST(SafeWrite, AFolderThatIsAFileFailsNamingTheFile) {
    TempDir dir;
    WriteText(dir.File("plain"), "x");
    const std::string path = dir.File("plain/level.json");
    const auto saved = WriteFileSafely(path, "new");
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().Message().starts_with("open " + path + ".tmp-")) << saved.error().Message();
    EXPECT_TRUE(saved.error().Message().ends_with(": not a directory")) << saved.error().Message();
}

}  // namespace
}  // namespace cloudhop
