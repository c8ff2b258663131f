/*
 * Tests PadInput, which turns a PadState into PlayerInput direction bits, and PadActionOf, which
 * turns an SDL gamepad button event into a menu action.
 */
#include <gtest/gtest.h>

#include "game/platform/gamepad.hpp"

namespace cloudhop {
namespace {

// Short names for the direction bits, so expected values read as L | D.
constexpr std::uint8_t L = PlayerInput::Left, R = PlayerInput::Right, U = PlayerInput::Up,
                       D = PlayerInput::Down;

// What a pad's controls mean as held directions: the stick walks past a
// third of its travel, climbs or ducks only when pushed mostly up or down,
// and the D-pad and south button count at once.
TEST(PadInput, DeadZonesDiagonalsAndButtons) {
    struct Case {
        const char* what;
        PadState pad;
        std::uint8_t want;
    };
    // A negative stickY means up. A strong sideways push with a moderate lift walks without
    // climbing, but a push that is mostly up also adds the sideways bit. The D-pad and stick are
    // combined, so opposite directions can both be set.
    const Case cases[] = {
        {"at rest", {}, 0},
        {"stick drifting", {.stickX = 5000, .stickY = -5000}, 0},
        {"stick right", {.stickX = 32767}, R},
        {"stick left", {.stickX = -32768}, L},
        {"stick just past the walk zone", {.stickX = 10000}, R},
        {"stick half up: not yet a jump", {.stickY = -16000}, 0},
        {"stick up", {.stickY = -30000}, U},
        {"stick down", {.stickY = 30000}, D},
        {"walking with the stick a little raised", {.stickX = 30000, .stickY = -20000}, R},
        {"mostly up and a little right", {.stickX = 12000, .stickY = -30000}, R | U},
        {"D-pad", {.dpadLeft = true, .dpadDown = true}, L | D},
        {"south jumps", {.south = true}, U},
        {"D-pad and stick together", {.dpadRight = true, .stickX = -32768}, L | R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PadInput(c.pad).Bits, c.want);
    }
}

TEST(PadInput, ButtonsAsMenuActions) {
    // Builds a button-down event with only its type and button filled in.
    auto down = [](SDL_GamepadButton b) {
        SDL_Event e{};
        e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
        e.gbutton.button = static_cast<Uint8>(b);
        return e;
    };
    EXPECT_EQ(PadActionOf(down(SDL_GAMEPAD_BUTTON_DPAD_UP)), PadAction::Up);
    EXPECT_EQ(PadActionOf(down(SDL_GAMEPAD_BUTTON_SOUTH)), PadAction::Choose);
    EXPECT_EQ(PadActionOf(down(SDL_GAMEPAD_BUTTON_START)), PadAction::Start);
    EXPECT_EQ(PadActionOf(down(SDL_GAMEPAD_BUTTON_EAST)), PadAction::None);
    // Same button, but a release event.
    SDL_Event up = down(SDL_GAMEPAD_BUTTON_SOUTH);
    up.type = SDL_EVENT_GAMEPAD_BUTTON_UP;
    EXPECT_EQ(PadActionOf(up), PadAction::None) << "a release does nothing";
}

}  // namespace
}  // namespace cloudhop
