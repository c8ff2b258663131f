#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/command_line.hpp"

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
                                              "--solve [DIR]", "--out FILE",  "--softlock-search",
                                              "--steps N",   "--seed S",      "--export DIR",
                                              "--import FILE", "--replace",   "--help"};
    ASSERT_EQ(optionLines.size(), options.size()) << help;
    for (size_t i = 0; i < options.size(); ++i) {
        EXPECT_TRUE(optionLines[i].starts_with("  " + options[i] + " ")) << optionLines[i];
    }
}

}  // namespace
}  // namespace cloudhop
