#pragma once

// Small hand-built worlds for gameplay tests: plain opaque art of known
// sizes, so that positions in the tests can be worked out by hand.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "world/level/settings.hpp"
#include "world/art/spritesheet.hpp"
#include "world/level/tile.hpp"

namespace cloudhop::testing_support {

// A sprite of the given size, opaque from row `firstSolidRow` down.
inline SpritePtr SolidSprite(const std::string& name, std::int64_t w, std::int64_t h,
                             std::int64_t firstSolidRow = 0) {
    RGBAImage image;
    image.Width = w;
    image.Height = h;
    image.Pixels.assign(static_cast<size_t>(w * h * 4), 0);
    for (std::int64_t y = firstSolidRow; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            auto* p = &image.Pixels[static_cast<size_t>((y * w + x) * 4)];
            p[0] = 200;
            p[1] = 120;
            p[2] = 40;
            p[3] = 255;
        }
    }
    return NewSpriteFromSubTexture(image, name, 0, 0, w, h);
}

// A 64x64 tile whose columns left of `firstSolidColumn` are clear: a ground
// edge that starts a few pixels into its cell.
inline SpritePtr SolidFromColumn(const std::string& name, std::int64_t firstSolidColumn) {
    RGBAImage image;
    image.Width = 64;
    image.Height = 64;
    image.Pixels.assign(static_cast<size_t>(64 * 64 * 4), 0);
    for (std::int64_t y = 0; y < 64; ++y) {
        for (std::int64_t x = firstSolidColumn; x < 64; ++x) image.Pixels[static_cast<size_t>((y * 64 + x) * 4 + 3)] = 255;
    }
    return NewSpriteFromSubTexture(image, name, 0, 0, 64, 64);
}

inline std::shared_ptr<Spritesheet> SheetOf(const std::vector<SpritePtr>& sprites) {
    auto sheet = std::make_shared<Spritesheet>();
    for (const SpritePtr& s : sprites) {
        sheet->Atlas.SubTextures.push_back({s->Name, 0, 0, s->Width, s->Height});
        sheet->Sprites[s->Name] = s;
    }
    return sheet;
}

// Tiles: "ground" solid, "step" with only its bottom 10 rows solid, "ledge"
// with its bottom 20 rows solid, "water", "ladder", "sign_exit" and
// "block_active"/"block" special blocks; "coin_gold", "gem_blue", "spikes"
// (its bottom 16 rows solid) and "flag_green" for the touch classes; and
// the counters' glyphs.
inline std::shared_ptr<Spritesheet> TinyTileSheet() {
    std::vector<SpritePtr> sprites = {
        SolidSprite("ground", 64, 64),     SolidSprite("step", 64, 64, 54),
        SolidSprite("ledge", 64, 64, 44),  SolidSprite("water", 64, 64),
        SolidSprite("ladder", 64, 64),     SolidSprite("sign_exit", 64, 64),
        SolidSprite("block_active", 64, 64), SolidSprite("block", 64, 64),
        SolidSprite("hud_player_yellow", 32, 32), SolidSprite("coin_gold", 64, 64),
        SolidSprite("gem_blue", 64, 64),   SolidSprite("spikes", 64, 64, 48),
        SolidSprite("flag_green", 64, 64), SolidSprite("hud_coin", 32, 32),
        SolidSprite("hud_player_green", 32, 32), SolidSprite("hud_character_multiply", 32, 32)};
    for (char d = '0'; d <= '9'; ++d) sprites.push_back(SolidSprite(std::string("hud_character_") + d, 32, 32));
    return SheetOf(sprites);
}

inline Settings TinySettings() {
    Settings s;
    s.SoundsEnabled = false;
    s.WaterTiles = {"water"};
    s.LadderTiles = {"ladder"};
    s.NoCollisionTiles = {"sign_exit"};
    s.SpecialBlockTiles = {"block"};
    return s;
}

// The player: 40x80, ducking shows only its lower 50 rows.
inline std::shared_ptr<Spritesheet> TinyCharacterSheet() {
    return SheetOf({SolidSprite("character_green_idle", 40, 80),
                    SolidSprite("character_green_walk_a", 40, 80),
                    SolidSprite("character_green_walk_b", 40, 80),
                    SolidSprite("character_green_duck", 40, 80, 30),
                    SolidSprite("character_green_climb_a", 40, 80),
                    SolidSprite("character_green_climb_b", 40, 80),
                    SolidSprite("character_green_jump", 40, 80)});
}

inline std::shared_ptr<Spritesheet> TinyEnemySheet() {
    return SheetOf({SolidSprite("frog_idle", 48, 40), SolidSprite("frog_jump", 48, 40),
                    SolidSprite("snail_idle", 48, 40), SolidSprite("snail_walk", 56, 40),
                    SolidSprite("bee_a", 40, 32), SolidSprite("bee_b", 40, 44),
                    SolidSprite("slime_idle", 44, 38), SolidSprite("slime_walk", 52, 30),
                    SolidSprite("fish_a", 50, 36), SolidSprite("fish_b", 50, 36)});
}

inline std::shared_ptr<Spritesheet> TinyBackgroundSheet() {
    return SheetOf({SolidSprite("background_clouds", 128, 64),
                    SolidSprite("background_solid_cloud", 64, 64)});
}

// A map from rows of text: '#' ground, 's' step, 'l' ledge, '~' water,
// 'H' ladder, 'E' exit, 'B' active block, 'o' coin, 'g' gem, '^' spikes,
// 'F' flag, '.' nothing, and whatever else `more` names. Row 0 is the top.
inline void Build(TileMap& map, const std::vector<std::string>& rows,
                  const std::map<char, std::string>& more = {}) {
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char* name = nullptr;
            switch (rows[y][x]) {
                case '#': name = "ground"; break;
                case 's': name = "step"; break;
                case 'l': name = "ledge"; break;
                case '~': name = "water"; break;
                case 'H': name = "ladder"; break;
                case 'E': name = "sign_exit"; break;
                case 'B': name = "block_active"; break;
                case 'o': name = "coin_gold"; break;
                case 'g': name = "gem_blue"; break;
                case '^': name = "spikes"; break;
                case 'F': name = "flag_green"; break;
                default: break;
            }
            if (const auto other = more.find(rows[y][x]); other != more.end()) name = other->second.c_str();
            if (name) map.Place(name, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), false);
        }
    }
}

}  // namespace cloudhop::testing_support
