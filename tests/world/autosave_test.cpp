/*
 * Tests the recovery files kept beside a level's files: how their paths are named, when one counts
 * as newer than its level file, and how RecoveryWriter carries out its jobs. Each Write or Remove
 * call is one job. Tests call Flush before they look at the disk. TakeOutcomes then gives one
 * outcome per job that ran, and each only once. A failure is carried in an outcome's error, and
 * the files already on disk stay as they were.
 */
#include "world/edit/autosave.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/file_size_limit.hpp"
#include "support/fixtures.hpp"

namespace cloudhop {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

using Kind = RecoveryWriter::Outcome::Kind;

TEST(RecoveryFiles, LiveBesideTheLevelFiles) {
    // The recovery path is the level path with ".recovery" appended, for an absolute path and a
    // bare name alike.
    EXPECT_EQ(RecoveryPathFor("/games/Resources/level.json"), "/games/Resources/level.json.recovery");
    EXPECT_EQ(RecoveryPathFor("entities.json"), "entities.json.recovery");
}

TEST(RecoveryFiles, CountOnlyWhenWrittenAfterTheLevelFile) {
    TempDir dir;
    const std::string level = dir.File("level.json");
    const std::string recovery = dir.File("level.json.recovery");
    EXPECT_FALSE(RecoveryIsNewer(level, recovery)) << "no recovery file";
    WriteText(recovery, "{}");
    // With no level file at all, any recovery file counts as newer.
    EXPECT_TRUE(RecoveryIsNewer(level, recovery)) << "no level file";
    WriteText(level, "{}");
    const auto now = std::filesystem::file_time_type::clock::now();
    // The times are set by hand so the order does not depend on how quickly the two writes ran or
    // on the file system's time resolution.
    std::filesystem::last_write_time(recovery, now - std::chrono::seconds(10));
    std::filesystem::last_write_time(level, now);
    // The level is ten seconds newer here, so the recovery file is stale; the next line moves the
    // recovery file one second past the level.
    EXPECT_FALSE(RecoveryIsNewer(level, recovery)) << "saved after the recovery file";
    std::filesystem::last_write_time(recovery, now + std::chrono::seconds(1));
    EXPECT_TRUE(RecoveryIsNewer(level, recovery));
}

TEST(RecoveryWriter, WritesAndRemovesInTheOrderGiven) {
    TempDir dir;
    const std::string a = dir.File("level.json.recovery");
    const std::string b = dir.File("entities.json.recovery");
    RecoveryWriter writer;
    writer.Write({{a, "one"}, {b, "two"}});
    // Removing a path that never existed is not an error: no outcome among the three carries one.
    writer.Remove({a, b, dir.File("never-there")});
    writer.Write({{a, "three"}});
    writer.Flush();
    EXPECT_EQ(ReadText(a), "three");
    EXPECT_FALSE(std::filesystem::exists(b));
    const auto outcomes = writer.TakeOutcomes();
    // Three calls give three outcomes, in call order: the pair write, the three-path remove, then
    // the last write.
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[1].kind, Kind::Removed);
    for (const auto& outcome : outcomes) EXPECT_FALSE(outcome.error) << outcome.error->Message();
    EXPECT_TRUE(writer.TakeOutcomes().empty()) << "each outcome is reported once";
    // Nothing but the files themselves: no temporary files are left.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++files;
    }
    // Only a is left, because b was removed and the jobs left nothing else in the folder.
    EXPECT_EQ(files, 1u);
}

// Many writes in a row end with the last one's contents; writes that were
// still waiting are skipped rather than queued up.
TEST(RecoveryWriter, TheLastWriteWins) {
    TempDir dir;
    const std::string a = dir.File("level.json.recovery");
    RecoveryWriter writer;
    for (int i = 0; i < 200; ++i) writer.Write({{a, std::to_string(i)}});
    writer.Flush();
    EXPECT_EQ(ReadText(a), "199");
    // Fewer than 200 outcomes is allowed because waiting writes that a later one overtakes are
    // dropped, yet the file must still hold "199".
    EXPECT_LE(writer.TakeOutcomes().size(), 200u);
}

TEST(RecoveryWriter, TheEndFinishesEveryJobGiven) {
    TempDir dir;
    const std::string a = dir.File("level.json.recovery");
    {
        RecoveryWriter writer;
        // This write of 1 << 20 characters may still be pending when the writer goes out of scope,
        // so destruction must finish it for the full size to be on disk.
        writer.Write({{a, std::string(1 << 20, 'x')}});
    }
    EXPECT_EQ(ReadText(a).size(), 1u << 20);
}

// A full disk: the write fails, is reported, and the previous recovery
// files stay whole; the second file of a pair is not touched either.
TEST(RecoveryWriter, AFailedWriteLeavesThePreviousFilesWhole) {
    TempDir dir;
    const std::string a = dir.File("level.json.recovery");
    const std::string b = dir.File("entities.json.recovery");
    RecoveryWriter writer;
    writer.Write({{a, "old level"}, {b, "old entities"}});
    writer.Flush();
    (void)writer.TakeOutcomes();

    {
        // While this limit is in force the 4096-character level text cannot be written; the limit
        // ends at the closing brace, before the disk is checked.
        testing_support::FileSizeLimit full(64);
        ASSERT_TRUE(full.active());
        writer.Write({{a, std::string(4096, 'n')}, {b, "new entities"}});
        writer.Flush();
    }

    EXPECT_EQ(ReadText(a), "old level");
    EXPECT_EQ(ReadText(b), "old entities");
    const auto outcomes = writer.TakeOutcomes();
    // One outcome for the one failed pair job, and its message names the file that could not be
    // written.
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].error);
    EXPECT_NE(outcomes[0].error->Message().find("level.json.recovery"), std::string::npos)
        << outcomes[0].error->Message();
}

// A folder that cannot be written (here a path through a plain file, which
// no one can write, root included).
TEST(RecoveryWriter, AnUnwritableFolderIsAReportedFailure) {
    TempDir dir;
    WriteText(dir.File("plain"), "x");
    RecoveryWriter writer;
    writer.Write({{dir.File("plain/level.json.recovery"), "x"}});
    // Unlike the missing file in the first test, a path that cannot be looked up gives an error
    // rather than counting as removed.
    writer.Remove({dir.File("plain/entities.json.recovery")});
    writer.Flush();
    const auto outcomes = writer.TakeOutcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    ASSERT_TRUE(outcomes[0].error);
    EXPECT_NE(outcomes[0].error->Message().find("plain/level.json.recovery"), std::string::npos);
    ASSERT_TRUE(outcomes[1].error) << "a file that cannot be looked at is not simply gone";
    // The plain file that blocks the path is left unchanged.
    EXPECT_EQ(ReadText(dir.File("plain")), "x");
}

}  // namespace
}  // namespace cloudhop
