#include <gtest/gtest.h>

#include "world/search/replay.hpp"

namespace cloudhop {
namespace {

Replay Of(std::initializer_list<std::uint8_t> masks) {
    Replay r;
    for (std::uint8_t m : masks) r.Inputs.push_back(PlayerInput{m});
    return r;
}

TEST(ReplayFile, WritesChangesOnlyAndReadsBackTheSameSteps) {
    const Replay cases[] = {Of({}), Of({0, 0, 0}), Of({2, 2, 6, 6, 0, 15, 15, 1}), Of({9})};
    for (const Replay& r : cases) {
        const std::string text = EncodeReplay(r);
        auto back = ParseReplay(text, "r");
        ASSERT_TRUE(back) << back.error().Message() << "\n" << text;
        EXPECT_EQ(*back, r) << text;
    }
    EXPECT_EQ(EncodeReplay(Of({2, 2, 6, 0})), "cloudhop-replay 1\nsteps 4\n0 2\n2 6\n3 0\n");
}

TEST(ReplayFile, CommentsBlankLinesAndCarriageReturnsAreFine) {
    auto r = ParseReplay("# a run\r\ncloudhop-replay 1\r\n\r\nsteps 3\r\n1 4\r\n", "r");
    ASSERT_TRUE(r) << r.error().Message();
    EXPECT_EQ(*r, Of({0, 4, 4}));
}

TEST(ReplayFile, MalformedFilesAreRefusedWithTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "f: empty replay file"},
        {"cloudhop-replay 2\nsteps 1\n", "f: line 1: unsupported replay version 2"},
        {"replay 1\n", "f: line 1: not a replay file (it must start with \"cloudhop-replay 1\")"},
        {"cloudhop-replay 1\n", "f: no \"steps\" line"},
        {"cloudhop-replay 1\nsteps -1\n", "f: line 2: expected \"steps N\" with N from 0 to 5184000"},
        {"cloudhop-replay 1\nsteps 99999999999\n", "f: line 2: expected \"steps N\" with N from 0 to 5184000"},
        {"cloudhop-replay 1\nsteps 5\n3 2\n1 1\n", "f: line 4: step 1 out of order or beyond the 5 steps"},
        {"cloudhop-replay 1\nsteps 5\n5 2\n", "f: line 3: step 5 out of order or beyond the 5 steps"},
        {"cloudhop-replay 1\nsteps 5\n1 32\n", "f: line 3: mask 32 is not 0 to 31"},
        {"cloudhop-replay 1\nsteps 5\n1 x\n", "f: line 3: expected \"STEP MASK\""},
        {"cloudhop-replay 1\nsteps 5\n1 2 3\n", "f: line 3: expected \"STEP MASK\""},
    };
    for (const Case& c : cases) {
        auto r = ParseReplay(c.text, "f");
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().Message(), c.error) << c.text;
    }
}

}  // namespace
}  // namespace cloudhop
