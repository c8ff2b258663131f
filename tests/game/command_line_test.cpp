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

namespace cloudhop {
namespace {

TEST(CommandLine, SolveTakesAnOptionalFolderAndAnOutFile) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> level;
        std::optional<std::string> out;
    };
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

// --help names every option the parser takes, one to a line, and wins
// over whatever else is on the command line.
TEST(CommandLine, HelpListsEveryOptionOnALineOfItsOwn) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--record", "a", "--replay", "b", "--help"}}) {
        auto parsed = ParseCommandLine(args);
        ASSERT_TRUE(parsed) << parsed.error().Message();
        EXPECT_TRUE(parsed->help);
    }
    const std::string help = HelpText();
    EXPECT_TRUE(help.starts_with("usage: game")) << help;
    std::vector<std::string> optionLines;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  --")) optionLines.push_back(line);
    }
    const std::vector<std::string> options = {"--level DIR", "--record FILE", "--replay FILE",
                                              "--solve [DIR]", "--out FILE",  "--check [DIR]", "--json", "--softlock-search",
                                              "--steps N",   "--seed S",      "--help"};
    ASSERT_EQ(optionLines.size(), options.size()) << help;
    for (size_t i = 0; i < options.size(); ++i) {
        EXPECT_TRUE(optionLines[i].starts_with("  " + options[i] + " ")) << optionLines[i];
    }
}

}  // namespace
}  // namespace cloudhop
