/*
 * Draws every game tile procedurally as a 64x64 image and returns them as named TileDefs with a
 * collision class. Terrain crosses five material families with a table of edge and slope layouts.
 * In terrain, each pixel becomes outline, top cap or body texture according to its distance from
 * the open edges. Liquids, ladders, blocks, bridges, platforms and spikes follow, then passable
 * decorations, pickups, flags and HUD icons. All randomness comes from fixed seeds through Rng and
 * hash2, so every run yields the same pixels. Ladders and platforms are drawn as one larger image
 * and then cropped, so neighbouring tiles line up.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>

#include "draw.hpp"
#include "font.hpp"
#include "generate.hpp"
#include "rng.hpp"

namespace cloudhop::assetgen {

namespace {

// Side length of every tile in pixels. wrap() and the pebble ranges in families() use a literal 64
// that must stay equal to this.
constexpr int kTile = 64;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kEdge = 3;  // outline width of terrain

enum class CapStyle { Grass, Dirt, Stone, Sand, Snow };
enum class BodyStyle { Pebbles, Cobbles, Dunes };

// One ellipse of the pebble texture: centre (x, y) in tile pixels, with radii rx and ry.
struct Pebble {
    float x, y, rx, ry;
};

// Palette and style of one terrain material. outline rims the open edges. The cap colours shade
// the top layer from light to dark, and the body colours shade the fill beneath it. seed drives
// both pebble placement and the hash2 specks.
struct Family {
    std::string name;
    Rgba outline;
    Rgba cap_hi, cap, cap_lo;
    Rgba body_hi, body, body_lo, body_deep;
    CapStyle cap_style;
    BodyStyle body_style;
    std::uint32_t seed;
    std::vector<Pebble> pebbles;
};

std::vector<Family> families() {
    std::vector<Family> fs = {
        {"grass", hex(0x3b2a35), hex(0xb4ec6a), hex(0x74c84a), hex(0x4a9a3e), hex(0xd8a46c), hex(0xbc8450),
         hex(0x9a6840), hex(0x7c5034), CapStyle::Grass, BodyStyle::Pebbles, 11, {}},
        {"dirt", hex(0x3b2a35), hex(0xe6b884), hex(0xcc9460), hex(0xa87448), hex(0xc48e5c), hex(0xa87448),
         hex(0x8a5c3a), hex(0x6c442c), CapStyle::Dirt, BodyStyle::Pebbles, 23, {}},
        {"stone", hex(0x2e3040), hex(0xe4e8f0), hex(0xbcc2d0), hex(0x949aae), hex(0xaab0c2), hex(0x8a90a6),
         hex(0x6c7088), hex(0x545870), CapStyle::Stone, BodyStyle::Cobbles, 37, {}},
        {"sand", hex(0x5c3c2c), hex(0xfff2c4), hex(0xf6dc96), hex(0xdcb870), hex(0xf0d08c), hex(0xe0b874),
         hex(0xc89c5c), hex(0xb08448), CapStyle::Sand, BodyStyle::Dunes, 41, {}},
        {"snow", hex(0x2c2e54), hex(0xffffff), hex(0xeef4fc), hex(0xbcd4f0), hex(0xa8acd8), hex(0x8c90c4),
         hex(0x7074aa), hex(0x5a5c90), CapStyle::Snow, BodyStyle::Pebbles, 53, {}},
    };
    // Each family draws nine pebbles from its own seed. Centres can be anywhere in the tile, with
    // radii of 2.5-5.5 px across and 1.8-3.2 px down. Because seeds are per family, editing one
    // family never moves another family's pebbles.
    for (auto& f : fs) {
        Rng rng(f.seed);
        for (int i = 0; i < 9; ++i)
            f.pebbles.push_back({rng.range(0, 64), rng.range(0, 64), rng.range(2.5f, 5.5f), rng.range(1.8f, 3.2f)});
    }
    return fs;
}

// Signed wrap of a distance into [-32, 32), so patterns repeat every tile.
float wrap(float d) {
    // fmod keeps the sign of its first argument, so negative results need the second step.
    // Example: d=-40 gives fmod(-8, 64) = -8, then 56, then 24. d=40 gives fmod(72, 64) = 8, then
    // -24.
    d = std::fmod(d + 32.0f, 64.0f);
    if (d < 0) d += 64.0f;
    return d - 32.0f;
}

// Semicircle profile that repeats every period. u runs from -1 to 1 across each period, so the
// result is 0 at both ends and 1 in the middle. Example: x=4 with period 16 gives u=-0.5 and a
// result of about 0.87. A negative x pushes u below -1 and gives 0.
float bump(float x, float period) {
    const float u = std::fmod(x, period) / period * 2.0f - 1.0f;
    return std::sqrt(std::max(0.0f, 1.0f - u * u));
}

// Thickness of the top layer below the surface line at column x.
float cap_depth(const Family& f, float x) {
    switch (f.cap_style) {
    case CapStyle::Grass: return 12.0f + 5.0f * bump(x, 16.0f);
    case CapStyle::Dirt: return 8.0f + 3.0f * bump(x + 8.0f, 32.0f);
    case CapStyle::Stone: return 11.0f;
    case CapStyle::Sand: return 9.0f + 2.5f * std::sin(2.0f * kPi * x / 32.0f);
    // The tile splits into eight 8-px columns. Each column gets a hashed drip length of 0 to 8 px,
    // shaped by bump, so the edge repeats every 64 px.
    case CapStyle::Snow: {
        const int k = static_cast<int>(std::floor(x / 8.0f)) & 7;
        const float drip = static_cast<float>(hash2(k, 0, f.seed) % 9);
        return 11.0f + drip * bump(x, 8.0f);
    }
    }
    // Fallback after the switch so that every path returns a value.
    return 10.0f;
}

// Colour of an interior pixel at tile coordinates (x, y). Pebbles, cobbles and dune bands all
// repeat every 64 px, so neighbouring tiles meet without seams.
Rgba body_texture(const Family& f, int x, int y) {
    const float xc = static_cast<float>(x) + 0.5f, yc = static_cast<float>(y) + 0.5f;
    switch (f.body_style) {
    case BodyStyle::Pebbles:
        // The first pebble that contains the pixel decides its colour. The ellipse is tested again
        // with its centre moved 1.2 px toward the top-left. Pixels outside that moved copy form a
        // crescent that gets body_hi; the rest of the pebble gets body_lo.
        for (const auto& p : f.pebbles) {
            const float dx = wrap(xc - p.x) / p.rx, dy = wrap(yc - p.y) / p.ry;
            const float d = dx * dx + dy * dy;
            if (d <= 1.0f) {
                const float hx = wrap(xc - p.x + 1.2f) / p.rx, hy = wrap(yc - p.y + 1.2f) / p.ry;
                return hx * hx + hy * hy > 1.0f ? f.body_hi : f.body_lo;
            }
        }
        // Outside pebbles, a pixel becomes a dark speck when its hash is a multiple of 61.
        return hash2(x, y, f.seed) % 61 == 0 ? f.body_lo : f.body;
    // Bricks are 32x16, and every odd row is shifted by 16. The first two rows and columns of each
    // brick, plus its corner squares, are deep joints. Next come a light band under the top and
    // dark bands at the right and bottom. Example: (20, 20) is row 1 with lx = 36 % 32 = 4 and ly
    // = 4, which lands in none of the bands, so it is plain body unless the hash speck falls
    // there.
    case BodyStyle::Cobbles: {
        const int row = y / 16;
        const int lx = (x + (row % 2) * 16) % 32, ly = y % 16;
        const bool corner = (lx < 3 || lx > 29) && (ly < 3 || ly > 13);
        if (lx < 2 || ly < 2 || corner) return f.body_deep;
        if (ly < 4) return f.body_hi;
        if (ly > 13 || lx > 29) return f.body_lo;
        return hash2(x, y, f.seed) % 47 == 0 ? f.body_lo : f.body;
    }
    case BodyStyle::Dunes: {
        // Two sines with 64 and 32 px periods bend horizontal bands that repeat every 16 px. wave
        // never goes below -5, so adding 64 keeps fmod's argument positive.
        const float wave = 3.0f * std::sin(2.0f * kPi * (xc / 64.0f)) + 2.0f * std::sin(2.0f * kPi * (2.0f * xc / 64.0f));
        const float band = std::fmod(yc + wave + 64.0f, 16.0f);
        if (band < 1.5f) return f.body_lo;
        if (band < 3.0f) return f.body_hi;
        return hash2(x, y, f.seed) % 37 == 0 ? f.body_lo : f.body;
    }
    }
    return f.body;
}

// Which edges of the tile are open and get an outline: top, left, right and bottom.
struct Sides {
    bool t, l, r, b;
};

// The top surface runs from y = a at the left edge to y = b at the right edge.
struct Surface {
    float a = 0, b = 0;
    // Lower edge used when Sides.b is set. Half pieces use 36, everything else 64.
    float bottom = 64;
};

// For each pixel centre, computes d, the distance to the nearest open edge. Below a sloped top
// this is the perpendicular distance. To the sides and bottom it is the straight distance. Flat
// tiles also get 10 px rounded corners. Pixels above the surface, or at or below the bottom, stay
// transparent. d < 3 is outline, the band just under the top is cap, and everything else is body
// texture.
Image terrain(const Family& f, Sides s, Surface surf) {
    Image img(kTile, kTile);
    const float slope = (surf.b - surf.a) / kTile;
    // cosv turns vertical depth under a sloped line into perpendicular distance, so ramp outlines
    // keep the same width. Example: a ramp rising 32 px over 64 has |slope| 0.5 and cosv of about
    // 0.894, so a pixel 10 px below the line is about 8.9 px from it.
    const float cosv = 1.0f / std::sqrt(1.0f + slope * slope);
    const bool flat = slope == 0.0f;
    constexpr float kRound = 10.0f;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const float xc = static_cast<float>(x) + 0.5f, yc = static_cast<float>(y) + 0.5f;
            const float sy = surf.a + slope * xc;
            const float below = yc - sy;
            // Starts at the float maximum, so a tile with no open sides, such as center, is all
            // body texture.
            float d = std::numeric_limits<float>::max();
            if (s.t) {
                if (below < 0) continue;
                d = below * cosv;
            }
            if (s.b && yc >= surf.bottom) continue;
            if (s.l) d = std::min(d, xc);
            if (s.r) d = std::min(d, kTile - xc);
            if (s.b) d = std::min(d, surf.bottom - yc);
            // Inside a 10x10 corner square, distance is measured to a quarter circle of radius 10.
            // Pixels beyond the arc go negative and are dropped. Example: ux = uy = 1.5 gives 10 -
            // hypot(8.5, 8.5), about -2.0, so the corner pixel stays empty.
            auto corner = [&](bool on, float ux, float uy) {
                if (!on || ux >= kRound || uy >= kRound) return;
                d = std::min(d, kRound - std::hypot(kRound - ux, kRound - uy));
            };
            // below is a vertical distance, and it only matches the perpendicular distance when
            // the top is level, so corners are rounded only then.
            if (flat) {
                corner(s.t && s.l, xc, below);
                corner(s.t && s.r, kTile - xc, below);
                corner(s.b && s.l, xc, surf.bottom - yc);
                corner(s.b && s.r, kTile - xc, surf.bottom - yc);
            }
            if (d < 0) continue;
            Rgba c;
            const float depth = cap_depth(f, xc);
            if (d < kEdge) {
                c = f.outline;
            } else if (s.t && below < kEdge + depth) {
                // The cap band starts right under the outline and is depth px thick. Its first 2.5
                // px are lit, its last 3 px are dark, and the rest is the plain cap colour.
                const float in = below - kEdge;
                if (in < 2.5f) c = f.cap_hi;
                else if (in > depth - 3.0f) c = f.cap_lo;
                else c = f.cap;
                // Grass gets short dark dashes in columns picked by hash2 with seed 7. They cover
                // 3 of every 5 px of depth and stay 4 px clear of both cap edges.
                if (f.cap_style == CapStyle::Grass && in > 4 && in < depth - 4 && hash2(x, 0, 7) % 7 == 0 &&
                    static_cast<int>(in) % 5 < 3)
                    c = f.cap_lo;
                // Stone marks column 17 of every 32 with a dark seam, below the first 2 px of cap.
                if (f.cap_style == CapStyle::Stone && (x % 32 == 17) && in > 2) c = f.cap_lo;
                // Within 3 px of a side or bottom outline the cap darkens, giving a shadow inside
                // the rim.
                if (d < kEdge + 3) c = f.cap_lo;
            } else {
                // Below the cap, a 3 px deep band forms the line between cap and body. Elsewhere
                // the body texture blends 60% toward body_deep within 3 px of an outline.
                c = body_texture(f, x, y);
                if (s.t && below < kEdge + depth + 3) c = f.body_deep;
                else if (d < kEdge + 3) c = mix(c, f.body_deep, 0.6f);
            }
            img.set(x, y, c);
        }
    return img;
}

// One row of the terrain table: name suffix, open sides and top surface. A default Surface is a
// flat top at y=0 with the bottom at 64.
struct TerrainPiece {
    const char* suffix;
    Sides sides;
    Surface surf;
};

// Built on the first call and shared after that. make_tiles draws every piece for each of the five
// families, so one new row adds five tiles.
const std::vector<TerrainPiece>& terrain_pieces() {
    // Half pieces end at y=36. Each long ramp spans two cells. Going up, the surface runs from 64
    // to 32 and then from 32 to 0, so the slope climbs 64 px over two tiles. The down pieces
    // mirror this.
    static const std::vector<TerrainPiece> pieces = {
        {"top_left", {true, true, false, false}, {}},
        {"top", {true, false, false, false}, {}},
        {"top_right", {true, false, true, false}, {}},
        {"block", {true, true, true, true}, {}},
        {"block_left", {true, true, false, true}, {}},
        {"block_mid", {true, false, false, true}, {}},
        {"block_right", {true, false, true, true}, {}},
        {"column_top", {true, true, true, false}, {}},
        {"left", {false, true, false, false}, {}},
        {"center", {false, false, false, false}, {}},
        {"right", {false, false, true, false}, {}},
        {"half", {true, true, true, true}, {0, 0, 36}},
        {"half_left", {true, true, false, true}, {0, 0, 36}},
        {"half_mid", {true, false, false, true}, {0, 0, 36}},
        {"half_right", {true, false, true, true}, {0, 0, 36}},
        {"column", {false, true, true, false}, {}},
        {"bottom_left", {false, true, false, true}, {}},
        {"bottom", {false, false, false, true}, {}},
        {"bottom_right", {false, false, true, true}, {}},
        {"column_bottom", {false, true, true, true}, {}},
        {"ramp_long_up_a", {true, false, false, false}, {64, 32, 64}},
        {"ramp_long_up_b", {true, false, false, false}, {32, 0, 64}},
        {"ramp_long_down_a", {true, false, false, false}, {0, 32, 64}},
        {"ramp_long_down_b", {true, false, false, false}, {32, 64, 64}},
        // Under the low end of a ramp the top layer spills into the next cell down.
        {"ramp_long_up_base", {true, false, false, false}, {0, -32, 64}},
        {"ramp_long_down_base", {true, false, false, false}, {-32, 0, 64}},
    };
    return pieces;
}

// ---------------------------------------------------------------- liquids

struct Liquid {
    // foam and light colour the two bands under a top surface, body is the fill, and streak and
    // deep colour the highlight marks.
    const char* name;
    Rgba foam, light, body, streak, deep;
    std::uint32_t seed;
};

// The top variant leaves a wavy surface 10 ± 2.5 px down and transparent above it, with 3 px of
// foam and 3 px of light below. The plain variant is filled to the top. Both get seven streaks at
// seeded spots. Each streak is a 1 px line with a second line under it that is 2 px shorter at
// each end, and streaks wrap across the tile's side edges.
Image liquid(const Liquid& q, bool top) {
    Image img(kTile, kTile);
    // Top and plain tiles use neighbouring seeds so their streaks differ. On top tiles, streaks
    // lie at y >= 20, below the foam and light bands.
    Rng rng(q.seed + (top ? 1 : 0));
    struct Streak {
        float x, y, len;
    };
    std::vector<Streak> streaks;
    for (int i = 0; i < 7; ++i) streaks.push_back({rng.range(0, 64), rng.range(top ? 20.0f : 0.0f, 64), rng.range(5, 12)});
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const float xc = static_cast<float>(x) + 0.5f, yc = static_cast<float>(y) + 0.5f;
            Rgba c = q.body;
            if (top) {
                const float sy = 10.0f + 2.5f * std::sin(2.0f * kPi * xc / 32.0f);
                const float below = yc - sy;
                if (below < 0) continue;
                if (below < 3) c = q.foam;
                else if (below < 6) c = q.light;
            }
            // Only pixels that still have the body colour can take a streak, so the foam and light
            // bands stay unmarked.
            if (c == q.body)
                for (const auto& s : streaks) {
                    const float dx = wrap(xc - s.x);
                    if (std::abs(dx) < s.len / 2 && static_cast<int>(std::floor(yc)) == static_cast<int>(s.y)) c = q.streak;
                    if (std::abs(dx) < s.len / 2 - 2 && static_cast<int>(std::floor(yc)) == static_cast<int>(s.y) + 1)
                        c = q.deep;
                }
            img.set(x, y, c);
        }
    return img;
}

// ---------------------------------------------------------------- ladders

std::vector<TileDef> ladders() {
    // Drawn as one tall ladder, then cut, so the rails run on across cells.
    // The top rung's outline is the cell's top row: a player standing on the
    // ladder's top stands on it, level with ground beside it.
    const int h = kTile * 5;
    // The image is five cells tall. The rails run 8 px past its bottom, so their rounded ends fall
    // outside it.
    Image img(kTile, h);
    const Material wood = material(hex(0xd89a58), hex(0x4a2c28));
    Mask rails(kTile, h);
    rails.rrect(13, 2, 22, h + 8, 4);
    rails.rrect(42, 2, 51, h + 8, 4);
    Mask rungs(kTile, h);
    // A rung every 16 px from y=2. Since 64 is a multiple of 16, every cropped cell has its rungs
    // at the same offsets.
    for (int y = 2; y < h - 4; y += 16) rungs.rrect(18, static_cast<float>(y), 46, static_cast<float>(y) + 6, 2);
    // Rungs go down first, so the rails and their outline are painted over the rung ends.
    fill(img, rungs.dilated(2), wood.outline);
    shade_fill(img, rungs, wood, 2, 3);
    fill(img, rails.dilated(2), wood.outline);
    shade_fill(img, rails, wood, 0, 0);
    // Recolours each rail: its first 2 columns light and its columns past 6 dark. lx is the column
    // within its own rail, since the rails start at x=13 and x=42.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < kTile; ++x)
            if (rails.get(x, y)) {
                const int lx = x < 32 ? x - 13 : x - 42;
                if (lx < 2) img.set(x, y, wood.light);
                else if (lx > 6) img.set(x, y, wood.dark);
            }
    // Feet at the very bottom.
    Mask feet(kTile, h);
    feet.rrect(10, static_cast<float>(h - 8), 25, static_cast<float>(h), 2);
    feet.rrect(39, static_cast<float>(h - 8), 54, static_cast<float>(h), 2);
    part(img, feet, material(hex(0x9a6a44), wood.outline), 2, 1, 2);
    // Cells 0, 2 and 4 of the tall image become the top, middle and bottom tiles, and only the
    // bottom one shows the feet.
    return {{"ladder_top", img.crop(0, 0, kTile, kTile), TileClass::Ladder},
            {"ladder_middle", img.crop(0, 2 * kTile, kTile, kTile), TileClass::Ladder},
            {"ladder_bottom", img.crop(0, 4 * kTile, kTile, kTile), TileClass::Ladder}};
}

// ---------------------------------------------------------------- blocks

Image block_face(Rgba base, Rgba outline, float radius = 7.0f) {
    // A rounded square filled with the outline colour, then an inset 3 px smaller filled with
    // base. The top and left 7 px are lightened and the bottom and right are darkened. Later rules
    // override earlier ones, so the bottom-left corner ends up dark while the top rows keep their
    // light colour up to the right edge.
    Image img(kTile, kTile);
    Mask m(kTile, kTile);
    m.rrect(0, 0, 64, 64, radius);
    fill(img, m, outline);
    Mask in(kTile, kTile);
    in.rrect(3, 3, 61, 61, radius - 2);
    const Rgba light = lighten(base, 0.3f), dark = darken(base, 0.22f);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            if (!in.get(x, y)) continue;
            Rgba c = base;
            if (y < 7 || x < 7) c = light;
            if (y > 56 || (x > 56 && y > x - 56 + 6)) c = dark;
            if (x > 56 && y >= 7) c = dark;
            img.set(x, y, c);
        }
    return img;
}

// Four rivets, each 11 px in from a corner. Each is an outlined disc with one bright pixel up and
// left of its centre.
void rivets(Image& img, Rgba base, Rgba outline) {
    for (auto [x, y] : {std::pair{11, 11}, {53, 11}, {11, 53}, {53, 53}}) {
        Mask m(kTile, kTile);
        m.circle(static_cast<float>(x), static_cast<float>(y), 2.6f);
        fill(img, m.dilated(1), outline);
        fill(img, m, lighten(base, 0.2f));
        img.set(x - 1, y - 1, lighten(base, 0.7f));
    }
}

// Engraved marks are a flat fill laid over a lighter copy shifted by (1, 1). Raised marks get a 2
// px outline and shading through shade_fill.
void symbol(Image& img, const Mask& m, Rgba fillc, Rgba outline, bool engraved) {
    if (engraved) {
        fill(img, m.shifted(1, 1), lighten(fillc, 0.15f));
        fill(img, m, fillc);
        return;
    }
    fill(img, m.dilated(2), outline);
    shade_fill(img, m, material(fillc, outline), 2, 3);
}

Mask exclamation() {
    Mask m(kTile, kTile);
    m.poly({{25, 12}, {39, 12}, {36, 38}, {28, 38}});
    m.circle(32, 48, 5.5f);
    return m;
}

// One special block: base name, face colour while active, symbol colour, and a function that
// builds the symbol's mask.
struct Special {
    const char* base;
    Rgba lit;
    Rgba mark;
    Mask (*shape)();
};

// A disc of radius 15 with a rounded vertical slot removed from its middle.
Mask coin_shape() {
    Mask m(kTile, kTile);
    m.circle(32, 32, 15);
    Mask hole(kTile, kTile);
    hole.rrect(29, 22, 35, 42, 2);
    m.sub(hole);
    return m;
}
Mask star_shape() { return star_mask(kTile, kTile, 32, 33, 19, 8.5f); }
Mask heart_shape() { return heart_mask(kTile, kTile, 32, 31, 14); }

std::vector<TileDef> special_blocks() {
    const Rgba outline = hex(0x3a2430);
    const Rgba spent = hex(0xa8784e);
    static const Special specials[] = {
        {"block_coin", hex(0xffc83c), hex(0xfff1a8), coin_shape},
        {"block_exclamation", hex(0xff9a3c), hex(0xffffff), exclamation},
        {"block_star", hex(0x5ab4ff), hex(0xffe25a), star_shape},
        {"block_heart", hex(0xff8ab4), hex(0xe8364e), heart_shape},
    };
    std::vector<TileDef> out;
    // Each entry yields two Solid tiles. The base name is the used look: the spent colour, rivets
    // and an engraved symbol. base + "_active" is the lit face with a raised symbol and two
    // sparkles.
    for (const auto& s : specials) {
        Image lit = block_face(s.lit, outline);
        symbol(lit, s.shape(), s.mark, outline, false);
        sparkle(lit, 12, 12, 3, hex(0xffffff));
        sparkle(lit, 52, 50, 2, lighten(s.lit, 0.8f));
        Image used = block_face(spent, outline);
        rivets(used, spent, outline);
        symbol(used, s.shape(), darken(spent, 0.18f), outline, true);
        out.push_back({s.base, used, TileClass::Solid});
        out.push_back({std::string(s.base) + "_active", lit, TileClass::Solid});
    }
    return out;
}

// Six solid blocks, each a block_face with its own pattern drawn inside the inset from 3 to 60.
std::vector<TileDef> plain_blocks() {
    const Rgba outline = hex(0x3a2430);
    std::vector<TileDef> out;
    {
        const Rgba brick = hex(0xd0684c), mortar = hex(0x8c3e38);
        Image img = block_face(brick, outline, 4);
        for (int y = 3; y < 61; ++y)
            for (int x = 3; x < 61; ++x) {
                // Bricks are 28x14, and odd rows are shifted by 14. The last row and column of
                // each brick are mortar, and the first row and column are a highlight.
                const int row = (y - 3) / 14;
                const int lx = (x + (row % 2) * 14) % 28, ly = (y - 3) % 14;
                if (ly == 13 || lx == 27) img.set(x, y, mortar);
                else if (ly == 0 || lx == 0) img.set(x, y, lighten(brick, 0.25f));
            }
        out.push_back({"block_brick", img, TileClass::Solid});
    }
    {
        const Rgba wood = hex(0xd89a58), dark = hex(0x8a5a36);
        Image img = block_face(wood, outline, 4);
        Mask frame(kTile, kTile);
        // frame is the border band, 9 px wide. The two crossing capsules are clipped to the inner
        // square. edges keeps only the 1 px ring of the dilated frame that lies inside inner,
        // which draws the frame's inner edge.
        frame.rect(3, 3, 61, 12).rect(3, 52, 61, 61).rect(3, 3, 12, 61).rect(52, 3, 61, 61);
        Mask x(kTile, kTile);
        x.capsule(12, 12, 52, 52, 4).capsule(52, 12, 12, 52, 4);
        Mask inner(kTile, kTile);
        inner.rect(12, 12, 52, 52);
        x.intersect(inner);
        fill(img, x.dilated(1), dark);
        fill(img, x, lighten(wood, 0.12f));
        Mask edges = frame.dilated(1);
        edges.sub(frame);
        edges.intersect(inner);
        fill(img, edges, dark);
        out.push_back({"block_crate", img, TileClass::Solid});
    }
    {
        const Rgba stone = hex(0x9aa0b4);
        Image img = block_face(stone, hex(0x2e3040), 6);
        for (int y = 3; y < 61; ++y)
            for (int x = 3; x < 61; ++x) {
                // Stones are 29 px wide in 19 px rows, and odd rows are shifted by 14. Only the
                // joints are drawn over the base face.
                const int row = (y - 3) / 19;
                const int lx = (x + (row % 2) * 14) % 29, ly = (y - 3) % 19;
                if (ly == 18 || lx == 28) img.set(x, y, hex(0x5a5e74));
            }
        out.push_back({"block_stone", img, TileClass::Solid});
    }
    {
        const Rgba steel = hex(0xb4c0d4);
        Image img = block_face(steel, hex(0x2a2e44), 5);
        rivets(img, steel, hex(0x2a2e44));
        Mask plate(kTile, kTile);
        plate.rrect(18, 18, 46, 46, 4);
        symbol(img, plate, darken(steel, 0.1f), hex(0x2a2e44), true);
        out.push_back({"block_metal", img, TileClass::Solid});
    }
    {
        const Rgba plank = hex(0xe0aa6a);
        Image img = block_face(plank, outline, 4);
        for (int y = 3; y < 61; ++y)
            for (int x = 3; x < 61; ++x) {
                // Planks are 15 px tall, with a dark seam on their last row and a light first row.
                const int ly = (y - 3) % 15;
                if (ly == 14) img.set(x, y, hex(0x8a5a36));
                if (ly == 0) img.set(x, y, lighten(plank, 0.25f));
            }
        // One two-pixel nail per plank row. x steps by 23 modulo 44, so the nails zigzag to x =
        // 10, 33, 12 and 35 at y = 10, 25, 40 and 55.
        for (int row = 0; row < 4; ++row) {
            const int nx = 10 + (row * 23) % 44, ny = 3 + row * 15 + 7;
            img.set(nx, ny, hex(0x6a4028));
            img.set(nx + 1, ny, hex(0x6a4028));
        }
        out.push_back({"block_plank", img, TileClass::Solid});
    }
    {
        const Rgba gold = hex(0xffc83c);
        Image img = block_face(gold, outline, 6);
        Mask hole(kTile, kTile);
        // The keyhole is a circle above a trapezoid. The dilated copy gives it a 1 px darker gold
        // rim.
        hole.circle(32, 26, 7).poly({{28, 28}, {36, 28}, {39, 46}, {25, 46}});
        fill(img, hole.dilated(1), darken(gold, 0.35f));
        fill(img, hole, hex(0x3a2430));
        out.push_back({"lock_yellow", img, TileClass::Solid});
    }
    return out;
}

// ---------------------------------------------------------------- bridges, platforms

Image bridge(bool logs) {
    // Logs: one outlined log 18 px tall across the top, with two rope ends hanging below. Planks:
    // 16 px boards with dark joints every 16 px and a rope below them.
    Image img(kTile, kTile);
    const Rgba outline = hex(0x3a2430);
    if (logs) {
        // One log lying along the way, its ends cut by the tile edges.
        Mask log(kTile, kTile);
        log.rect(0, 0, 64, 18);
        fill(img, log, outline);
        for (int y = 2; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                Rgba c = hex(0xb97a48);
                if (y < 5) c = hex(0xdca06a);
                if (y > 12) c = hex(0x8c5834);
                if ((x * 7 + y * 3) % 29 == 0) c = hex(0x8c5834);
                img.set(x, y, c);
            }
        Mask rope(kTile, kTile);
        rope.capsule(16, 18, 16, 26, 2).capsule(48, 18, 48, 26, 2);
        fill(img, rope.dilated(1), outline);
        fill(img, rope, hex(0xe6cf9a));
        return img;
    }
    // Planks with a rope running beneath them.
    for (int x = 0; x < kTile; ++x) {
        const int lx = x % 16;
        for (int y = 0; y < 16; ++y) {
            Rgba c = hex(0xd89a58);
            if (y < 3 || y > 13) c = outline;
            else if (lx == 0 || lx == 15) c = hex(0x8a5a36);
            else if (y < 6) c = hex(0xf0bc80);
            else if (y > 11) c = hex(0xa86e40);
            img.set(x, y, c);
        }
    }
    Mask rope(kTile, kTile);
    for (int x = 0; x < kTile; ++x) {
        // The rope sags by sin², from y=20 at x = 0, 32 and 64 down to 25 at x = 16 and 48, so its
        // ends line up across tiles.
        const float y = 20.0f + 5.0f * std::sin(kPi * static_cast<float>(x) / 32.0f) * std::sin(kPi * static_cast<float>(x) / 32.0f);
        rope.rect(x, static_cast<int>(y), x + 1, static_cast<int>(y) + 3);
    }
    rope.capsule(8, 14, 8, 22, 1.5f).capsule(40, 14, 40, 24, 1.5f);
    fill(img, rope.dilated(1), outline);
    fill(img, rope, hex(0xe6cf9a));
    return img;
}

// Platforms are drawn as one long piece (left end, two middles, right end)
// and cut into tiles, so the pieces join without seams.
std::vector<Image> cut_strip(const Image& strip) {
    // Cells 0, 1 and 3 become the left end, the middle and the right end. Cell 2 is drawn but not
    // returned.
    return {strip.crop(0, 0, kTile, kTile), strip.crop(kTile, 0, kTile, kTile), strip.crop(3 * kTile, 0, kTile, kTile)};
}

std::vector<Image> wood_platform() {
    const int w = 4 * kTile;
    Image img(w, kTile);
    const Rgba outline = hex(0x3a2430);
    const Material wood = material(hex(0xd89a58), outline);
    Mask m(w, kTile);
    // A slab 20 px tall with rounded ends. The extra rect fills the rounded top corners so the top
    // edge stays flat almost to the ends.
    m.rrect(2, 0, static_cast<float>(w - 2), 20, 5);
    m.rect(7, 0, w - 7, 5);
    // One brace hangs 14 px in from each end of the strip, so they land in the left and right
    // tiles.
    for (float bx : {14.0f, static_cast<float>(w) - 14.0f}) {
        Mask brace(w, kTile);
        brace.poly({{bx - 6, 19}, {bx + 6, 19}, {bx + 2, 34}, {bx - 2, 34}});
        part(img, brace, material(hex(0xa86e40), outline), 2, 1, 2);
    }
    // The outline lies inside the shape, so the walking surface stays at y = 0.
    Mask core(w, kTile);
    // core is the shape shrunk by 3 px at the left, right and bottom, with rows 0-2 left out. The
    // outline fill shows only outside core.
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < w; ++x)
            if (m.get(x, y) && y >= 3 && m.get(x, y + 3) && m.get(x - 3, y) && m.get(x + 3, y)) core.set(x, y);
    fill(img, m, outline);
    shade_fill(img, core, wood, 2, 3);
    // Dark vertical plank joints every 21 px, drawn only inside core so they leave the outline
    // alone.
    for (int x = 10; x < w; x += 21)
        for (int y = 4; y < 17; ++y)
            if (core.get(x, y)) img.set(x, y, hex(0x8a5a36));
    return cut_strip(img);
}

std::vector<Image> cloud_platform() {
    const int w = 4 * kTile;
    Image img(w, kTile);
    const Rgba outline = hex(0x34407a);
    Mask m(w, kTile);
    m.rrect(2, 0, static_cast<float>(w - 2), 22, 10);
    m.rect(12, 0, w - 12, 10);
    for (int i = 0; i < w / 16; ++i) {
        const float cx = 8.0f + 16.0f * static_cast<float>(i);
        // Circles whose centre lies within 10 px of either strip end are skipped. With w=256, that
        // drops the first centre (8) and the last (248).
        if (cx < 10 || cx > static_cast<float>(w) - 10) continue;
        m.circle(cx, 22 + static_cast<float>(i % 2) * 3, 10);
    }
    Mask core(w, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < w; ++x)
            if (m.get(x, y) && y >= 2 && m.get(x, y + 2) && m.get(x - 2, y) && m.get(x + 2, y) && m.get(x - 1, y + 2) &&
                m.get(x + 1, y + 2))
                core.set(x, y);
    fill(img, m, outline);
    shade_fill(img, core, {outline, hex(0xe8f0ff), hex(0xffffff), hex(0xa8bce8)}, 3, 5);
    return cut_strip(img);
}

// Four spikes, each 14 px wide at its foot, with tips at y=26 over a base strip from y=54. The
// base is drawn after the spikes so it covers their lower ends.
Image spikes() {
    Image img(kTile, kTile);
    const Material steel = material(hex(0xc8d0e0), hex(0x2a2e44));
    Mask base(kTile, kTile);
    base.rect(2, 54, 62, 64);
    for (int i = 0; i < 4; ++i) {
        const float cx = 8.0f + 16.0f * static_cast<float>(i);
        Mask s(kTile, kTile);
        s.poly({{cx - 7, 56}, {cx + 7, 56}, {cx, 26}});
        part(img, s, steel, 2, 2, 3);
    }
    part(img, base, material(hex(0x8a90a6), hex(0x2a2e44)), 2, 2, 2);
    return img;
}

// ---------------------------------------------------------------- decorations

const Rgba kInk = hex(0x2c2438);

Image deco_bush() {
    Image img(kTile, kTile);
    Mask m(kTile, kTile);
    // Three overlapping circles on a rectangle. The cut below trims off the last two rows.
    m.circle(18, 46, 14).circle(34, 38, 18).circle(50, 47, 12).rect(6, 46, 60, 62);
    Mask cut(kTile, kTile);
    cut.rect(0, 62, 64, 64);
    m.sub(cut);
    part(img, m, {hex(0x2c5a3a), hex(0x5cb04a), hex(0x8ed862), hex(0x3e8a3e)}, 2, 4, 5);
    // Hand-placed dots as leaf highlights.
    for (auto [x, y] : {std::pair{26, 32}, {40, 30}, {16, 44}, {48, 44}, {33, 48}}) img.set(x, y, hex(0xb6ee80));
    return img;
}

Image deco_grass(bool tall) {
    Image img(kTile, kTile);
    Mask m(kTile, kTile);
    const float h = tall ? 34.0f : 20.0f;
    // Four blades, each a triangle rising from row 63. The tall variant is 34 px and the short one
    // 20 px, and each blade takes its own fraction of that height.
    m.poly({{14, 63}, {22, 63}, {12, 63 - h * 0.8f}});
    m.poly({{24, 63}, {34, 63}, {30, 63 - h}});
    m.poly({{32, 63}, {42, 63}, {46, 63 - h * 0.7f}});
    m.poly({{40, 63}, {50, 63}, {54, 63 - h * 0.5f}});
    part(img, m, {hex(0x2c5a3a), hex(0x64bc4e), hex(0x9ae06c), hex(0x3e8a3e)}, 2, 2, 3);
    return img;
}

Image deco_flower(Rgba petal) {
    Image img(kTile, kTile);
    const Rgba stem_outline = hex(0x2c5a3a);
    Mask stem(kTile, kTile);
    stem.capsule(32, 34, 32, 63, 2);
    Mask leaf(kTile, kTile);
    leaf.ellipse(40, 50, 7, 3.5f).ellipse(24, 54, 6, 3);
    part(img, stem, material(hex(0x5cb04a), stem_outline), 2, 1, 0);
    part(img, leaf, material(hex(0x64bc4e), stem_outline), 2, 2, 2);
    Mask petals(kTile, kTile);
    // Five petals on a circle of radius 8 around (32, 28). The first points straight up, because
    // the angle starts at -π/2.
    for (int i = 0; i < 5; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 5.0f - kPi / 2;
        petals.circle(32 + 8 * std::cos(a), 28 + 8 * std::sin(a), 6);
    }
    part(img, petals, material(petal, darken(petal, 0.65f)), 2, 2, 3);
    Mask centre(kTile, kTile);
    centre.circle(32, 28, 4.5f);
    part(img, centre, material(hex(0xffd84a), hex(0x8a5a20)), 1, 1, 2);
    return img;
}

Image deco_mushroom(Rgba cap, bool spots) {
    Image img(kTile, kTile);
    Mask stem(kTile, kTile);
    stem.rrect(25, 36, 39, 63, 5);
    part(img, stem, material(hex(0xf4e6cc), kInk), 2, 2, 3);
    Mask c(kTile, kTile);
    // The cap is the top half of an ellipse plus a rounded rim band. It is drawn after the stem so
    // it covers the stem's top.
    c.ellipse(32, 38, 22, 18);
    c.sub(Mask(kTile, kTile).rect(0, 38, 64, 64));
    c.rrect(10, 33, 54, 42, 4);
    part(img, c, material(cap, kInk), 2, 3, 4);
    if (spots)
        for (auto [x, y, r] : {std::tuple{24.0f, 28.0f, 3.5f}, {37.0f, 24.0f, 4.0f}, {45.0f, 33.0f, 2.5f}, {18.0f, 36.0f, 2.0f}}) {
            Mask s(kTile, kTile);
            s.circle(x, y, r);
            fill(img, s, hex(0xfff8ee));
        }
    return img;
}

Image deco_rock() {
    Image img(kTile, kTile);
    Mask m(kTile, kTile);
    m.poly({{8, 63}, {12, 46}, {22, 36}, {38, 34}, {50, 42}, {57, 63}});
    part(img, m, {hex(0x2e3040), hex(0x9aa0b4), hex(0xcdd2e0), hex(0x6c7088)}, 2, 4, 6);
    // Three pixels forming a short diagonal crack.
    img.set(30, 44, hex(0x6c7088));
    img.set(31, 45, hex(0x6c7088));
    img.set(32, 46, hex(0x6c7088));
    return img;
}

Image deco_fence(bool broken) {
    Image img(kTile, kTile);
    const Material wood = material(hex(0xd89a58), hex(0x4a2c28));
    Mask rails(kTile, kTile);
    // A whole fence has two full-width rails and two pointed posts. A broken fence replaces the
    // upper rail with a slanted stub ending near x=34, and the right post with a jagged stump.
    if (broken) rails.poly({{0, 36}, {34, 40}, {33, 46}, {0, 42}});
    else rails.rect(0, 34, 64, 41).rect(0, 50, 64, 56);
    if (broken) rails.rect(0, 50, 64, 56);
    Mask posts(kTile, kTile);
    posts.poly({{12, 63}, {12, 30}, {17, 24}, {22, 30}, {22, 63}});
    if (!broken) posts.poly({{42, 63}, {42, 30}, {47, 24}, {52, 30}, {52, 63}});
    else posts.poly({{42, 63}, {42, 46}, {45, 42}, {48, 47}, {52, 44}, {52, 63}});
    part(img, rails, wood, 2, 2, 3);
    part(img, posts, wood, 2, 2, 3);
    return img;
}

Image deco_sign(bool arrow) {
    Image img(kTile, kTile);
    const Material wood = material(hex(0xd89a58), hex(0x4a2c28));
    Mask post(kTile, kTile);
    post.rect(28, 30, 36, 64);
    part(img, post, wood, 2, 2, 2);
    Mask board(kTile, kTile);
    board.rrect(8, 10, 56, 38, 4);
    part(img, board, wood, 2, 3, 3);
    // The arrow variant draws a right-pointing arrow. The plain one draws three text lines, each 7
    // px shorter than the one above.
    if (arrow) {
        Mask a(kTile, kTile);
        a.rect(17, 21, 37, 27).poly({{36, 15}, {47, 24}, {36, 33}});
        fill(img, a, hex(0x6a4028));
    } else {
        for (int row = 0; row < 3; ++row) img.fill_rect(15, 17 + row * 6, 49 - row * 7, 19 + row * 6, hex(0x8a5a36));
    }
    return img;
}

Image deco_cactus() {
    Image img(kTile, kTile);
    const Material green = {hex(0x24503a), hex(0x4caa5c), hex(0x7ad27e), hex(0x347c46)};
    Mask arms(kTile, kTile);
    // The arms are drawn before the trunk, so the trunk is painted over their inner ends.
    arms.capsule(18, 46, 18, 30, 5).capsule(18, 46, 30, 46, 5).capsule(46, 40, 46, 26, 5).capsule(46, 40, 34, 40, 5);
    part(img, arms, green, 2, 2, 3);
    Mask trunk(kTile, kTile);
    trunk.rrect(24, 12, 40, 64, 8);
    part(img, trunk, green, 2, 3, 3);
    // Spine dots in two staggered columns, 8 px apart vertically.
    for (int y = 18; y < 60; y += 8) {
        img.set(28, y, hex(0xe8f6c0));
        img.set(35, y + 4, hex(0xe8f6c0));
    }
    return img;
}

Image deco_snowman() {
    Image img(kTile, kTile);
    const Material snow = {hex(0x2c2e54), hex(0xf4f8ff), hex(0xffffff), hex(0xc4d2ee)};
    Mask base(kTile, kTile);
    // The head is drawn after the body so it sits on top. Eyes, nose, scarf and buttons are drawn
    // afterward over both.
    base.circle(32, 50, 13);
    Mask head(kTile, kTile);
    head.circle(32, 26, 10);
    part(img, base, snow, 2, 3, 4);
    part(img, head, snow, 2, 3, 4);
    img.fill_rect(28, 23, 30, 26, kInk);
    img.fill_rect(35, 23, 37, 26, kInk);
    Mask nose(kTile, kTile);
    nose.poly({{32, 28}, {32, 32}, {42, 30}});
    fill(img, nose, hex(0xff8a2a));
    Mask scarf(kTile, kTile);
    scarf.rrect(21, 34, 43, 39, 2).rect(36, 36, 41, 46);
    part(img, scarf, material(hex(0xe8364e), kInk), 1, 1, 1);
    img.fill_rect(31, 45, 34, 48, kInk);
    img.fill_rect(31, 52, 34, 55, kInk);
    return img;
}

Image deco_shell() {
    Image img(kTile, kTile);
    Mask m(kTile, kTile);
    m.ellipse(32, 56, 16, 14);
    m.sub(Mask(kTile, kTile).rect(0, 60, 64, 64));
    m.rrect(27, 56, 37, 63, 2);
    part(img, m, material(hex(0xffb4a4), hex(0x6a2c3a)), 2, 3, 3);
    // Five ribs fan out from (32, 60). The outer ribs end lower, since their tip y grows by 2 px
    // for each step from the middle.
    for (int i = -2; i <= 2; ++i) {
        Mask rib(kTile, kTile);
        rib.capsule(32, 60, 32 + static_cast<float>(i) * 6, 45 + static_cast<float>(std::abs(i)) * 2, 0.8f);
        fill(img, rib, hex(0xd8747a));
    }
    return img;
}

Image deco_plant() {
    Image img(kTile, kTile);
    const Material leaf = {hex(0x2c5a3a), hex(0x5cb04a), hex(0x8ed862), hex(0x3e8a3e)};
    // Five leaves, each a capsule from the base at (32, 62) to its tip, drawn in turn so later
    // leaves overlap earlier ones.
    for (auto [x1, y1] : {std::pair{12.0f, 30.0f}, {52.0f, 32.0f}, {24.0f, 18.0f}, {40.0f, 16.0f}, {32.0f, 24.0f}}) {
        Mask m(kTile, kTile);
        m.capsule(32, 62, x1, y1, 4.5f);
        part(img, m, leaf, 2, 2, 3);
    }
    return img;
}

// ---------------------------------------------------------------- items

Image item_coin(Rgba base) {
    Image img(kTile, kTile);
    draw_coin(img, 32, 32, 16, base, darken(base, 0.7f));
    return img;
}

Image item_gem(Rgba base) {
    Image img(kTile, kTile);
    // The gem body is outlined and shaded first. A lighter crown, a darker lower facet and a glint
    // are then painted over it.
    Mask m(kTile, kTile);
    m.poly({{20, 18}, {44, 18}, {54, 30}, {32, 52}, {10, 30}});
    part(img, m, material(base, darken(base, 0.7f)), 2, 0, 0);
    Mask top(kTile, kTile);
    top.poly({{20, 18}, {44, 18}, {54, 30}, {10, 30}});
    fill(img, top, lighten(base, 0.35f));
    Mask facet(kTile, kTile);
    facet.poly({{22, 30}, {42, 30}, {32, 50}});
    fill(img, facet, darken(base, 0.12f));
    Mask shine(kTile, kTile);
    shine.poly({{22, 21}, {30, 21}, {26, 27}});
    fill(img, shine, hex(0xffffff));
    return img;
}

Image item_key(Rgba base) {
    Image img(kTile, kTile);
    draw_key(img, 32, 34, base, darken(base, 0.7f));
    return img;
}

Image item_star() {
    Image img(kTile, kTile);
    part(img, star_mask(kTile, kTile, 32, 34, 22, 10), material(hex(0xffd84a), hex(0x7a4a1c)), 2, 3, 4);
    img.fill_rect(27, 27, 30, 33, kInk);
    img.fill_rect(35, 27, 38, 33, kInk);
    return img;
}

Image item_heart() {
    Image img(kTile, kTile);
    draw_heart(img, 32, 34, 14, hex(0xf0465a), hex(0x5a1428));
    return img;
}

// A checkpoint flag. Not yet reached, its cloth hangs furled at the foot
// of the pole in dull colours; reached, it flies at the top, waving.
Image item_flag(Rgba cloth, bool raised) {
    Image img(kTile, kTile);
    Mask pole(kTile, kTile);
    pole.rect(14, 6, 19, 64);
    part(img, pole, material(hex(0xc8d0e0), hex(0x2a2e44)), 2, 1, 0);
    Mask knob(kTile, kTile);
    knob.circle(16.5f, 6, 4);
    part(img, knob, material(hex(0xffd84a), hex(0x7a4a1c)), 2, 1, 2);
    Mask flag(kTile, kTile);
    if (raised) {
        // The raised cloth is drawn one column at a time. Its sine offset makes one full wave over
        // 36 columns. The bottom edge climbs 0.2 px per column, so the cloth narrows toward its
        // tail.
        for (int x = 19; x < 56; ++x) {
            const float w = 3.0f * std::sin(static_cast<float>(x - 19) / 36.0f * 2.0f * kPi);
            flag.rect(x, static_cast<int>(12 + w), x + 1, static_cast<int>(36 + w - static_cast<float>(x - 19) * 0.2f));
        }
        part(img, flag, material(cloth, darken(cloth, 0.7f)), 2, 2, 3);
        return img;
    }
    // Hanging down the pole: narrow at the top, a little wider below.
    for (int y = 36; y < 60; ++y) {
        const float reach = 8.0f + static_cast<float>(y - 36) * 0.35f;
        flag.rect(19, y, 19 + static_cast<int>(reach), y + 1);
    }
    // An unreached flag's cloth is mixed 55% toward a fixed colour, which gives the dull look
    // described above.
    const Rgba dull = mix(cloth, hex(0x8890a0), 0.55f);
    part(img, flag, material(dull, darken(dull, 0.7f)), 2, 1, 2);
    return img;
}

Image sign_exit() {
    Image img(kTile, kTile);
    const Material wood = material(hex(0xd89a58), hex(0x4a2c28));
    Mask post(kTile, kTile);
    post.rect(28, 36, 36, 64);
    part(img, post, wood, 2, 2, 2);
    Mask board(kTile, kTile);
    board.rrect(4, 6, 60, 40, 5);
    part(img, board, {hex(0x1e3a2c), hex(0x3caa5a), hex(0x72d48a), hex(0x2a8046)}, 2, 3, 3);
    Mask text(kTile, kTile);
    // The text is centred using text_width at scale 2. A copy offset by (1, 1) underneath acts as
    // a shadow.
    text_mask(text, "EXIT", 32 - text_width("EXIT", 2) / 2, 12, 2);
    fill(img, text.shifted(1, 1), hex(0x1e5a34));
    fill(img, text, hex(0xffffff));
    Mask arrow(kTile, kTile);
    arrow.rect(22, 30, 38, 34).poly({{37, 27}, {44, 32}, {37, 37}});
    fill(img, arrow, hex(0xffffff));
    return img;
}

// ---------------------------------------------------------------- hud

Image hud_digit(char c) {
    Image img(kTile, kTile);
    Mask m(kTile, kTile);
    // 'x' is drawn at scale 5 and digits at scale 6. The glyph is centred on both axes using
    // text_width and kGlyphH.
    const int scale = c == 'x' ? 5 : 6;
    text_mask(m, std::string(1, c), 32 - text_width(std::string(1, c), scale) / 2, 32 - kGlyphH * scale / 2, scale);
    fill(img, m.dilated(3), kInk);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            if (m.get(x, y)) img.set(x, y, m.get(x, y + 2) ? hex(0xffffff) : hex(0xb8c8e8));
    return img;
}

Image hud_heart(int fullness) {  // 0 empty, 1 half, 2 full
    Image img(kTile, kTile);
    const Mask h = heart_mask(kTile, kTile, 32, 31, 17);
    const Material red = material(hex(0xf0465a), hex(0x4a1024));
    const Material grey = {hex(0x4a1024), hex(0xb8b4c8), hex(0xd8d6e4), hex(0x9894ac)};
    fill(img, h.dilated(3), red.outline);
    // Any value other than 2 is painted with the grey material first. A value of 1 then repaints
    // the left half, x < 32, with the red material. The shine is added for any value above 0.
    if (fullness == 2) {
        shade_fill(img, h, red, 3, 4);
    } else {
        shade_fill(img, h, grey, 3, 4);
        if (fullness == 1) {
            Mask left = h;
            left.intersect(Mask(kTile, kTile).rect(0, 0, 32, 64));
            shade_fill(img, left, red, 3, 0);
        }
    }
    Mask shine(kTile, kTile);
    shine.ellipse(22, 24, 3.5f, 2.5f);
    if (fullness > 0) fill(img, shine, hex(0xffd8dc));
    return img;
}

}  // namespace

// Repeats the base names of the specials table in special_blocks, in the same order. The two lists
// are not linked, so changing one means changing the other.
std::vector<std::string> special_block_bases() {
    return {"block_coin", "block_exclamation", "block_star", "block_heart"};
}

// Tiles appear in the order of the push_back calls below. Terrain names are assembled from parts;
// for example, family grass with piece top_left gives terrain_grass_top_left.
std::vector<TileDef> make_tiles() {
    std::vector<TileDef> tiles;
    for (const Family& f : families())
        for (const auto& p : terrain_pieces())
            tiles.push_back({"terrain_" + f.name + "_" + p.suffix, terrain(f, p.sides, p.surf), TileClass::Solid});

    const Liquid water{"water", hex(0xe4f6ff), hex(0x8cd4f8), hex(0x3e98dc), hex(0x6cbcf0), hex(0x3484c8), 71};
    const Liquid lava{"lava", hex(0xfff0a0), hex(0xffc040), hex(0xf0602c), hex(0xff9a3c), hex(0xd04424), 83};
    tiles.push_back({"water_top", liquid(water, true), TileClass::Water});
    tiles.push_back({"water", liquid(water, false), TileClass::Water});
    tiles.push_back({"lava_top", liquid(lava, true), TileClass::Water});
    tiles.push_back({"lava", liquid(lava, false), TileClass::Water});

    for (auto& t : ladders()) tiles.push_back(std::move(t));
    for (auto& t : special_blocks()) tiles.push_back(std::move(t));
    for (auto& t : plain_blocks()) tiles.push_back(std::move(t));

    tiles.push_back({"bridge", bridge(false), TileClass::Solid});
    tiles.push_back({"bridge_logs", bridge(true), TileClass::Solid});
    // Each strip gives its left, middle and right tiles in the order cut_strip returns them.
    for (auto [kind, pieces] : {std::pair{"wood", wood_platform()}, {"cloud", cloud_platform()}}) {
        const std::string base = std::string("platform_") + kind;
        tiles.push_back({base + "_left", pieces[0], TileClass::Solid});
        tiles.push_back({base, pieces[1], TileClass::Solid});
        tiles.push_back({base + "_right", pieces[2], TileClass::Solid});
    }
    tiles.push_back({"spikes", spikes(), TileClass::Solid});

    // Every tile added through deco is Passable: decorations, pickups, flags, the exit sign and
    // HUD icons.
    const auto deco = [&](std::string name, Image img) { tiles.push_back({std::move(name), std::move(img), TileClass::Passable}); };
    deco("deco_bush", deco_bush());
    deco("deco_grass", deco_grass(false));
    deco("deco_grass_tall", deco_grass(true));
    deco("deco_flower_red", deco_flower(hex(0xf0465a)));
    deco("deco_flower_yellow", deco_flower(hex(0xffd84a)));
    deco("deco_flower_blue", deco_flower(hex(0x6aa8ff)));
    deco("deco_mushroom_red", deco_mushroom(hex(0xe8364e), true));
    deco("deco_mushroom_brown", deco_mushroom(hex(0xb07848), false));
    deco("deco_rock", deco_rock());
    deco("deco_fence", deco_fence(false));
    deco("deco_fence_broken", deco_fence(true));
    deco("deco_sign", deco_sign(false));
    deco("deco_sign_arrow", deco_sign(true));
    deco("deco_cactus", deco_cactus());
    deco("deco_snowman", deco_snowman());
    deco("deco_shell", deco_shell());
    deco("deco_plant", deco_plant());

    deco("coin_gold", item_coin(hex(0xffc83c)));
    deco("coin_silver", item_coin(hex(0xd0d8e8)));
    deco("coin_bronze", item_coin(hex(0xd88a4c)));
    deco("gem_blue", item_gem(hex(0x4aa0ff)));
    deco("gem_green", item_gem(hex(0x4cd070)));
    deco("gem_red", item_gem(hex(0xf0465a)));
    deco("gem_yellow", item_gem(hex(0xffd84a)));
    deco("key_yellow", item_key(hex(0xffc83c)));
    deco("key_blue", item_key(hex(0x4aa0ff)));
    deco("star", item_star());
    deco("heart", item_heart());
    deco("flag_green", item_flag(hex(0x4cd070), false));
    deco("flag_red", item_flag(hex(0xf0465a), false));
    // Shown in place of a flag once the player has reached it.
    deco("flag_green_raised", item_flag(hex(0x4cd070), true));
    deco("flag_red_raised", item_flag(hex(0xf0465a), true));
    deco("sign_exit", sign_exit());

    // One HUD head per colour name, taken from character_head_icon.
    for (const char* colour : {"yellow", "green", "beige", "pink", "purple"})
        deco(std::string("hud_player_") + colour, character_head_icon(colour));
    deco("hud_heart", hud_heart(2));
    deco("hud_heart_half", hud_heart(1));
    deco("hud_heart_empty", hud_heart(0));
    {
        // The HUD coin and key are drawn fresh, centred at (32, 32), rather than reusing the item
        // tiles. The HUD coin's radius is 20, against 16 for the item coin.
        Image coin(kTile, kTile);
        draw_coin(coin, 32, 32, 20, hex(0xffc83c), hex(0x5a3414));
        deco("hud_coin", std::move(coin));
        Image key(kTile, kTile);
        draw_key(key, 32, 32, hex(0xffc83c), hex(0x5a3414));
        deco("hud_key_yellow", std::move(key));
    }
    // Digits produce hud_character_0 through hud_character_9, and the multiply sign is drawn from
    // 'x'.
    for (char c = '0'; c <= '9'; ++c) deco(std::string("hud_character_") + c, hud_digit(c));
    deco("hud_character_multiply", hud_digit('x'));
    return tiles;
}

}  // namespace cloudhop::assetgen
