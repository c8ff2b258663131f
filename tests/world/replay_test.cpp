/*
 * Round-trips replays through EncodeReplay and ParseReplay and pins down the text form. A
 * "cloudhop-replay" header carries a version, followed by an optional level line, a "steps N"
 * count, and then one "STEP MASK" line for each step whose mask differs from the one before.
 * Parsing rebuilds every step by carrying each mask forward to the next listed step. Refusals
 * start with the name passed to ParseReplay and, where a single line is at fault, add its line and
 * column.
 */
#include <gtest/gtest.h>

#include "world/search/replay.hpp"

namespace cloudhop {
namespace {

// Builds a replay whose step i holds masks[i]; an empty list gives a replay with no steps at all.
Replay Of(std::initializer_list<std::uint8_t> masks) {
    Replay r;
    for (std::uint8_t m : masks) r.Inputs.push_back(PlayerInput{m});
    return r;
}

TEST(ReplayFile, WritesChangesOnlyAndReadsBackTheSameSteps) {
    // Covers no steps, an unchanging zero mask, runs of repeats with changes between them, and a
    // single step.
    const Replay cases[] = {Of({}), Of({0, 0, 0}), Of({2, 2, 6, 6, 0, 15, 15, 1}), Of({9})};
    for (const Replay& r : cases) {
        const std::string text = EncodeReplay(r);
        auto back = ParseReplay(text, "r");
        ASSERT_TRUE(back) << back.error().Message() << "\n" << text;
        EXPECT_EQ(*back, r) << text;
    }
    // For masks 2, 2, 6, 0 only steps 0, 2 and 3 start a new mask, so step 1 gets no line of its
    // own.
    EXPECT_EQ(EncodeReplay(Of({2, 2, 6, 0})), "cloudhop-replay 1\nsteps 4\n0 2\n2 6\n3 0\n");
}

// A replay that knows its level says so in version 2; one that does not
// stays version 1, as older games read it. Folder names may hold blanks.
TEST(ReplayFile, TheLevelLineNamesTheLevelAndItsFingerprint) {
    // The last path holds a blank, so the path has to be read as the whole rest of the level line
    // after the fingerprint.
    for (const char* path : {"level.json", "levels/dunes/level.json", "levels/my level/level.json"}) {
        Replay r = Of({2, 2, 0});
        r.Level = ReplayLevel{path, "0123456789abcdef"};
        const std::string text = EncodeReplay(r);
        EXPECT_TRUE(text.starts_with(std::string("cloudhop-replay 2\nlevel 0123456789abcdef ") + path + "\nsteps 3\n"))
            << text;
        auto back = ParseReplay(text, "r");
        ASSERT_TRUE(back) << back.error().Message() << "\n" << text;
        EXPECT_EQ(*back, r);
    }
    // Version 2 without a level line is still read; steps before the first listed one hold mask 0,
    // so "1 4" over 2 steps gives 0 then 4.
    auto withoutLevel = ParseReplay("cloudhop-replay 2\nsteps 2\n1 4\n", "r");
    ASSERT_TRUE(withoutLevel) << withoutLevel.error().Message();
    EXPECT_EQ(*withoutLevel, Of({0, 4}));
}

TEST(ReplayFile, CommentsBlankLinesAndCarriageReturnsAreFine) {
    // The comment comes even before the header, blank lines are skipped, and the last mask, 4,
    // carries on through step 2 of 3.
    auto r = ParseReplay("# a run\r\ncloudhop-replay 1\r\n\r\nsteps 3\r\n1 4\r\n", "r");
    ASSERT_TRUE(r) << r.error().Message();
    EXPECT_EQ(*r, Of({0, 4, 4}));
}

// As editors on other systems save them: a byte order mark, CRLF lines.
TEST(ReplayFile, AByteOrderMarkAndWindowsLinesAreRead) {
    // One text has LF endings and the other CRLF; both start with the UTF-8 byte order mark and
    // must parse as if it were absent.
    for (const char* text : {"\xEF\xBB\xBF" "cloudhop-replay 1\nsteps 3\n1 4\n",
                             "\xEF\xBB\xBF" "cloudhop-replay 1\r\nsteps 3\r\n1 4\r\n"}) {
        auto r = ParseReplay(text, "r");
        ASSERT_TRUE(r) << r.error().Message();
        EXPECT_EQ(*r, Of({0, 4, 4}));
    }
}

TEST(ReplayFile, MalformedFilesAreRefusedWithTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "f: empty replay file"},
        {"cloudhop-replay 3\nsteps 1\n", "f:1:1: unsupported replay version 3"},
        {"cloudhop-replay 0\nsteps 1\n", "f:1:1: unsupported replay version 0"},
        {"cloudhop-replay 1\nlevel 0123456789abcdef level.json\nsteps 1\n",
         "f:2:1: a level line needs \"cloudhop-replay 2\""},
        {"cloudhop-replay 2\nlevel 0123456789abcdef ../level.json\nsteps 1\n",
         "f:2:1: expected \"level FINGERPRINT PATH\" with 16 hex digits and a path inside the data folder"},
        {"cloudhop-replay 2\nlevel 0123456789abcdef /etc/level.json\nsteps 1\n",
         "f:2:1: expected \"level FINGERPRINT PATH\" with 16 hex digits and a path inside the data folder"},
        {"cloudhop-replay 2\nlevel 0123 level.json\nsteps 1\n",
         "f:2:1: expected \"level FINGERPRINT PATH\" with 16 hex digits and a path inside the data folder"},
        {"cloudhop-replay 2\nlevel 0123456789abcdef\nsteps 1\n",
         "f:2:1: expected \"level FINGERPRINT PATH\" with 16 hex digits and a path inside the data folder"},
        {"cloudhop-replay 2\nlevel 0123456789abcdef a.json\nlevel 0123456789abcdef a.json\nsteps 1\n",
         "f:3:1: a second level line"},
        {"replay 1\n", "f:1:1: not a replay file (it must start with \"cloudhop-replay 1\")"},
        {"cloudhop-replay 1\n", "f: no \"steps\" line"},
        {"cloudhop-replay 1\nsteps -1\n", "f:2:1: expected \"steps N\" with N from 0 to 5184000"},
        {"cloudhop-replay 1\nsteps 99999999999\n", "f:2:1: expected \"steps N\" with N from 0 to 5184000"},
        {"cloudhop-replay 1\nsteps 5\n3 2\n1 1\n", "f:4:1: step 1 out of order or beyond the 5 steps"},
        {"cloudhop-replay 1\nsteps 5\n5 2\n", "f:3:1: step 5 out of order or beyond the 5 steps"},
        {"cloudhop-replay 1\nsteps 5\n1 32\n", "f:3:1: mask 32 is not 0 to 31"},
        {"cloudhop-replay 1\nsteps 5\n1 x\n", "f:3:1: expected \"STEP MASK\""},
        {"cloudhop-replay 1\nsteps 5\n1 2 3\n", "f:3:1: expected \"STEP MASK\""},
        {"cloudhop-replay 1\n  steps x\n", "f:2:3: expected \"steps N\" with N from 0 to 5184000"},
    };
    for (const Case& c : cases) {
        auto r = ParseReplay(c.text, "f");
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().Message(), c.error) << c.text;
    }
}

}  // namespace
}  // namespace cloudhop
