/*
 * Tests for VictoryPanel: where Place puts the panel beside the player's rectangle, and how Update
 * turns key, mouse and gamepad events into a Choice. Before Ask no buttons exist and only Skip can
 * come back. Ask(true) adds "Next level" and a menu button, and Ask(false) adds only the menu.
 * Detail's text depends on the constructor's third argument.
 */
#include <gtest/gtest.h>

#include "game/screens/victory_panel.hpp"
#include "support/sdl_events.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;

// The inequalities are strict, so rectangles that only share an edge do not overlap: a={0,0,10,10}
// and b={10,0,5,5} fail at 10 < 10.
bool Overlap(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Wherever the exit puts the player on the screen (a standing, ducking or
// jumping player, partly off it too), the panel keeps clear of him.
TEST(VictoryPanel, StandsClearOfThePlayerAnywhere) {
    // The sweep starts beyond the left and top edges and steps y by 4 and x by 40, for each of the
    // three player sizes.
    const SDL_FPoint sizes[] = {{56, 96}, {60, 72}, {64, 128}};
    for (const SDL_FPoint size : sizes) {
        for (float y = -100; y <= 720; y += 4) {
            for (float x = -40; x <= 1280; x += 40) {
                const SDL_FRect player{x, y, size.x, size.y};
                const SDL_FRect panel = VictoryPanel::Place(player);
                // The player grown by Margin on every side, so the panel must stay at least Margin
                // away, not merely avoid touching him.
                const SDL_FRect around{x - VictoryPanel::Margin, y - VictoryPanel::Margin,
                                       size.x + 2 * VictoryPanel::Margin, size.y + 2 * VictoryPanel::Margin};
                ASSERT_FALSE(Overlap(panel, around)) << x << "," << y << " " << size.x << "x" << size.y;
                ASSERT_GE(panel.y, 0);
                ASSERT_LE(panel.y + panel.h, 720);
            }
        }
    }
    // 360 is half of the 720 bound checked above: a player at y 500 gets the panel above, a player
    // at y 100 gets it below.
    EXPECT_LT(VictoryPanel::Place({612, 500, 56, 96}).y, 360) << "above a player low down";
    EXPECT_GT(VictoryPanel::Place({612, 100, 56, 96}).y, 360) << "below a player high up";
}

// Asked where to go on, "Next level" has the focus: Return takes it; the
// arrows, Tab and the pad move between the two; Escape is "Menu".
TEST(VictoryPanel, AsksNextLevelFirst) {
    using Choice = VictoryPanel::Choice;
    VictoryPanel panel("Green Hills", {600, 500, 56, 96}, false);
    // Without buttons the arrows change nothing, and Space gives Skip.
    EXPECT_EQ(panel.Update(KeyDown(SDL_SCANCODE_UP)), Choice::None);
    EXPECT_EQ(panel.Update(KeyDown(SDL_SCANCODE_SPACE)), Choice::Skip);
    panel.Ask(true);
    ASSERT_EQ(panel.buttons().size(), 2u);
    EXPECT_EQ(panel.buttons()[0].label, "Next level");
    EXPECT_EQ(panel.focus(), 0);
    EXPECT_EQ(panel.Update(KeyDown(SDL_SCANCODE_RETURN, true)), Choice::None) << "not with a key held from before";

    const struct {
        SDL_Event event;
        int focus;
    } moves[] = {
        {KeyDown(SDL_SCANCODE_RIGHT), 1}, {KeyDown(SDL_SCANCODE_RIGHT), 0}, {KeyDown(SDL_SCANCODE_TAB), 1},
        {KeyDown(SDL_SCANCODE_UP), 0},    {KeyDown(SDL_SCANCODE_LEFT), 1},  {KeyDown(SDL_SCANCODE_DOWN), 0},
    };
    // With two buttons every step toggles the focus. A second Right wraps from 1 back to 0, and
    // Up, Left and Down move it just as Right and Tab do.
    for (const auto& m : moves) {
        EXPECT_EQ(panel.Update(m.event), Choice::None);
        EXPECT_EQ(panel.focus(), m.focus) << SDL_GetScancodeName(m.event.key.scancode);
    }
    EXPECT_EQ(panel.Update(KeyDown(SDL_SCANCODE_RETURN)), Choice::NextLevel);
    // Escape gives Menu while "Next level" still has the focus. The panel keeps answering after a
    // choice has been returned.
    EXPECT_EQ(panel.Update(KeyDown(SDL_SCANCODE_ESCAPE)), Choice::Menu);
    const SDL_FRect menu = panel.buttons()[1].rect;
    EXPECT_EQ(panel.Update(ButtonDown(SDL_BUTTON_LEFT, menu.x + 5, menu.y + 5)), Choice::Menu);
    // 15 pixels up and left of the menu button's corner lies outside both buttons.
    EXPECT_EQ(panel.Update(ButtonDown(SDL_BUTTON_LEFT, menu.x - 15, menu.y - 15)), Choice::None)
        << "a click beside the buttons";

    VictoryPanel last("Frozen Lakes", {600, 500, 56, 96}, false);
    last.Ask(false);
    ASSERT_EQ(last.buttons().size(), 1u) << "every level won: only the menu";
    // Once buttons exist, Space chooses the focused button instead of giving Skip.
    EXPECT_EQ(last.Update(KeyDown(SDL_SCANCODE_SPACE)), Choice::Menu);
}

TEST(VictoryPanel, TheGamepadSkipsMovesAndChooses) {
    using Choice = VictoryPanel::Choice;
    VictoryPanel panel("Green Hills", {600, 500, 56, 96}, false);
    EXPECT_EQ(panel.Update(GamepadButtonDown(SDL_GAMEPAD_BUTTON_DPAD_RIGHT)), Choice::None);
    EXPECT_EQ(panel.Update(GamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH)), Choice::Skip);
    panel.Ask(true);
    // After Ask the pad's right moves the focus to the menu button. South chooses whichever button
    // has the focus, and up brings the focus back to the first.
    EXPECT_EQ(panel.Update(GamepadButtonDown(SDL_GAMEPAD_BUTTON_DPAD_RIGHT)), Choice::None);
    EXPECT_EQ(panel.focus(), 1);
    EXPECT_EQ(panel.Update(GamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH)), Choice::Menu);
    EXPECT_EQ(panel.Update(GamepadButtonDown(SDL_GAMEPAD_BUTTON_DPAD_UP)), Choice::None);
    EXPECT_EQ(panel.Update(GamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH)), Choice::NextLevel);
}

TEST(VictoryPanel, TestPlaySaysItGoesBackToTheEditor) {
    EXPECT_EQ(VictoryPanel("x", {}, true).Detail(7), "Back to the editor in 7 s (Return skips)");
    EXPECT_EQ(VictoryPanel("x", {}, false).Detail(7), "Press Return to go on");
}

}  // namespace
}  // namespace cloudhop
