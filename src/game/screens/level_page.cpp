/*
 * Runs the level selection page: SetLevels splits the list into pages, Update turns mouse, key and
 * gamepad events into focus moves and a Choice, and Render draws the page from the same state.
 * Pages are kept as pageStarts_, the index of each page's first level, so first, end and pageOf
 * all read that one vector. focus_ holds either a level index or a negative Focus value for a
 * button, while selected_ keeps the last focused level so the action buttons still know their
 * target after the focus leaves the rows. While dialog_ is open, Update hands every event to
 * dialogEvent and nothing else on the page reacts.
 */
#include "game/screens/level_page.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

#include "world/play/run_time.hpp"
#include "game/ui/window.hpp"
#include "world/base/error.hpp"
#include "world/level/own_levels.hpp"

namespace cloudhop {
namespace {

// The caption's left end and baseline on the canvas, above the first level row at y 232.
constexpr float CaptionX = 384;
constexpr float CaptionY = 208;
// The debug font is 8 pixels wide: a line of the panel holds this many.
constexpr size_t CaptionChars = 62;
// LabelChars bounds a level button's label and DialogChars a wrapped line of a dialog's message,
// both counted in bytes by size().
constexpr size_t LabelChars = 54;
constexpr size_t DialogChars = 52;
// Marks a point over no item; the lowest int can be neither a level index nor any Focus value,
// which run from -1 to -8.
constexpr int Nothing = std::numeric_limits<int>::min();

// Cut after a whole word (a name or path too long for that is cut where it
// must be), without the space or punctuation before the cut.
std::string Shorten(const std::string& text, size_t most) {
    if (text.size() <= most) return text;
    // Three places are kept for the ellipsis, so most must be at least 3 for this unsigned
    // subtraction. Example: most 20 and "The long winding road home" give room 17; the last space
    // at or before 17 is at 16, past room / 2, so the result is "The long winding..." of 19
    // letters.
    const size_t room = most - 3;
    const size_t space = text.rfind(' ', room);
    // A space in the first half would leave too short a stub, so then the cut falls at room,
    // mid-word.
    size_t end = space != std::string::npos && space >= room / 2 ? space : room;
    while (end > 0 && std::string_view(" ,;:-").find(text[end - 1]) != std::string_view::npos) --end;
    return text.substr(0, end) + "...";
}

// A check mark of 3-pixel squares, in the dark green of the title bars'
// era, at the right end of a level's button.
void DrawCheckMark(SDL_Renderer* r, const SDL_FRect& button) {
    // The mark sits 34 px in from the button's right edge, about the vertical middle.
    const float x = button.x + button.w - 34;
    const float y = button.y + button.h / 2 - 2;
    SDL_SetRenderDrawColor(r, 0, 128, 0, 255);
    // Each dot is 4 px wide but placed 3 px from the last, so neighbours overlap by a pixel and
    // the stroke has no gaps; this short stroke runs down and right over 9 px.
    for (int i = 0; i < 4; ++i) {
        const SDL_FRect dot{x + 3 * static_cast<float>(i), y + 3 * static_cast<float>(i), 4, 4};
        SDL_RenderFillRect(r, &dot);
    }
    // The long stroke starts in the short stroke's last column, 3 px higher, and climbs 3 px per
    // dot, 18 px in all, ending 3 px in from the button's right edge.
    for (int i = 0; i < 7; ++i) {
        const SDL_FRect dot{x + 9 + 3 * static_cast<float>(i), y + 9 - 3 * static_cast<float>(i) - 3, 4, 4};
        SDL_RenderFillRect(r, &dot);
    }
}

// Lines of at most `width` letters, broken at spaces where it can.
std::vector<std::string> Wrap(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        // Example with width 10 and "hello there world": the letter at 10 is not a space, so the
        // line goes back to the space at 5 and is "hello"; the next starts at 6 after that space
        // is skipped, giving "there" and then "world".
        size_t take = std::min(width, text.size() - at);
        if (at + take < text.size()) {
            // Searching from the position just after the line means a space there lets a
            // full-width line stand; with no space past at, a word longer than width is cut at
            // width.
            const size_t space = text.rfind(' ', at + take);
            if (space != std::string::npos && space > at) take = space - at;
        }
        lines.push_back(text.substr(at, take));
        at += take;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    return lines;
}

// Drops the last UTF-8 character.
void PopCharacter(std::string& text) {
    // Bytes of the form 10xxxxxx continue a character, so they are dropped until a lead or ASCII
    // byte has gone too; for the two bytes C3 A9 of é, A9 goes and then C3 ends the loop. Empty
    // text stays empty.
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

}  // namespace

void LevelPage::SetLevels(std::vector<Level> levels) {
    levels_ = std::move(levels);
    // Each group starts a page of its own.
    pageStarts_ = {0};
    // A page starts where an own level follows a game level, or where the current page already
    // holds PerPage levels. Example: seven game levels and then three own give starts {0, 5, 7},
    // three pages. An empty list keeps {0}, one page with no rows.
    for (int i = 1; i < static_cast<int>(levels_.size()); ++i) {
        const bool groupStarts = levels_[static_cast<size_t>(i)].own && !levels_[static_cast<size_t>(i - 1)].own;
        if (groupStarts || i - pageStarts_.back() == PerPage) pageStarts_.push_back(i);
    }
    // The old page and focus are kept where they still fit the new list.
    page_ = std::clamp(page_, 0, pages() - 1);
    // A focus past the end goes to the first level, or to New Level when no levels remain.
    if (focus_ >= static_cast<int>(levels_.size())) focus_ = levels_.empty() ? FocusNewLevel : 0;
    // A focused level must lie on the page shown, or the rows and the focus would disagree.
    if (focus_ >= 0 && pageOf(focus_) != page_) focus_ = first(page_);
    // selected_ stays a valid index whenever there are levels; with none it is 0, which
    // ownSelected and actions treat as no level.
    selected_ = std::clamp(selected_, 0, std::max(0, static_cast<int>(levels_.size()) - 1));
    if (focus_ >= 0) selected_ = focus_;
    const std::vector<int> shown = actions();
    // An action button vanishes when the selected level is no longer the player's own; a focus on
    // it then falls back to Export, or to New Level when the list is empty and no action shows.
    if (focus_ <= FocusExport && std::find(shown.begin(), shown.end(), focus_) == shown.end()) {
        focus_ = shown.empty() ? FocusNewLevel : FocusExport;
    }
}

int LevelPage::end(int page) const {
    // The last page runs to the end of the list.
    return page + 1 < pages() ? first(page + 1) : static_cast<int>(levels_.size());
}

int LevelPage::pageOf(int level) const {
    // upper_bound finds the first page starting after the level, so the page before it holds the
    // level; with starts {0, 5, 7}, level 6 gives 2 - 1 = 1. The level must be 0 or more.
    const auto after = std::upper_bound(pageStarts_.begin(), pageStarts_.end(), level);
    return static_cast<int>(after - pageStarts_.begin()) - 1;
}

void LevelPage::Focus(int level) {
    // Indexes outside the list are ignored, leaving page and focus as they were.
    if (level < 0 || level >= static_cast<int>(levels_.size())) return;
    setFocus(level);
    page_ = pageOf(level);
}

void LevelPage::setFocus(int item) {
    // A notice lasts only until the focus moves to another item.
    if (item != focus_) notice_.clear();
    focus_ = item;
    // Buttons leave selected_ alone, so the actions keep working on the last focused level.
    if (item >= 0) selected_ = item;
}

bool LevelPage::ownSelected() const {
    return selected_ >= 0 && selected_ < static_cast<int>(levels_.size()) && levels_[static_cast<size_t>(selected_)].own;
}

// Export for every level; the rest for the player's own.
std::vector<int> LevelPage::actions() const {
    // With no levels no action shows; a level that is not the player's own offers only Export.
    // This order is the order left and right move through the row.
    if (levels_.empty()) return {};
    if (!ownSelected()) return {FocusExport};
    return {FocusExport, FocusRename, FocusDuplicate, FocusDelete};
}

std::string LevelPage::label(int level) const {
    const Level& l = levels_[static_cast<size_t>(level)];
    // Levels are numbered from 1 on screen.
    std::string text = Sprintf("%d. %s", level + 1, l.title);
    const std::string broken = " (broken)";
    // A broken level shows no record even if it has one; the title is shortened so the label with
    // " (broken)" stays within LabelChars.
    if (!l.error.empty()) return Shorten(text, LabelChars - broken.size()) + broken;
    // bestTime is 0 for a level never won, so only won levels get the time and coins.
    if (l.bestTime > 0) {
        const std::string record = Sprintf("  %s  %d coins%s", FormatRunTime(l.bestTime), l.mostCoins,
                                           std::string(l.assisted ? " (assisted)" : ""));
        // The record is never cut; only the title gives way, so a 20-letter record leaves the
        // title 34 letters.
        return Shorten(text, LabelChars - record.size()) + record;
    }
    return Shorten(text, LabelChars);
}

std::string LevelPage::caption() const {
    // Precedence: a notice, then the focused level's reason it is broken, then the page heading.
    if (!notice_.empty()) return Shorten(notice_, CaptionChars);
    if (focus_ >= 0 && focus_ < static_cast<int>(levels_.size())) {
        const std::string& error = levels_[static_cast<size_t>(focus_)].error;
        if (!error.empty()) return Shorten(error, CaptionChars);
    }
    // The heading follows the group of the page's first level; since a page never holds both
    // groups when own levels come after the game's, it fits the whole page. An empty list reads
    // "Choose a level".
    const bool own = first(page_) < static_cast<int>(levels_.size()) && levels_[static_cast<size_t>(first(page_))].own;
    const std::string what = own ? "Your levels" : "Choose a level";
    // For instance "Your levels (page 3 of 3)" on the last of three pages.
    if (paged()) return Sprintf("%s (page %d of %d)", what, page_ + 1, pages());
    return what;
}

void LevelPage::Ask(std::string title, std::string message) {
    // Yes gives Confirmed, which carries nothing of what was asked, so the caller has to know
    // that.
    dialog_ = Dialog{Dialog::Kind::Question, std::move(title), std::move(message), {}, Choice::Confirmed};
}

void LevelPage::Tell(std::string title, std::string message) {
    // A message's OK closes it with Choice::None, as its onYes is None.
    dialog_ = Dialog{Dialog::Kind::Message, std::move(title), std::move(message), {}, Choice::None};
}

int LevelPage::itemAt(float x, float y) const {
    // Hit tests run over the shown page's rows first; the arrows and action buttons count only
    // while they are drawn, so a click where a hidden one would be finds nothing.
    for (int i = first(page_); i < end(page_); ++i) {
        if (Inside(LevelButton(i - first(page_)), x, y)) return i;
    }
    if (Inside(NewLevelButton, x, y)) return FocusNewLevel;
    if (paged() && Inside(PreviousButton, x, y)) return FocusPrevious;
    if (paged() && Inside(NextButton, x, y)) return FocusNext;
    if (Inside(BackButton, x, y)) return FocusBack;
    const std::pair<SDL_FRect, int> actionButtons[] = {
        {ExportButton, FocusExport}, {RenameButton, FocusRename}, {DuplicateButton, FocusDuplicate}, {DeleteButton, FocusDelete}};
    const auto shown = actions();
    for (const auto& [button, item] : actionButtons) {
        if (Inside(button, x, y) && std::find(shown.begin(), shown.end(), item) != shown.end()) return item;
    }
    return Nothing;
}

LevelPage::Choice LevelPage::activate(int item) {
    switch (item) {
        case FocusNewLevel: return Choice::NewLevel;
        case FocusBack: return Choice::Back;
        case FocusPrevious: turnPage(-1); return Choice::None;
        case FocusNext: turnPage(1); return Choice::None;
        // Export needs a level but not an own one.
        case FocusExport: return levels_.empty() ? Choice::None : Choice::Export;
        case FocusDuplicate: return ownSelected() ? Choice::Duplicate : Choice::None;
        case FocusRename:
            if (!ownSelected()) return Choice::None;
            // The field starts with the current title and Yes reports Choice::Rename; that choice
            // reaches the caller only when dialogEvent closes the dialog.
            dialog_ = Dialog{Dialog::Kind::Field, "Rename", "A new title for the level:",
                             levels_[static_cast<size_t>(selected_)].title, Choice::Rename};
            // Typed letters arrive as text input, which the window must
            // ask for.
            if (SDL_Window* window = SDL_GetKeyboardFocus()) SDL_StartTextInput(window);
            return Choice::None;
        case FocusDelete:
            if (!ownSelected()) return Choice::None;
            // Deleting asks first; Yes in this question gives Choice::Delete later through
            // dialogEvent.
            dialog_ = Dialog{Dialog::Kind::Question, "Delete",
                             Sprintf("Delete %q? It moves to the trash folder.", levels_[static_cast<size_t>(selected_)].title),
                             {}, Choice::Delete};
            return Choice::None;
        default: break;
    }
    // Any other negative item, Nothing included, chooses nothing.
    if (item < 0 || item >= static_cast<int>(levels_.size())) return Choice::None;
    // A broken level stays in the list with its reason in the caption.
    if (!levels_[static_cast<size_t>(item)].error.empty()) return Choice::None;
    // The caller reads chosen_ through chosen() after Choice::Level.
    chosen_ = item;
    return Choice::Level;
}

void LevelPage::turnPage(int delta) {
    // Turning past the first or last page does nothing.
    const int to = std::clamp(page_ + delta, 0, pages() - 1);
    if (to == page_) return;
    // The focused row on the old page, or -1 when a button is focused, which then keeps its focus.
    const int row = focus_ >= 0 ? focus_ - first(page_) : -1;
    page_ = to;
    if (row < 0) return;
    // The row carries over, clipped to the new page's last row: row 4 on page [0, 5) lands on
    // level 6 of page [5, 7).
    setFocus(std::min(first(page_) + row, end(page_) - 1));
}

// Up and down run through the page's levels, the bottom row and the
// actions; left and right turn pages on a level and move along a row.
void LevelPage::move(int delta) {
    const int firstRow = first(page_);
    const int last = end(page_) - 1;
    std::vector<int> bottom = {FocusNewLevel};
    if (paged()) {
        bottom.push_back(FocusPrevious);
        bottom.push_back(FocusNext);
    }
    bottom.push_back(FocusBack);
    const std::vector<int> row = actions();
    const bool inBottom = std::find(bottom.begin(), bottom.end(), focus_) != bottom.end();
    const bool inActions = std::find(row.begin(), row.end(), focus_) != row.end();
    // Update passes 1 or -1 for down and up, 2 or -2 for right and left.
    if (delta == 1 || delta == -1) {  // down, up
        if (focus_ >= 0) {
            const int to = focus_ + delta;
            // Down from the last row goes to New Level; up from the first row stays, since a to
            // below firstRow is skipped.
            if (to > last) setFocus(FocusNewLevel);
            else if (to >= firstRow) setFocus(to);
        } else if (inBottom && delta == 1 && !row.empty()) {
            // Down from the bottom row reaches the first action, Export; down from the actions, or
            // with no actions, does nothing.
            setFocus(row.front());
        } else if (inActions && delta == -1) {
            // Up from any action lands on New Level, not on the button above it.
            setFocus(FocusNewLevel);
        } else if (inBottom && delta == -1 && last >= firstRow) {
            // Up from the bottom row goes to the page's last level, if the page has any.
            setFocus(last);
        }
        return;
    }
    const int step = delta > 0 ? 1 : -1;  // right, left
    // Left and right walk the bottom row or the action row, stopping at either end; on a level, or
    // on an item in neither row, they turn the page instead.
    const std::vector<int>* along = inBottom ? &bottom : inActions ? &row : nullptr;
    if (along == nullptr) {
        turnPage(step);
        return;
    }
    // Example: paged bottom row {New Level, <, >, Back}; right from < gives index 2, the > button.
    const auto index = (std::find(along->begin(), along->end(), focus_) - along->begin()) + step;
    if (index >= 0 && index < static_cast<long>(along->size())) setFocus((*along)[static_cast<size_t>(index)]);
}

LevelPage::Choice LevelPage::dialogEvent(const SDL_Event& event) {
    // Closing stops text input when the dialog was the Rename field, so typing no longer arrives
    // as text.
    const auto close = [&](bool yes) {
        if (dialog_.kind == Dialog::Kind::Field) {
            if (SDL_Window* window = SDL_GetKeyboardFocus()) SDL_StopTextInput(window);
        }
        const Choice choice = yes ? dialog_.onYes : Choice::None;
        // The field's text stays readable for the choice.
        dialog_.kind = Dialog::Kind::None;
        return choice;
    };
    // A message has only OK, drawn at DialogNo's place; a question and the field have Yes or OK at
    // DialogYes and No or Cancel at DialogNo.
    const bool twoButtons = dialog_.kind != Dialog::Kind::Message;
    switch (event.type) {
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (event.button.button != SDL_BUTTON_LEFT) return Choice::None;
            // In a message, OK counts as yes, which still gives its onYes of None.
            if (Inside(twoButtons ? DialogYes : DialogNo, event.button.x, event.button.y)) return close(true);
            if (twoButtons && Inside(DialogNo, event.button.x, event.button.y)) return close(false);
            return Choice::None;
        case SDL_EVENT_TEXT_INPUT:
            if (dialog_.kind == Dialog::Kind::Field && event.text.text != nullptr) {
                const std::string typed = dialog_.field + event.text.text;
                // An input that would pass MaxTitleBytes is dropped whole, so the field never
                // holds a cut character.
                if (typed.size() <= MaxTitleBytes) dialog_.field = typed;
            }
            return Choice::None;
        case SDL_EVENT_KEY_DOWN:
            switch (event.key.scancode) {
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_KP_ENTER:
                    // Return keeps the field open while CheckTitle rejects the typed title.
                    if (dialog_.kind == Dialog::Kind::Field && !CheckTitle(dialog_.field)) return Choice::None;
                    return close(true);
                case SDL_SCANCODE_ESCAPE: return close(false);
                case SDL_SCANCODE_BACKSPACE:
                    // Backspace takes a whole UTF-8 character, not one byte.
                    if (dialog_.kind == Dialog::Kind::Field) PopCharacter(dialog_.field);
                    return Choice::None;
                default: return Choice::None;
            }
        case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
            // South confirms and east cancels in every kind of dialog.
            if (event.gbutton.button == SDL_GAMEPAD_BUTTON_SOUTH) return close(true);
            if (event.gbutton.button == SDL_GAMEPAD_BUTTON_EAST) return close(false);
            return Choice::None;
        default: return Choice::None;
    }
}

LevelPage::Choice LevelPage::Update(const SDL_Event& event) {
    // An open dialog takes every event, so the page beneath neither moves its focus nor reacts to
    // clicks.
    if (dialogOpen()) return dialogEvent(event);
    switch (event.type) {
        case SDL_EVENT_MOUSE_MOTION: {
            const int item = itemAt(event.motion.x, event.motion.y);
            // Hovering moves the focus but chooses nothing; moving over empty space keeps the
            // focus where it was.
            if (item != Nothing) setFocus(item);
            return Choice::None;
        }
        case SDL_EVENT_MOUSE_BUTTON_DOWN: {
            if (event.button.button != SDL_BUTTON_LEFT) return Choice::None;
            const int item = itemAt(event.button.x, event.button.y);
            if (item == Nothing) return Choice::None;
            // The focus follows the click so the keyboard carries on from it.
            setFocus(item);
            return activate(item);
        }
        case SDL_EVENT_KEY_DOWN:
            switch (event.key.scancode) {
                case SDL_SCANCODE_UP: move(-1); return Choice::None;
                case SDL_SCANCODE_DOWN: move(1); return Choice::None;
                // Two instead of one tells move to work along a row or turn the page, not go up or
                // down.
                case SDL_SCANCODE_LEFT: move(-2); return Choice::None;
                case SDL_SCANCODE_RIGHT: move(2); return Choice::None;
                case SDL_SCANCODE_PAGEUP: turnPage(-1); return Choice::None;
                case SDL_SCANCODE_PAGEDOWN: turnPage(1); return Choice::None;
                // F2 and Delete act on the selected level whatever is focused; activate refuses
                // when it is not the player's own.
                case SDL_SCANCODE_F2: return activate(FocusRename);
                case SDL_SCANCODE_DELETE: return activate(FocusDelete);
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_KP_ENTER:
                case SDL_SCANCODE_SPACE:
                    // Return, Space and south activate whatever is focused, a level or a button.
                    return activate(focus_);
                case SDL_SCANCODE_ESCAPE:
                case SDL_SCANCODE_BACKSPACE:
                    return Choice::Back;
                default:
                    return Choice::None;
            }
        case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
            switch (event.gbutton.button) {
                case SDL_GAMEPAD_BUTTON_DPAD_UP: move(-1); return Choice::None;
                case SDL_GAMEPAD_BUTTON_DPAD_DOWN: move(1); return Choice::None;
                case SDL_GAMEPAD_BUTTON_DPAD_LEFT: move(-2); return Choice::None;
                case SDL_GAMEPAD_BUTTON_DPAD_RIGHT: move(2); return Choice::None;
                case SDL_GAMEPAD_BUTTON_SOUTH: return activate(focus_);
                case SDL_GAMEPAD_BUTTON_EAST: return Choice::Back;
                default: return Choice::None;
            }
        default:
            return Choice::None;
    }
}

// One level's row: its picture at the left, the label, the won mark.
void LevelPage::renderRow(SDLRenderer& renderer, int level, const SDL_FRect& b) const {
    const Level& l = levels_[static_cast<size_t>(level)];
    // A row is marked when focused, and also while an action button is focused and this is the
    // level that action will act on.
    const bool marked = focus_ == level || (focus_ <= FocusExport && selected_ == level);
    SDL_Renderer* r = renderer.Renderer();
    // Without a rating the button draws the label itself.
    if (l.rating.empty()) {
        RenderWin98Button(renderer, label(level), marked, b.x, b.y, b.w, b.h);
    } else {
        // Two lines: the label a little above the middle, where the button
        // would put it, and the difficulty in grey under it.
        RenderWin98Button(renderer, "", marked, b.x, b.y, b.w, b.h);
        const std::string text = label(level);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        // The label sits 10 px above the button's middle and the rating 4 px below it, each moved
        // left from the middle by 3 px per letter.
        SDL_RenderDebugText(r, b.x + 0.5f * b.w - 3 * static_cast<float>(text.size()), b.y + 0.5f * b.h - 10,
                            text.c_str());
        SDL_SetRenderDrawColor(r, 96, 96, 96, 255);
        SDL_RenderDebugText(r, b.x + 0.5f * b.w - 3 * static_cast<float>(l.rating.size()), b.y + 0.5f * b.h + 4,
                            l.rating.c_str());
    }
    // The grey frame is drawn even without a picture, so every row keeps the same outline; the
    // picture goes first so the frame lies over its edge.
    const SDL_FRect frame{b.x + 4, b.y + 2, PictureWidth, PictureHeight};
    if (l.picture != nullptr) {
        (void)renderer.DrawSprite(l.picture, frame.x, frame.y);
    }
    SDL_SetRenderDrawColor(r, 128, 128, 128, 255);
    SDL_RenderRect(r, &frame);
    if (l.won) DrawCheckMark(r, b);
}

void LevelPage::renderDialog(SDLRenderer& renderer) const {
    const SDL_FRect& p = DialogPanel;
    RenderWin98Window(renderer, p.x, p.y, p.w, p.h);
    RenderWin98WindowTitle(renderer, dialog_.title, p.x + 3, p.y + 3, p.w - 6, 22);
    // Message lines start 40 px below the panel's top, 12 px apart, and stop before coming within
    // 10 px of the field's top, in every kind of dialog.
    float y = p.y + 40;
    for (const std::string& line : Wrap(dialog_.message, DialogChars)) {
        if (y > DialogField.y - 10) break;
        renderer.DrawDebugText(line, p.x + 24, y);
        y += 12;
    }
    if (dialog_.kind == Dialog::Kind::Field) {
        // A sunken white field, as the era's text boxes were.
        SDL_Renderer* r = renderer.Renderer();
        const SDL_FRect& f = DialogField;
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
        SDL_RenderFillRect(r, &f);
        SDL_SetRenderDrawColor(r, 128, 128, 128, 255);
        const SDL_FRect top{f.x, f.y, f.w, 1};
        const SDL_FRect left{f.x, f.y, 1, f.h};
        SDL_RenderFillRect(r, &top);
        SDL_RenderFillRect(r, &left);
        // With 392 px at 8 px a letter, 49 fit; two are kept back for the margin and the cursor,
        // so 47 show.
        const size_t fits = static_cast<size_t>(f.w / 8) - 2;
        const std::string& text = dialog_.field;
        // Longer text shows only its last part, so the end being typed and the cursor stay
        // visible.
        const std::string shown = text.size() > fits ? text.substr(text.size() - fits) : text;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderDebugText(r, f.x + 6, f.y + 8, (shown + "_").c_str());
    }
    if (dialog_.kind == Dialog::Kind::Message) {
        // The lone OK sits where No does, which is where dialogEvent looks for a message's click.
        RenderWin98Button(renderer, "OK", true, DialogNo.x, DialogNo.y, DialogNo.w, DialogNo.h);
        return;
    }
    const bool question = dialog_.kind == Dialog::Kind::Question;
    // The yes button is always drawn marked and the other never.
    RenderWin98Button(renderer, question ? "Yes" : "OK", true, DialogYes.x, DialogYes.y, DialogYes.w, DialogYes.h);
    RenderWin98Button(renderer, question ? "No" : "Cancel", false, DialogNo.x, DialogNo.y, DialogNo.w, DialogNo.h);
}

void LevelPage::Render(SDLRenderer& renderer) const {
    renderer.DrawDebugText(caption(), CaptionX, CaptionY);
    // Only the page shown gets rows, each at its position on that page.
    for (int i = first(page_); i < end(page_); ++i) renderRow(renderer, i, LevelButton(i - first(page_)));
    const auto button = [&](const SDL_FRect& r, std::string_view text, int item) {
        RenderWin98Button(renderer, text, focus_ == item, r.x, r.y, r.w, r.h);
    };
    button(NewLevelButton, "New Level", FocusNewLevel);
    if (paged()) {
        button(PreviousButton, "<", FocusPrevious);
        button(NextButton, ">", FocusNext);
        const std::string number = Sprintf("%d/%d", page_ + 1, pages());
        // The counter centres between the arrows: (636 + 716) / 2 = 676, and "2/3" at 8 px a
        // letter starts at 676 - 12 = 664.
        const float centre = (PreviousButton.x + PreviousButton.w + NextButton.x) / 2;
        renderer.DrawDebugText(number, centre - 4 * static_cast<float>(number.size()), NextButton.y + 16);
    }
    button(BackButton, "Back", FocusBack);
    // Action buttons show only when actions lists them, as itemAt also checks.
    const auto shown = actions();
    const auto action = [&](const SDL_FRect& r, std::string_view text, int item) {
        if (std::find(shown.begin(), shown.end(), item) != shown.end()) button(r, text, item);
    };
    action(ExportButton, "Export", FocusExport);
    action(RenameButton, "Rename", FocusRename);
    action(DuplicateButton, "Duplicate", FocusDuplicate);
    action(DeleteButton, "Delete", FocusDelete);
    // The dialog comes last so it covers the page.
    if (dialogOpen()) renderDialog(renderer);
}

}  // namespace cloudhop
