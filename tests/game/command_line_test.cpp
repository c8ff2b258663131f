/*
 * Tests check which option combinations ParseCommandLine accepts or refuses for solving, checking,
 * recording, replaying and packages, and that every refusal carries the usage text. Other tests
 * run RunGameCommand or RunReplayCommand with standard output and error captured. The replay
 * fixture writes one fixed 400-step input sequence into a scratch folder, with or without a level
 * line, and compares what each replay run prints and returns.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/command_line.hpp"
#include "support/captured_output.hpp"
#include "support/child_process.hpp"
#include "support/fixtures.hpp"
#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/search/replay.hpp"

namespace cloudhop {
namespace {

TEST(CommandLine, SolveTakesAnOptionalFolderAndAnOutFile) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> level;
        std::optional<std::string> out;
    };
    // The level comes from a folder after --solve or from --level, option order does not matter,
    // and --out is optional.
    const Case cases[] = {
        {{"--solve"}, std::nullopt, std::nullopt},
        {{"--solve", "levels/mine"}, "levels/mine", std::nullopt},
        {{"--solve", "--out", "route.replay"}, std::nullopt, "route.replay"},
        {{"--solve", "levels/mine", "--out", "route.replay"}, "levels/mine", "route.replay"},
        {{"--out", "route.replay", "--solve", "levels/mine"}, "levels/mine", "route.replay"},
        {{"--level", "levels/mine", "--solve"}, "levels/mine", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = ParseCommandLine(c.args);
        ASSERT_TRUE(parsed) << c.args.size() << " " << parsed.error().Message();
        EXPECT_TRUE(parsed->solve);
        EXPECT_EQ(parsed->level, c.level);
        EXPECT_EQ(parsed->out, c.out);
    }
}

TEST(CommandLine, RefusesSolveCombinationsThatMakeNoSense) {
    // Refused: a folder both after --solve and through --level, --solve with --replay or --record,
    // --out without --solve, and --out with no file.
    const std::vector<std::vector<std::string>> refused = {
        {"--solve", "a", "--level", "b"},
        {"--level", "b", "--solve", "a"},
        {"--solve", "--replay", "r.replay"},
        {"--record", "r.replay", "--solve"},
        {"--out", "route.replay"},
        {"--solve", "--out"},
    };
    for (const auto& args : refused) {
        auto parsed = ParseCommandLine(args);
        ASSERT_FALSE(parsed) << args.front() << " " << args.back();
        EXPECT_NE(parsed.error().Message().find("usage: game"), std::string::npos);
    }
}

// A recording that cannot be saved is refused before the session starts,
// not found out at its end.
TEST(CommandLine, RecordRefusesAFileItCouldNotWriteAtOnce) {
    // The folder is made writable and one file read-only. Each case then meets one kind of
    // failure: a missing parent folder, a directory, a named pipe, and a file without write
    // permission.
    testing::TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    testing::WriteText(dir.File("read-only.replay"), "old");
    ::chmod(dir.File("read-only.replay").c_str(), 0444);
    std::filesystem::create_directory(dir.File("a-folder"));
    ::mkfifo(dir.File("a-pipe").c_str(), 0644);
    struct Case {
        std::string file;
        std::string says;
    };
    const Case cases[] = {
        {dir.File("no/such/folder/run.replay"), "no such file or directory"},
        {dir.File("a-folder"), "a folder, not a file"},
        {dir.File("a-pipe"), "a named pipe, not a file"},
        {dir.File("read-only.replay"), "permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each run happens in a child process that captures its own standard error. The reply is
        // exit code 2 followed by a message naming the file, the reason and the advice.
        const std::string said = testing_support::RunInChild(
            [&] {
                testing_support::CapturedOutput err(stderr);
                CommandLine command;
                command.record = c.file;
                const int code = RunGameCommand(command);
                return std::to_string(code) + " " + err.Text();
            },
            true);
        EXPECT_TRUE(said.starts_with("2 record: " + c.file + ": ")) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find("choose another file"), std::string::npos) << said;
    }
    // The refused file keeps its contents, so refusing never truncates it.
    EXPECT_EQ(testing::ReadText(dir.File("read-only.replay")), "old");
}

TEST(CommandLine, CheckTakesAnOptionalFolderAndJson) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> level;
        bool json;
    };
    const Case cases[] = {
        {{"--check"}, std::nullopt, false},
        {{"--check", "levels/mine"}, "levels/mine", false},
        {{"--check", "levels/mine", "--json"}, "levels/mine", true},
        {{"--json", "--check"}, std::nullopt, true},
        {{"--level", "levels/mine", "--check"}, "levels/mine", false},
    };
    for (const Case& c : cases) {
        auto parsed = ParseCommandLine(c.args);
        ASSERT_TRUE(parsed) << parsed.error().Message();
        EXPECT_TRUE(parsed->check);
        EXPECT_EQ(parsed->level, c.level);
        EXPECT_EQ(parsed->json, c.json);
    }
    // --json is taken only with --check. --check refuses a second folder, --solve, --out, --replay
    // and --softlock-search.
    const std::vector<std::vector<std::string>> refused = {
        {"--check", "a", "--level", "b"}, {"--check", "--solve"},          {"--check", "--out", "x"},
        {"--json"},                       {"--solve", "--json"},           {"--check", "--replay", "r.replay"},
        {"--softlock-search", "--check"},
    };
    for (const auto& args : refused) {
        auto parsed = ParseCommandLine(args);
        ASSERT_FALSE(parsed) << args.front() << " " << args.back();
        EXPECT_NE(parsed.error().Message().find("usage: game"), std::string::npos);
    }
}

// Packages: --export with --out, --import with or without --replace, and a
// package file named alone, as a file manager starts the game; each alone.
TEST(CommandLine, PackagesGoAlone) {
    auto exported = ParseCommandLine({"--export", "levels/mine", "--out", "mine.cloudhop"});
    ASSERT_TRUE(exported) << exported.error().Message();
    EXPECT_EQ(exported->exportDir, "levels/mine");
    EXPECT_EQ(exported->out, "mine.cloudhop");
    auto imported = ParseCommandLine({"--import", "mine.cloudhop", "--replace"});
    ASSERT_TRUE(imported) << imported.error().Message();
    EXPECT_EQ(imported->import, "mine.cloudhop");
    EXPECT_TRUE(imported->replace);
    auto opened = ParseCommandLine({"/home/ann/Downloads/Sunny Dunes.cloudhop"});
    ASSERT_TRUE(opened) << opened.error().Message();
    EXPECT_EQ(opened->open, "/home/ann/Downloads/Sunny Dunes.cloudhop");

    // An export needs --out. Also refused: two package actions, two packages, --replace without
    // --import, --solve with --import, and a lone name that is not a package.
    const std::vector<std::vector<std::string>> refused = {
        {"--export", "levels/mine"},
        {"--export", "a", "--out", "a.cloudhop", "--import", "b.cloudhop"},
        {"--import", "a.cloudhop", "b.cloudhop"},
        {"--replace"},
        {"--solve", "--import", "a.cloudhop"},
        {"a.cloudhop", "b.cloudhop"},
        {"notes.txt"},
    };
    for (const auto& args : refused) {
        auto parsed = ParseCommandLine(args);
        ASSERT_FALSE(parsed) << args.front() << " " << args.back();
        EXPECT_NE(parsed.error().Message().find("usage: game"), std::string::npos);
    }
}

// What `game --replay FILE [--level DIR]` did.
using testing_support::CapturedOutput;

// Exit status and the text each stream received during one replay run.
struct Ran {
    int code = 0;
    std::string out;
    std::string err;
};

// Both streams are captured only around RunReplayCommand. A given level plays as --level DIR
// would.
Ran RunReplayOf(const std::string& file, const std::optional<std::string>& level = std::nullopt) {
    CommandLine command;
    command.replay = file;
    command.level = level;
    Ran ran;
    CapturedOutput out(stdout);
    CapturedOutput err(stderr);
    ran.code = RunReplayCommand(command);
    out.Restore();
    err.Restore();
    ran.out = out.Text();
    ran.err = err.Text();
    return ran;
}

// Replays of a few seconds of walking and jumping, written into a scratch
// folder, on the build's own levels.
class ReplayLevelTest : public ::testing::Test {
protected:
    // In every 90 steps the input is 6 for the first 10 and 2 for the other 80, 400 steps in all,
    // which the run reports as "400 steps".
    void SetUp() override {
        for (int i = 0; i < 400; ++i) {
            walk_.Inputs.push_back(PlayerInput{static_cast<std::uint8_t>(i % 90 < 10 ? 6 : 2)});
        }
    }

    // Each file copies the same walk and changes only its level line. A failed save is recorded,
    // but the path is still returned.
    std::string Write(const std::string& name, const std::optional<ReplayLevel>& level) {
        Replay replay = walk_;
        replay.Level = level;
        const std::string file = dir_.File(name);
        EXPECT_TRUE(SaveReplay(file, replay));
        return file;
    }
    // On failure the error is reported and an empty ReplayLevel is returned, so the test goes on.
    static ReplayLevel Dunes() {
        auto named = ReplayLevelOf("levels/dunes/level.json", "levels/dunes/level.json", "levels/dunes/entities.json",
                                   "settings.json");
        EXPECT_TRUE(named) << named.error().Message();
        return named ? *named : ReplayLevel{};
    }
    static std::string DunesFolder() { return resolveResourcePath("levels/dunes"); }

    testing::TempDir dir_;
    Replay walk_;
};

// A replay that names its level plays that level by itself: the same as
// giving the level's folder, and not the first level (which a replay
// without the line still plays, as before).
TEST_F(ReplayLevelTest, AReplayNamingItsLevelPlaysIt) {
    // Identical standard output shows that the named level and the given folder play the same
    // world. A replay without the line prints something else.
    const Ran named = RunReplayOf(Write("named.replay", Dunes()));
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(named.err, "");
    const Ran given = RunReplayOf(Write("old.replay", std::nullopt), DunesFolder());
    EXPECT_EQ(given.code, 0) << given.err;
    EXPECT_EQ(named.out, given.out);
    const Ran first = RunReplayOf(Write("old-first.replay", std::nullopt));
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out, named.out) << "the old replay plays the first level";
}

// A replay whose level changed since, or is not there, is refused with one
// line and status 2; --level plays it anyway, warning when the files are not
// the ones it was made on.
TEST_F(ReplayLevelTest, AChangedOrMissingLevelIsRefused) {
    ReplayLevel changed = Dunes();
    // Picks whichever of two fixed fingerprints differs from the real one, so the stored
    // fingerprint can never match the files.
    changed.Fingerprint = changed.Fingerprint == "0000000000000000" ? "0000000000000001" : "0000000000000000";
    const std::string file = Write("changed.replay", changed);
    const Ran refused = RunReplayOf(file);
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.out, "");
    // The refusal is one line on standard error, nothing on standard output, naming both the
    // recorded and the current fingerprint.
    EXPECT_EQ(refused.err, "replay: " + file + " was recorded on another version of levels/dunes/level.json " +
                               "(fingerprint " + changed.Fingerprint + ", now " + Dunes().Fingerprint +
                               "); --level DIR plays it on the files in DIR\n");

    const Ran anyway = RunReplayOf(file, DunesFolder());
    EXPECT_EQ(anyway.code, 0);
    EXPECT_NE(anyway.err.find("replay: warning: "), std::string::npos) << anyway.err;
    EXPECT_NE(anyway.out.find("replay: 400 steps"), std::string::npos);

    const Ran same = RunReplayOf(Write("same.replay", Dunes()), DunesFolder());
    EXPECT_EQ(same.err, "") << "no warning when the files are the ones it names";

    // A level that does not exist gets the same status, with a message that it cannot be read.
    const std::string missing = Write("missing.replay", ReplayLevel{"levels/nowhere/level.json", "0123456789abcdef"});
    const Ran gone = RunReplayOf(missing);
    EXPECT_EQ(gone.code, 2);
    EXPECT_TRUE(gone.err.starts_with("replay: " + missing + " was recorded on levels/nowhere/level.json, which cannot be read: "))
        << gone.err;
}

// --help names every option the parser takes, one to a line, and wins
// over whatever else is on the command line.
TEST(CommandLine, HelpListsEveryOptionOnALineOfItsOwn) {
    // --help is taken alone, as -h, or after other options.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--record", "a", "--replay", "b", "--help"}}) {
        auto parsed = ParseCommandLine(args);
        ASSERT_TRUE(parsed) << parsed.error().Message();
        EXPECT_TRUE(parsed->help);
    }
    const std::string help = HelpText();
    EXPECT_TRUE(help.starts_with("usage: game")) << help;
    // Only lines starting with two spaces and "--" count as option lines. Each must begin with its
    // option and argument, then a space, in exactly this order, with none extra or missing.
    std::vector<std::string> optionLines;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  --")) optionLines.push_back(line);
    }
    const std::vector<std::string> options = {"--level DIR", "--record FILE", "--replay FILE",
                                              "--solve [DIR]", "--out FILE",  "--check [DIR]", "--json", "--players N", "--softlock-search",
                                              "--steps N",   "--seed S",      "--export DIR",
                                              "--import FILE", "--replace",   "--help"};
    ASSERT_EQ(optionLines.size(), options.size()) << help;
    for (size_t i = 0; i < options.size(); ++i) {
        EXPECT_TRUE(optionLines[i].starts_with("  " + options[i] + " ")) << optionLines[i];
    }
}

}  // namespace
}  // namespace cloudhop
