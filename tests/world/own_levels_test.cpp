/*
 * Tests the player's own-level operations on a temporary user folder that holds levels/index.json
 * and one subfolder per level. Rename changes only a title in the index. Duplicate copies a folder
 * under a name made from the new title and lists it right after the original. Delete moves the
 * folder into trash/ and drops it from the index. Each refuses bad input with a message naming the
 * reason, and none writes over an index it cannot read.
 */
#include "world/level/own_levels.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixtures.hpp"
#include "world/level/level_index.hpp"

// The player's own levels: renamed in the index, duplicated folder and
// all, deleted into the trash.
namespace cloudhop {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// A minimal level folder: level.json plus a meta.json, which a duplicate must not carry over.
void MakeOwn(const TempDir& dir, const std::string& folder) {
    fs::create_directories(dir.Path() / "levels" / folder);
    WriteText(dir.File("levels/" + folder + "/level.json"), "{\"tiles\": []}");
    WriteText(dir.File("levels/" + folder + "/meta.json"), "{}");
}

// Reads the index back; a parse failure fails the test and yields an empty index.
LevelIndex Index(const TempDir& dir) {
    auto index = ParseLevelIndex(ReadText(dir.File("levels/index.json")));
    EXPECT_TRUE(index) << index.error().Message();
    return index ? *index : LevelIndex{};
}

TEST(OwnLevels, RenameDuplicateAndDeleteIntoTheTrash) {
    TempDir dir;
    MakeOwn(dir, "hill");
    MakeOwn(dir, "lake");
    WriteText(dir.File("levels/index.json"),
              R"({"version": 1, "levels": [{"folder": "hill", "title": "Hill"}, {"folder": "lake", "title": "Lake"}]})");
    OwnLevels own(dir.Path().string());

    ASSERT_TRUE(own.Rename("hill", "Big Hill"));
    EXPECT_EQ(Index(dir).levels[0], (LevelIndex::Entry{"hill", "Big Hill"}));
    // A title of only spaces counts as empty, a tab is not printable, and anything over 60 bytes
    // is too long; each refusal must name its reason.
    const std::pair<const char*, const char*> refused[] = {
        {"   ", "the title is empty"},
        {"tab\there", "not printable"},
        {"a very long title that goes on and on and on past sixty bytes", "longer than 60"},
    };
    for (const auto& [title, why] : refused) {
        auto renamed = own.Rename("hill", title);
        ASSERT_FALSE(renamed) << title;
        EXPECT_NE(renamed.error().Message().find(why), std::string::npos) << renamed.error().Message();
    }
    EXPECT_FALSE(own.Rename("../hill", "X")) << "only folders inside levels/";

    auto copy = own.Duplicate("hill", "Big Hill (copy)");
    ASSERT_TRUE(copy) << copy.error().Message();
    // The folder name is made from the title's words, lower-cased and joined by hyphens.
    EXPECT_EQ(*copy, "big-hill-copy");
    EXPECT_EQ(ReadText(dir.File("levels/big-hill-copy/level.json")), "{\"tiles\": []}");
    EXPECT_FALSE(fs::exists(dir.Path() / "levels/big-hill-copy/meta.json")) << "a copy gets an id of its own";
    EXPECT_EQ(Index(dir).levels[1], (LevelIndex::Entry{"big-hill-copy", "Big Hill (copy)"})) << "right after it";
    auto again = own.Duplicate("hill", "Big Hill (copy)");
    ASSERT_TRUE(again);
    // A folder name that is already taken gets -2 appended.
    EXPECT_EQ(*again, "big-hill-copy-2");

    auto trashed = own.Delete("lake");
    ASSERT_TRUE(trashed) << trashed.error().Message();
    EXPECT_EQ(*trashed, dir.File("trash/lake"));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "trash/lake/level.json"));
    EXPECT_FALSE(fs::exists(dir.Path() / "levels/lake"));
    MakeOwn(dir, "lake");
    auto second = own.Delete("lake");
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, dir.File("trash/lake-2")) << "an earlier deletion is never written over";
    for (const auto& entry : Index(dir).levels) EXPECT_NE(entry.folder, "lake");

    // A broken index is left for the user to mend; the level still goes.
    WriteText(dir.File("levels/index.json"), "{ broken");
    // With the index unreadable, Delete still moves the folder but leaves the file as it is, while
    // Rename fails, since a title lives only in the index.
    EXPECT_TRUE(own.Delete("big-hill-copy-2"));
    EXPECT_EQ(ReadText(dir.File("levels/index.json")), "{ broken");
    EXPECT_FALSE(own.Rename("hill", "X")) << "nor is a broken index written over by a rename";
}

}  // namespace
}  // namespace cloudhop
