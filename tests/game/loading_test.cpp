// The notice a big level shows while it is read, before the game's first
// real frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "game/platform/input.hpp"
#include "game/platform/sound.hpp"
#include "game/screens/screens.hpp"
#include "world/level/tile.hpp"
#include "support/level_sandbox.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/recording_audio.hpp"
#include "support/sdl_events.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;

constexpr RGBA TitleBlue{0, 0, 128, 255};
constexpr RGBA Face{192, 192, 192, 255};
constexpr RGBA Black{0, 0, 0, 255};

// The shipped level as a copy; `padded` pads its file with spaces up to the
// size that is announced: as big as a huge level to the file system,
// quick to read.
class LoadingNotice : public testing::Test {
protected:
    void SetUp() override { setAudioOutput(std::make_shared<RecordingAudio>()); }
    void TearDown() override {
        if (screens) screens->Release();
    }
    void Start(bool padded) {
        if (padded) {
            const auto size = std::filesystem::file_size(sandbox.File("level.json"));
            std::ofstream(sandbox.File("level.json"), std::ios::app)
                << std::string(Screens::SlowLevelBytes - size, ' ');
        }
        screens = std::make_unique<Screens>(keys, LevelFiles::In(sandbox.Path()));
        ASSERT_TRUE(screens->Startup(canvas.renderer()));
    }
    // One frame as the frame loop runs it, read back.
    void Frame() {
        canvas.Clear({100, 150, 200, 255});
        ASSERT_TRUE(screens->Step());
        ASSERT_TRUE(screens->Draw());
        canvas.ReadBack();
    }
    // The notice's title bar and its message's ink, where the notice stands.
    bool NoticeShown() const {
        if (canvas.At(410, 290) != TitleBlue || canvas.At(640, 420) != Face) return false;
        const PixelBox message = canvas.Ink(Black, 400, 330, 880, 380);
        return message.right - message.left + 1 > 200;
    }

    OffscreenCanvas canvas;
    ScriptedInput keys;
    LevelSandbox sandbox;
    std::unique_ptr<Screens> screens;
};

TEST_F(LoadingNotice, ABigLevelIsAnnouncedAndReadAfterTheNoticeIsOnScreen) {
    Start(true);
    EXPECT_TRUE(screens->loading());
    EXPECT_EQ(screens->tilemap(), nullptr) << "nothing is read before the notice is shown";
    EXPECT_FALSE(screens->Still()) << "the frame after the notice must come without an event";
    Frame();
    EXPECT_TRUE(NoticeShown());
    EXPECT_TRUE(screens->loading());
    ASSERT_TRUE(screens->Event(KeyDown(SDL_SCANCODE_RETURN)));  // taken while loading, and dropped
    Frame();
    EXPECT_FALSE(screens->loading());
    ASSERT_NE(screens->tilemap(), nullptr);
    TileMap shipped("level.json");
    ASSERT_TRUE(shipped.Load());
    EXPECT_EQ(screens->tilemap()->Tiles.size(), shipped.Tiles.size());
    EXPECT_EQ(screens->mode(), Screens::Mode::Menu);
    EXPECT_FALSE(NoticeShown()) << "the menu replaces the notice";
}

TEST_F(LoadingNotice, ASmallLevelIsReadAtOnceWithoutANotice) {
    Start(false);
    EXPECT_FALSE(screens->loading());
    ASSERT_NE(screens->tilemap(), nullptr);
    EXPECT_FALSE(screens->tilemap()->Tiles.empty());
    Frame();
    EXPECT_FALSE(NoticeShown());
}

}  // namespace
}  // namespace cloudhop
