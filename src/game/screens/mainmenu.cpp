/*
 * Runs the menu panel with its main and settings pages, and hands the Levels and Controls pages to
 * levels_ and controls_. Update routes each event by page_: the two delegated pages get it first,
 * and on the others keys go through the focus ring and left clicks through the same controls list,
 * whose index is the focus ring's position. Every activation goes through choose, which changes
 * page_, the settings in options_ or the sound switch, and returns a Choice only for what the
 * caller must act on. showPage must set page_ before it reads controls, since the list depends on
 * the page.
 */
#include "game/screens/mainmenu.hpp"

#include <algorithm>
#include <iterator>

#include "world/base/commons.hpp"
#include "game/platform/preferences.hpp"
#include "world/level/settings.hpp"
#include "game/platform/sound.hpp"
#include "game/ui/window.hpp"

namespace cloudhop {
namespace {

// The panel and its title bar in canvas pixels; the settings page's sound box, its fill and the
// Back button are placed from the panel's corner.
constexpr SDL_FRect Panel{360, 168, 560, 384};
constexpr SDL_FRect TitleBar{360, 168, 560, 28};
constexpr float CaptionX = Panel.x + 24;
constexpr float CaptionY = Panel.y + 40;
constexpr SDL_FRect CheckBox{Panel.x + 48, Panel.y + 84, 20, 20};
constexpr SDL_FRect CheckMark{CheckBox.x + 4, CheckBox.y + 4, CheckBox.w - 8, CheckBox.h - 8};
constexpr SDL_FRect BackButton{Panel.x + Panel.w - 140, Panel.y + Panel.h - 80, 100, 40};
constexpr std::string_view SoundLabel = "Sound enabled";
// The label starts 12 px right of the box: 408 + 20 + 12 = 440.
constexpr float SoundLabelX = CheckBox.x + CheckBox.w + 12;
constexpr std::string_view TimerLabel = "Show the run timer";
constexpr std::string_view GhostLabel = "Show the ghost of the best run";

// A box with its label 12 px to the right; checked fills a square 4 px inside the outline.
void DrawCheckBox(SDLRenderer& renderer, const SDL_FRect& box, bool checked, std::string_view text) {
    SDL_Renderer* r = renderer.Renderer();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderRect(r, &box);
    if (checked) {
        const SDL_FRect mark{box.x + 4, box.y + 4, box.w - 8, box.h - 8};
        SDL_RenderFillRect(r, &mark);
    }
    renderer.DrawDebugText(text, box.x + box.w + 12, box.y + 4);
}

// Down and up land on the steps of 10 %, whatever the file held.
int StepDown(int volume) { return std::max(0, (volume + 9) / 10 * 10 - 10); }
// StepDown rounds up to a step then goes one lower, StepUp rounds down then goes one higher: 37
// goes down to 30 and up to 40, 40 goes to 30 and 50, and they stop at 0 and 100.
int StepUp(int volume) { return std::min(100, volume / 10 * 10 + 10); }

}  // namespace

std::array<std::string_view, 3> MainMenu::buttonLabels() const {
    // The first button reads Resume once a game has been started or a level chosen.
    return {gameStarted_ ? "Resume" : "Start New", "Select Level", "Settings"};
}

MainMenu::MainLayout MainMenu::layout() const {
    MainLayout l{};
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        // Three buttons, 480 by 72, 90 px apart from y 252.
        l.buttons[i] = SDL_FRect{400, 252 + 90 * static_cast<float>(i), 480, 72};
    }
    l.panel = Panel;
    return l;
}

MainMenu::SettingsLayout MainMenu::settingsLayout() const {
    return SettingsLayout{Panel, CheckBox, BackButton};
}

// -1 means the point is on no main button; the hover highlight uses it.
int MainMenu::findButtonIndex(float x, float y) const {
    const MainLayout l = layout();
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        if (Inside(l.buttons[i], x, y)) return static_cast<int>(i);
    }
    return -1;
}

std::vector<MainMenu::Control> MainMenu::controls() const {
    // The focus outline goes 4 px inside a button, clear of its bevel and
    // its highlight, and round the check box and its words.
    const auto inside = [](const SDL_FRect& r) { return SDL_FRect{r.x + 4, r.y + 4, r.w - 8, r.h - 8}; };
    // focus_ holds an index into this list, so the keyboard goes through the controls in this
    // order and reordering the list changes what each index chooses.
    switch (page_) {
        case Page::Main: {
            const MainLayout l = layout();
            return {{Action::Start, l.buttons[0], inside(l.buttons[0])},
                    {Action::SelectLevel, l.buttons[1], inside(l.buttons[1])},
                    {Action::Settings, l.buttons[2], inside(l.buttons[2])}};
        }
        case Page::Settings: {
            // The sound outline spans the box and its label: the label ends at 440 + 8 × 13 = 544,
            // so the outline runs from 404 to 548, 144 px wide.
            const float labelRight = SoundLabelX + 8 * static_cast<float>(SoundLabel.size());
            const SDL_FRect soundFocus{CheckBox.x - 4, CheckBox.y - 4, labelRight + 4 - (CheckBox.x - 4),
                                       CheckBox.h + 8};
            // The small volume buttons get an outline 3 px outside them instead of inside.
            const auto around = [](const SDL_FRect& r) { return SDL_FRect{r.x - 3, r.y - 3, r.w + 6, r.h + 6}; };
            // An outline 4 px outside the check box that runs on 4 px past the end of its label,
            // at 8 px a letter.
            const auto box = [](const SDL_FRect& b, size_t chars) {
                return SDL_FRect{b.x - 4, b.y - 4, b.w + 12 + 8 * static_cast<float>(chars) + 8, b.h + 8};
            };
            std::vector<Control> list = {{Action::Sound, CheckBox, soundFocus},
                                         {Action::MusicDown, VolumeDown(0), around(VolumeDown(0))},
                                         {Action::MusicUp, VolumeUp(0), around(VolumeUp(0))},
                                         {Action::EffectsDown, VolumeDown(1), around(VolumeDown(1))},
                                         {Action::EffectsUp, VolumeUp(1), around(VolumeUp(1))}};
            // The four speed buttons, left to right, match these actions in order.
            const Action speeds[] = {Action::Speed100, Action::Speed90, Action::Speed75, Action::Speed50};
            for (int i = 0; i < 4; ++i) list.push_back({speeds[i], SpeedButton(i), inside(SpeedButton(i))});
            list.push_back({Action::Timer, TimerBox, box(TimerBox, TimerLabel.size())});
            list.push_back({Action::Ghosts, GhostBox, box(GhostBox, GhostLabel.size())});
            list.push_back({Action::Controls, ControlsButton, inside(ControlsButton)});
            list.push_back({Action::Back, BackButton, inside(BackButton)});
            return list;
        }
        // The level and controls pages take their own input, so they offer no controls here.
        case Page::Levels:
        case Page::Controls:
            return {};
    }
    return {};
}

// Reopening starts on the main page with its first button focused.
void MainMenu::Reopen() {
    page_ = Page::Main;
    focus_.Focus(0);
}

void MainMenu::showPage(Page page, Action focused) {
    page_ = page;
    const auto list = controls();
    // If the action is not on the new page, the focus index is left as it was.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].action == focused) focus_.Focus(static_cast<int>(i));
    }
}

MainMenu::Choice MainMenu::choose(Action action) {
    switch (action) {
        case Action::Start:
            // From now on the first button reads Resume.
            gameStarted_ = true;
            return Choice::Start;
        case Action::SelectLevel:
            // focus_ is left alone; the level page keeps its own focus.
            page_ = Page::Levels;
            return Choice::SelectLevel;
        case Action::Settings:
            showPage(Page::Settings, Action::Sound);
            return Choice::Nothing;
        case Action::Sound:
            // The sound switch is the global one, not part of options_.
            SetSoundsEnabled(!IsSoundsEnabled());
            return Choice::Nothing;
        case Action::Back:
            // Back where the settings were opened from.
            showPage(Page::Main, Action::Settings);
            return Choice::Nothing;
        case Action::MusicDown: options_.musicVolume = StepDown(options_.musicVolume); return Choice::Nothing;
        case Action::MusicUp: options_.musicVolume = StepUp(options_.musicVolume); return Choice::Nothing;
        case Action::EffectsDown: options_.effectsVolume = StepDown(options_.effectsVolume); return Choice::Nothing;
        case Action::EffectsUp: options_.effectsVolume = StepUp(options_.effectsVolume); return Choice::Nothing;
        case Action::Speed100:
        case Action::Speed90:
        case Action::Speed75:
        case Action::Speed50:
            // The speed actions must stay consecutive in Action, in the same order as GameSpeeds:
            // Speed75 is two past Speed100 and picks GameSpeeds[2].
            options_.gameSpeed = GameSpeeds[static_cast<int>(action) - static_cast<int>(Action::Speed100)];
            return Choice::Nothing;
        case Action::Timer: options_.showTimer = !options_.showTimer; return Choice::Nothing;
        case Action::Ghosts: options_.showGhosts = !options_.showGhosts; return Choice::Nothing;
        case Action::Controls:
            // The controls page is opened before it takes the events.
            controls_.Open();
            page_ = Page::Controls;
            return Choice::Nothing;
    }
    return Choice::Nothing;
}

bool MainMenu::volumeClick(float x, float y) {
    int* volumes[] = {&options_.musicVolume, &options_.effectsVolume};
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 10; ++i) {
            if (!Inside(VolumeSegment(row, i), x, y)) continue;
            *volumes[row] = (i + 1) * 10;
            // true tells Update the click was used.
            return true;
        }
    }
    return false;
}

MainMenu::Choice MainMenu::key(const SDL_KeyboardEvent& key) {
    const auto list = controls();
    switch (focus_.Handle(key, static_cast<int>(list.size()))) {
        case FocusRing::Key::Choose:
            // The focus index is read after Handle, as an index into this same list.
            return choose(list[static_cast<size_t>(focus_.focus())].action);
        case FocusRing::Key::Back:
            // Escape on settings acts as its Back button.
            if (page_ == Page::Settings) return choose(Action::Back);
            // On the main page Escape goes back to the game left, if any.
            if (gameStarted_) return choose(Action::Start);
            return Choice::Nothing;
        case FocusRing::Key::Moved:
        case FocusRing::Key::None:
            return Choice::Nothing;
    }
    return Choice::Nothing;
}

MainMenu::Choice MainMenu::Update(const SDL_Event& event) {
    // The level page's choices pass on as the menu's own; Level and New Level leave the menu on
    // its main page for the next time it shows, with the first button reading Resume.
    if (page_ == Page::Levels) {
        switch (levels_.Update(event)) {
            case LevelPage::Choice::Level:
                page_ = Page::Main;
                gameStarted_ = true;
                return Choice::Level;
            case LevelPage::Choice::NewLevel:
                page_ = Page::Main;
                gameStarted_ = true;
                return Choice::NewLevel;
            case LevelPage::Choice::Back:
                // Back from the levels returns the focus to Select Level, the button that opened
                // them.
                showPage(Page::Main, Action::SelectLevel);
                return Choice::Nothing;
            case LevelPage::Choice::Export: return Choice::Export;
            case LevelPage::Choice::Rename: return Choice::Rename;
            case LevelPage::Choice::Duplicate: return Choice::Duplicate;
            case LevelPage::Choice::Delete: return Choice::Delete;
            case LevelPage::Choice::Confirmed: return Choice::Confirmed;
            case LevelPage::Choice::None:
                return Choice::Nothing;
        }
    }
    if (page_ == Page::Controls) {
        // Back where the Controls page was opened from.
        if (controls_.Update(event, keys_) == ControlsPage::Choice::Back) showPage(Page::Settings, Action::Controls);
        return Choice::Nothing;
    }
    // Keys on the main and settings pages go to the focus ring.
    if (event.type == SDL_EVENT_KEY_DOWN) return key(event.key);
    if (event.type == SDL_EVENT_MOUSE_MOTION) {
        // Off the canvas (over the bars around it) the pointer is over nothing.
        const float x = OnCanvas(event.motion.x, event.motion.y) ? event.motion.x : -1;
        const float y = event.motion.y;
        // On settings only Back shows a hover; on the main page hovered_ is the button under the
        // pointer or -1.
        if (page_ == Page::Settings) {
            backHovered_ = Inside(BackButton, x, y);
        } else {
            hovered_ = findButtonIndex(x, y);
        }
        return Choice::Nothing;
    }
    if (event.type != SDL_EVENT_MOUSE_BUTTON_DOWN || event.button.button != SDL_BUTTON_LEFT) {
        return Choice::Nothing;
    }
    const float x = event.button.x;
    const float y = event.button.y;
    // Clicks off the canvas do nothing.
    if (!OnCanvas(x, y)) return Choice::Nothing;
    // The volume segments are tried first; they are not in the controls list.
    if (page_ == Page::Settings && volumeClick(x, y)) return Choice::Nothing;
    const auto list = controls();
    for (size_t i = 0; i < list.size(); ++i) {
        if (!Inside(list[i].area, x, y)) continue;
        // The keyboard goes on from the control last clicked.
        focus_.Focus(static_cast<int>(i));
        return choose(list[i].action);
    }
    return Choice::Nothing;
}

void MainMenu::renderFocus(SDLRenderer& renderer) const {
    // The outline shows only when focus_ says it should.
    if (!focus_.shown()) return;
    const auto list = controls();
    const int at = focus_.focus();
    // The index is checked against the list, which is empty on the level and controls pages.
    if (at >= 0 && at < static_cast<int>(list.size())) RenderWin98Focus(renderer, list[static_cast<size_t>(at)].focus);
}

void MainMenu::renderSettings(SDLRenderer& renderer) const {
    SDL_Renderer* r = renderer.Renderer();
    const int volumes[] = {options_.musicVolume, options_.effectsVolume};
    const char* names[] = {"Music", "Effects"};
    for (int row = 0; row < 2; ++row) {
        const SDL_FRect down = VolumeDown(row);
        renderer.DrawDebugText(names[row], CheckBox.x, down.y + 6);
        RenderWin98Button(renderer, "-", false, down.x, down.y, down.w, down.h);
        for (int i = 0; i < 10; ++i) {
            const SDL_FRect seg = VolumeSegment(row, i);
            // Filled up to the volume, navy as the title bars.
            if ((i + 1) * 10 <= volumes[row]) {
                SDL_SetRenderDrawColor(r, 0, 0, 128, 255);
                SDL_RenderFillRect(r, &seg);
            }
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderRect(r, &seg);
        }
        const SDL_FRect up = VolumeUp(row);
        RenderWin98Button(renderer, "+", false, up.x, up.y, up.w, up.h);
        renderer.DrawDebugText(Sprintf("%d%%", volumes[row]), up.x + up.w + 12, up.y + 6);
    }
    renderer.DrawDebugText("Game speed", CheckBox.x, SpeedButton(0).y + 8);
    for (size_t i = 0; i < std::size(GameSpeeds); ++i) {
        const SDL_FRect b = SpeedButton(static_cast<int>(i));
        // The speed matching the setting is drawn marked.
        RenderWin98Button(renderer, Sprintf("%d%%", GameSpeeds[i]), GameSpeeds[i] == options_.gameSpeed, b.x, b.y,
                          b.w, b.h);
    }
    // Any speed but 100 gets the "(assisted)" note beside the buttons.
    if (options_.gameSpeed != 100) {
        renderer.DrawDebugText("(assisted)", SpeedButton(3).x + SpeedButton(3).w + 8, SpeedButton(0).y + 8);
    }
    DrawCheckBox(renderer, TimerBox, options_.showTimer, TimerLabel);
    DrawCheckBox(renderer, GhostBox, options_.showGhosts, GhostLabel);
    RenderWin98Button(renderer, "Controls", false, ControlsButton.x, ControlsButton.y, ControlsButton.w,
                      ControlsButton.h);
}

Result<> MainMenu::Render(SDLRenderer& renderer) const {
    RenderWin98Window(renderer, Panel.x, Panel.y, Panel.w, Panel.h);
    // Each page draws its own title in the same panel; the level and controls pages draw their
    // content themselves.
    if (page_ == Page::Levels) {
        RenderWin98WindowTitle(renderer, "Select Level", TitleBar.x, TitleBar.y, TitleBar.w, TitleBar.h);
        levels_.Render(renderer);
        return {};
    }
    if (page_ == Page::Settings) {
        RenderWin98WindowTitle(renderer, "Settings", TitleBar.x, TitleBar.y, TitleBar.w, TitleBar.h);
        renderer.DrawDebugText("Audio settings", CaptionX, CaptionY);
        SDL_Renderer* r = renderer.Renderer();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderRect(r, &CheckBox);
        // The sound box is drawn from the global switch; the other settings come from options_ in
        // renderSettings.
        if (IsSoundsEnabled()) {
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderFillRect(r, &CheckMark);
        }
        renderer.DrawDebugText(SoundLabel, SoundLabelX, CheckBox.y + 4);
        renderSettings(renderer);
        RenderWin98Button(renderer, "Back", backHovered_, BackButton.x, BackButton.y, BackButton.w,
                          BackButton.h);
        // The focus outline goes last so it lies over the buttons.
        renderFocus(renderer);
        return {};
    }
    if (page_ == Page::Controls) {
        RenderWin98WindowTitle(renderer, "Controls", TitleBar.x, TitleBar.y, TitleBar.w, TitleBar.h);
        controls_.Render(renderer, keys_);
        return {};
    }
    RenderWin98WindowTitle(renderer, "Main Menu", TitleBar.x, TitleBar.y, TitleBar.w, TitleBar.h);
    renderer.DrawDebugText("Choose an action to begin", CaptionX, CaptionY);
    const MainLayout l = layout();
    const auto labels = buttonLabels();
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        const SDL_FRect& b = l.buttons[i];
        // Main buttons are marked by the mouse hover; the keyboard focus has its own outline from
        // renderFocus.
        RenderWin98Button(renderer, labels[i], static_cast<int>(i) == hovered_, b.x, b.y, b.w, b.h);
    }
    renderFocus(renderer);
    return {};
}

}  // namespace cloudhop
