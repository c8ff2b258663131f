#include "game/screens/mainmenu.hpp"

#include "world/base/commons.hpp"
#include "world/level/settings.hpp"
#include "game/platform/sound.hpp"
#include "game/ui/window.hpp"

namespace cloudhop {
namespace {

constexpr SDL_FRect Panel{360, 168, 560, 384};
constexpr SDL_FRect TitleBar{360, 168, 560, 28};
constexpr float CaptionX = Panel.x + 24;
constexpr float CaptionY = Panel.y + 40;
constexpr SDL_FRect CheckBox{Panel.x + 48, Panel.y + 84, 20, 20};
constexpr SDL_FRect CheckMark{CheckBox.x + 4, CheckBox.y + 4, CheckBox.w - 8, CheckBox.h - 8};
constexpr SDL_FRect BackButton{Panel.x + Panel.w - 140, Panel.y + Panel.h - 80, 100, 40};

// Right and bottom edges are outside.
bool Inside(const SDL_FRect& r, float x, float y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

}  // namespace

std::array<std::string_view, 3> MainMenu::buttonLabels() const {
    return {gameStarted_ ? "Resume" : "Start New", "Select Level", "Settings"};
}

MainMenu::MainLayout MainMenu::layout() const {
    MainLayout l{};
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        l.buttons[i] = SDL_FRect{400, 252 + 90 * static_cast<float>(i), 480, 72};
    }
    l.panel = Panel;
    return l;
}

MainMenu::SettingsLayout MainMenu::settingsLayout() const {
    return SettingsLayout{Panel, CheckBox, BackButton};
}

int MainMenu::findButtonIndex(float x, float y) const {
    const MainLayout l = layout();
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        if (Inside(l.buttons[i], x, y)) return static_cast<int>(i);
    }
    return -1;
}

int MainMenu::Update(const SDL_Event& event) {
    if (page_ == LevelsPage) {
        switch (levels_.Update(event)) {
            case LevelPage::Choice::Level:
                page_ = MainPage;
                gameStarted_ = true;
                return LevelChosen;
            case LevelPage::Choice::NewLevel:
                page_ = MainPage;
                gameStarted_ = true;
                return NewLevelChosen;
            case LevelPage::Choice::Back:
                page_ = MainPage;
                return NothingChosen;
            case LevelPage::Choice::Export: return ExportChosen;
            case LevelPage::Choice::Rename: return RenameChosen;
            case LevelPage::Choice::Duplicate: return DuplicateChosen;
            case LevelPage::Choice::Delete: return DeleteChosen;
            case LevelPage::Choice::Confirmed: return ConfirmedChosen;
            case LevelPage::Choice::None:
                return NothingChosen;
        }
    }
    if (event.type == SDL_EVENT_MOUSE_MOTION) {
        // Off the canvas (over the bars around it) the pointer is over nothing.
        const float x = OnCanvas(event.motion.x, event.motion.y) ? event.motion.x : -1;
        const float y = event.motion.y;
        if (page_ == 1) {
            backHovered_ = Inside(BackButton, x, y);
        } else {
            hovered_ = findButtonIndex(x, y);
        }
        return NothingChosen;
    }
    if (event.type != SDL_EVENT_MOUSE_BUTTON_DOWN || event.button.button != SDL_BUTTON_LEFT) {
        return NothingChosen;
    }
    const float x = event.button.x;
    const float y = event.button.y;
    if (!OnCanvas(x, y)) return NothingChosen;
    if (page_ == 1) {
        if (Inside(CheckBox, x, y)) {
            SetSoundsEnabled(!IsSoundsEnabled());
        } else if (Inside(BackButton, x, y)) {
            page_ = 0;
        }
        return NothingChosen;
    }
    switch (findButtonIndex(x, y)) {
        case 0:
            gameStarted_ = true;
            return StartChosen;
        case 1:
            page_ = LevelsPage;
            return SelectLevelChosen;
        case 2:
            page_ = 1;
            return NothingChosen;
        default:
            return NothingChosen;
    }
}

Result<> MainMenu::Render(SDLRenderer& renderer) const {
    RenderWin98Window(renderer, Panel.x, Panel.y, Panel.w, Panel.h);
    if (page_ == LevelsPage) {
        RenderWin98WindowTitle(renderer, "Select Level", TitleBar.x, TitleBar.y, TitleBar.w, TitleBar.h);
        levels_.Render(renderer);
        return {};
    }
    if (page_ == 1) {
        RenderWin98WindowTitle(renderer, "Settings", TitleBar.x, TitleBar.y, TitleBar.w, TitleBar.h);
        renderer.DrawDebugText("Audio settings", CaptionX, CaptionY);
        SDL_Renderer* r = renderer.Renderer();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderRect(r, &CheckBox);
        if (IsSoundsEnabled()) {
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderFillRect(r, &CheckMark);
        }
        renderer.DrawDebugText("Sound enabled", CheckBox.x + CheckBox.w + 12, CheckBox.y + 4);
        RenderWin98Button(renderer, "Back", backHovered_, BackButton.x, BackButton.y, BackButton.w,
                          BackButton.h);
        return {};
    }
    RenderWin98WindowTitle(renderer, "Main Menu", TitleBar.x, TitleBar.y, TitleBar.w, TitleBar.h);
    renderer.DrawDebugText("Choose an action to begin", CaptionX, CaptionY);
    const MainLayout l = layout();
    const auto labels = buttonLabels();
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        const SDL_FRect& b = l.buttons[i];
        RenderWin98Button(renderer, labels[i], static_cast<int>(i) == hovered_, b.x, b.y, b.w, b.h);
    }
    return {};
}

}  // namespace cloudhop
