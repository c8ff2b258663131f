#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "world/art/sprite.hpp"
#include "world/base/error.hpp"
#include "game/platform/sdl_renderer.hpp"

namespace cloudhop {

// The menu's level selection page: the game's levels and then the
// player's own, each group on pages of its own, five rows to a page, then
// "New Level", the page arrows (only when there is more than one page) and
// "Back"; under them the actions on the selected level: Export for any,
// Rename, Duplicate and Delete for the player's own. Delete asks first,
// Rename opens a text field; the screens can ask a question or tell
// something in the same small window. Mouse, keyboard (arrows, Page
// Up/Down, Return, Escape; F2 renames, Delete deletes) and gamepad (d-pad,
// south to choose, east to go back) work.
class LevelPage {
public:
    // What a row shows of a level. New fields go at the end, drawn by
    // renderRow.
    struct Level {
        std::string title;
        bool won = false;
        std::string error;  // why it cannot be played; empty when it can
        bool own = false;   // the player's own level, in the second group
        SpritePtr picture = nullptr;  // the level's first screen, small; may be null
        // The best winning run's time (steps) and the most coins a winning
        // run took; 0 when not won. Assisted: won only at a slower speed.
        std::int64_t bestTime = 0;
        int mostCoins = 0;
        bool assisted = false;
        // The level check's difficulty ("difficulty 42", "difficulty ..."
        // while it is worked out), under the label; empty: none.
        std::string rating = {};
    };

    enum class Choice { None, Level, NewLevel, Back, Export, Rename, Duplicate, Delete, Confirmed };

    static constexpr int PerPage = 5;

    // The buttons, in canvas pixels, inside the menu's panel.
    static constexpr SDL_FRect LevelButton(int row) { return SDL_FRect{400, 232 + 46 * static_cast<float>(row), 480, 40}; }
    static constexpr SDL_FRect NewLevelButton{400, 472, 140, 40};
    static constexpr SDL_FRect PreviousButton{596, 472, 40, 40};
    static constexpr SDL_FRect NextButton{716, 472, 40, 40};
    static constexpr SDL_FRect BackButton{780, 472, 100, 40};
    // The actions on the selected level, in a row under the others.
    static constexpr SDL_FRect ExportButton{400, 518, 112, 28};
    static constexpr SDL_FRect RenameButton{522, 518, 112, 28};
    static constexpr SDL_FRect DuplicateButton{644, 518, 112, 28};
    static constexpr SDL_FRect DeleteButton{766, 518, 114, 28};
    // The small window of a question, a message or the title field.
    static constexpr SDL_FRect DialogPanel{420, 270, 440, 180};
    static constexpr SDL_FRect DialogField{444, 358, 392, 24};
    static constexpr SDL_FRect DialogYes{520, 400, 100, 32};
    static constexpr SDL_FRect DialogNo{660, 400, 100, 32};
    // A row's picture, at the left of its button.
    static constexpr float PictureWidth = 64;
    static constexpr float PictureHeight = 36;

    void SetLevels(std::vector<Level> levels);
    const std::vector<Level>& levels() const { return levels_; }
    // Shows the page that holds the level, with the focus on it.
    void Focus(int level);
    // The levels on the page shown, [first, end), and a row's picture,
    // which the screens draw only for the rows shown.
    std::pair<int, int> shownLevels() const { return {first(page_), end(page_)}; }
    void SetPicture(int level, SpritePtr picture) { levels_.at(static_cast<size_t>(level)).picture = std::move(picture); }
    void SetRating(int level, std::string rating) { levels_.at(static_cast<size_t>(level)).rating = std::move(rating); }

    Choice Update(const SDL_Event& event);
    // The level chosen by the last Choice::Level.
    int chosen() const { return chosen_; }
    // The level the actions act on: the focused one, or the last focused.
    int selected() const { return selected_; }
    int page() const { return page_; }
    int pages() const { return static_cast<int>(pageStarts_.size()); }
    // The focused item: a level's index, or one of the values below.
    static constexpr int FocusNewLevel = -1;
    static constexpr int FocusPrevious = -2;
    static constexpr int FocusNext = -3;
    static constexpr int FocusBack = -4;
    static constexpr int FocusExport = -5;
    static constexpr int FocusRename = -6;
    static constexpr int FocusDuplicate = -7;
    static constexpr int FocusDelete = -8;
    int focus() const { return focus_; }
    // The caption line: what the page is for, why the focused level cannot
    // be played, or the last thing the screens said (until the focus moves).
    std::string caption() const;
    void SetNotice(std::string notice) { notice_ = std::move(notice); }
    // A level's button label: number, title and "(broken)" when it is; for
    // a won level its best time and coins, "(assisted)" when won only at a
    // slower speed.
    std::string label(int level) const;

    // A question with Yes and No; Yes gives Choice::Confirmed.
    void Ask(std::string title, std::string message);
    // A message with OK.
    void Tell(std::string title, std::string message);
    bool dialogOpen() const { return dialog_.kind != Dialog::Kind::None; }
    // Takes away a notice that has served its turn.
    void CloseDialog() { dialog_ = Dialog{}; }
    const std::string& dialogMessage() const { return dialog_.message; }
    // The title typed into the Rename field, for Choice::Rename.
    const std::string& enteredTitle() const { return dialog_.field; }

    void Render(SDLRenderer& renderer) const;

private:
    struct Dialog {
        enum class Kind { None, Question, Message, Field };
        Kind kind = Kind::None;
        std::string title;
        std::string message;
        std::string field;
        Choice onYes = Choice::None;
    };

    int itemAt(float x, float y) const;
    Choice activate(int item);
    void move(int delta);
    void turnPage(int delta);
    bool paged() const { return pages() > 1; }
    void setFocus(int item);
    int first(int page) const { return pageStarts_[static_cast<size_t>(page)]; }
    int end(int page) const;
    int pageOf(int level) const;
    bool ownSelected() const;
    std::vector<int> actions() const;
    Choice dialogEvent(const SDL_Event& event);
    void renderRow(SDLRenderer& renderer, int level, const SDL_FRect& button) const;
    void renderDialog(SDLRenderer& renderer) const;

    std::vector<Level> levels_;
    std::vector<int> pageStarts_ = {0};
    int page_ = 0;
    int focus_ = 0;
    int selected_ = 0;
    int chosen_ = -1;
    std::string notice_;
    Dialog dialog_;
};

}  // namespace cloudhop
