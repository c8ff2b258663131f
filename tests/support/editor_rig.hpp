#pragma once

#include "support/sdl_events.hpp"

// An editor over hand-made sheets, so that tab names and counts are known
// exactly, with synthetic SDL events and the "editor: " lines captured.

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "world/base/commons.hpp"
#include "game/editor/editor.hpp"
#include "world/edit/level_document.hpp"
#include "world/level/entity.hpp"
#include "world/art/sprite.hpp"
#include "world/art/spritesheet.hpp"
#include "world/level/tile.hpp"

namespace cloudhop::testing_support {

struct RGB {
    std::uint8_t r, g, b;
};

// A 64x64 sprite in one opaque colour.
inline SpritePtr PlainSprite(const std::string& name, RGB c, std::int64_t w = 64, std::int64_t h = 64) {
    RGBAImage image;
    image.Width = w;
    image.Height = h;
    image.Pixels.resize(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < image.Pixels.size(); i += 4) {
        image.Pixels[i] = c.r;
        image.Pixels[i + 1] = c.g;
        image.Pixels[i + 2] = c.b;
        image.Pixels[i + 3] = 255;
    }
    return NewSpriteFromSubTexture(image, name, 0, 0, w, h);
}

// A distinct colour per picker index, far from the editor's own greys.
inline RGB IndexColour(size_t i) {
    return RGB{static_cast<std::uint8_t>(20 + (i * 37) % 200), static_cast<std::uint8_t>(250 - i % 50),
               static_cast<std::uint8_t>(3 + i % 7)};
}

// A sheet holding one plain sprite per name, in that order; names listed in
// `missing` are in the tab but not in the sheet.
inline SpritesheetPtr SheetFor(const std::vector<std::string>& names,
                               const std::vector<std::string>& missing = {}) {
    auto sheet = std::make_shared<Spritesheet>();
    for (size_t i = 0; i < names.size(); ++i) {
        if (std::find(missing.begin(), missing.end(), names[i]) != missing.end()) continue;
        SpritePtr s = PlainSprite(names[i], IndexColour(i));
        sheet->Atlas.SubTextures.push_back({s->Name, 0, 0, s->Width, s->Height});
        sheet->Sprites[s->Name] = s;
    }
    return sheet;
}

inline PickerTab Tab(const std::string& label, const std::vector<std::string>& names) {
    return PickerTab{label, SheetFor(names), names, 0};
}

// "item_0" ... for tabs whose length is what matters.
inline std::vector<std::string> NumberedNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("item_" + std::to_string(i));
    return names;
}

inline std::vector<PickerTab> ThreeTabs() {
    return {Tab("Tiles", {"grass", "dirt", "water", "box"}),
            Tab("Characters", {"hero_idle", "pal_idle"}),
            Tab("Enemies", {"frog_idle", "slime_idle", "bee_fly"})};
}

// Centre of the picker cell that shows `index` of a tab scrolled to `scroll`.
inline SDL_FPoint ItemCentre(std::int64_t index, std::int64_t scroll = 0) {
    const std::int64_t column = index % 8;
    const std::int64_t row = index / 8 - scroll;
    return SDL_FPoint{355.0f + 70.0f * static_cast<float>(column) + 32,
                      130.0f + 70.0f * static_cast<float>(row) + 32};
}

inline SDL_FPoint TabCentre(int tab) {
    return SDL_FPoint{336.0f + 592.0f / 3.0f * (static_cast<float>(tab) + 0.5f), 99};
}

class EditorRig {
public:
    explicit EditorRig(std::vector<PickerTab> tabs = ThreeTabs(), std::string tilePath = "unused-level.json",
                       std::string entityPath = "unused-entities.json", bool withEntities = true)
        : document(std::move(tilePath), withEntities ? std::move(entityPath) : std::string()),
          tiles(document.Tiles()),
          entities(document.Entities()),
          editor(document, PlainSprite("hud", {255, 0, 255}, 10, 6), std::move(tabs)) {
        editor.SetOutput([this](const std::string& line) { out += line; });
    }
    EditorRig(const EditorRig&) = delete;
    EditorRig& operator=(const EditorRig&) = delete;

    bool Send(const SDL_Event& e) { return editor.HandleEvent(e); }
    bool Key(SDL_Scancode key) { return Send(KeyDown(key)); }
    bool Click(Uint8 button, float x, float y) { return Send(ButtonDown(button, x, y)); }
    bool Click(Uint8 button, SDL_FPoint p) { return Click(button, p.x, p.y); }

    void OpenPicker() {
        if (!editor.pickerOpen()) Key(SDL_SCANCODE_I);
    }
    // Opens the picker on `tab` and clicks the item at `index` with `button`.
    void Pick(int tab, std::int64_t index, Uint8 button = SDL_BUTTON_LEFT) {
        OpenPicker();
        Click(SDL_BUTTON_LEFT, TabCentre(tab));
        Click(button, ItemCentre(index, editor.tabs()[static_cast<size_t>(tab)].scroll));
    }

    LevelDocument document;
    TileMap& tiles;
    EntityMap& entities;
    Editor editor;
    std::string out;
};

}  // namespace cloudhop::testing_support
