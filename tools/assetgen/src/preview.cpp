/*
 * Renders a level into PNG preview images from the generated sprite sheets and the level's data
 * files. load_sheet reads an atlas XML, decodes the sheet image named in it and cuts each sprite
 * out by name. preview_level loads four such sheets and three JSON files, then paints in order:
 * sky colour, tiled cloud backgrounds, level tiles, enemies and the player. Enemies and the player
 * are dropped onto solid ground with the World collision test. The finished world image is written
 * once at quarter size and once as a run of 1280x720 screens. Loaders report failure through the
 * shared error string, and the caller stops on any nullopt.
 */
#include "preview.hpp"

#include <algorithm>
#include <set>

#include "atlas.hpp"
#include "files.hpp"
#include "level.hpp"
#include "png_io.hpp"

namespace cloudhop::assetgen {

namespace fs = std::filesystem;

// The sheet image path is resolved relative to the XML file's folder. Each sprite rectangle is
// checked against the decoded image before cropping, so one bad rectangle fails the whole sheet.
// order keeps the atlas sequence. sprites is a map keyed by name, so a repeated name appears twice
// in order but keeps only its last crop.
std::optional<LoadedSheet> load_sheet(const fs::path& xml_path, std::string* error) {
    const auto xml = read_file(xml_path);
    if (!xml) {
        if (error) *error = "cannot read " + xml_path.string();
        return std::nullopt;
    }
    auto atlas = parse_atlas(std::string(xml->begin(), xml->end()), error);
    if (!atlas) return std::nullopt;
    const auto png = read_file(xml_path.parent_path() / atlas->image_path);
    if (!png) {
        if (error) *error = "cannot read " + atlas->image_path;
        return std::nullopt;
    }
    auto image = decode_png(*png, error);
    if (!image) return std::nullopt;
    LoadedSheet sheet;
    for (const auto& s : atlas->subs) {
        if (s.x < 0 || s.y < 0 || s.x + s.w > image->w || s.y + s.h > image->h) {
            if (error) *error = "sprite " + s.name + " is outside its sheet";
            return std::nullopt;
        }
        sheet.order.push_back(s.name);
        sheet.sprites[s.name] = image->crop(s.x, s.y, s.w, s.h);
    }
    return sheet;
}

namespace {

// Returns the whole file as a string, or nullopt with a "cannot read" message.
std::optional<std::string> read_text(const fs::path& p, std::string* error) {
    auto bytes = read_file(p);
    if (!bytes) {
        if (error) *error = "cannot read " + p.string();
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

// Collision view of the level. tiles holds the cut tile sprites, placed the level's tile list, and
// passable the tile names that never block. World keeps a reference to the sheet, so the sheet
// must outlive it.
struct World {
    const LoadedSheet& tiles;
    std::vector<PlacedTile> placed;
    std::set<std::string> passable;

    // Pixel-exact test of an image placed at (x, y) against solid tile pixels.
    bool hits(const Image& body, int x, int y, bool whole_box) const {
        // Each placed tile fills the 64x64 cell at (gx*64, gy*64), and cells whose box misses the
        // body's box are skipped. A placed name with no sprite counts as a hit outright. Only the
        // overlap rectangle is scanned. A tile pixel is solid when its alpha is above 10. With
        // whole_box, any solid tile pixel inside the body's box is a hit; otherwise the body's own
        // pixel at that spot must also have alpha above 10.
        for (const auto& t : placed) {
            if (passable.contains(t.name)) continue;
            const int cx = t.gx * 64, cy = t.gy * 64;
            if (cx >= x + body.w || x >= cx + 64 || cy >= y + body.h || y >= cy + 64) continue;
            auto it = tiles.sprites.find(t.name);
            if (it == tiles.sprites.end()) return true;
            const Image& spr = it->second;
            for (int py = std::max(y, cy); py < std::min(y + body.h, cy + 64); ++py)
                for (int px = std::max(x, cx); px < std::min(x + body.w, cx + 64); ++px) {
                    int col = px - cx;
                    // Flipped tiles are mirrored on read, so cell column 0 reads the sprite's last
                    // column.
                    if (t.flipped) col = spr.w - 1 - col;
                    if (spr.get(col, py - cy).a <= 10) continue;
                    if (whole_box || body.get(px - x, py - y).a > 10) return true;
                }
        }
        return false;
    }
    // Moves the body down one pixel at a time until the next step would hit or y reaches max_y. It
    // returns the lowest free y. Example: a 50 px tall body starting at y=100, above ground whose
    // top solid row is 300, stops at y=250, because at y=251 its bottom row would be 300.
    int rest_y(const Image& body, int x, int y, bool whole_box, int max_y) const {
        while (y < max_y && !hits(body, x, y + 1, whole_box)) ++y;
        return y;
    }
};

// Box filter. Each output pixel is the integer mean of an f-by-f block of source colour, and
// source alpha is not read. Sizes round down, so leftover rows and columns past a multiple of f
// are ignored. Example: f=4 turns 2560x720 into 640x180.
Image scaled_down(const Image& src, int f) {
    Image out(src.w / f, src.h / f);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < f; ++dy)
                for (int dx = 0; dx < f; ++dx) {
                    const Rgba c = src.get(x * f + dx, y * f + dy);
                    r += c.r, g += c.g, b += c.b;
                }
            const int n = f * f;
            out.set(x, y, rgb(r / n, g / n, b / n));
        }
    return out;
}

}  // namespace

bool preview_level(const fs::path& assets, const fs::path& data_dir, const fs::path& out_prefix, std::string* error) {
    auto tiles = load_sheet(assets / "spritesheet-tiles-default.xml", error);
    auto chars = load_sheet(assets / "spritesheet-characters-default.xml", error);
    auto enemies = load_sheet(assets / "spritesheet-enemies-default.xml", error);
    auto backs = load_sheet(assets / "spritesheet-backgrounds-default.xml", error);
    // All four sheets are tried before the check. When several fail, error holds the message of
    // the last failure.
    if (!tiles || !chars || !enemies || !backs) return false;
    auto level_text = read_text(data_dir / "level.json", error);
    auto entity_text = read_text(data_dir / "entities.json", error);
    auto settings_text = read_text(data_dir / "settings.json", error);
    if (!level_text || !entity_text || !settings_text) return false;
    auto placed = read_level(*level_text, error);
    auto entities = read_entities(*entity_text, error);
    auto settings = read_settings(*settings_text, error);
    if (!placed || !entities || !settings) return false;

    int max_gx = 0;
    for (const auto& t : *placed) max_gx = std::max(max_gx, t.gx);
    // The world is wide enough to include the rightmost placed column and is always 720 high.
    // Example: a largest gx of 39 gives 40 cells, which is 2560 px.
    const int world_w = (max_gx + 1) * 64, world_h = 720;
    Image world(world_w, world_h, rgb(100, 150, 200));
    // at() throws std::out_of_range if the backgrounds sheet lacks either sprite. main catches and
    // reports it as an error.
    const Image& clouds = backs->sprites.at("background_clouds");
    const Image& solid = backs->sprites.at("background_solid_cloud");
    // The clouds sprite repeats across the top band. Solid cloud sprites then fill the area from
    // the clouds' bottom edge down to the world's bottom.
    for (int x = 0; x < world_w; x += clouds.w) world.blit(clouds, x, 0);
    for (int y = clouds.h; y < world_h; y += solid.h)
        for (int x = 0; x < world_w; x += solid.w) world.blit(solid, x, y);

    World w{*tiles, *placed, {}};
    // Water, ladder and no-collision names from the settings all become non-blocking for the drop
    // tests below.
    for (const auto& list : {settings->water, settings->ladder, settings->no_collision})
        w.passable.insert(list.begin(), list.end());
    // A tile whose name is missing from the sheet is not drawn here, yet World::hits still treats
    // it as solid.
    for (const auto& t : *placed) {
        auto it = tiles->sprites.find(t.name);
        if (it == tiles->sprites.end()) continue;
        world.blit(t.flipped ? it->second.flipped_h() : it->second, t.gx * 64, t.gy * 64);
    }
    for (const auto& e : *entities) {
        // Entities are looked up by type in the enemies sheet. Unknown types are neither drawn nor
        // dropped.
        auto it = enemies->sprites.find(e.type);
        if (it == enemies->sprites.end()) continue;
        // Frogs collide with their whole box and face left unless mirrored.
        const int y = w.rest_y(it->second, e.gx * 64, e.gy * 64, true, world_h);
        world.blit(e.flipped ? it->second.flipped_h() : it->second, e.gx * 64, y);
    }
    const Image& player = chars->sprites.at("character_green_idle");
    // The player starts at (100, 100) and drops with the pixel-exact test, so transparent parts of
    // its sprite may overlap tile pixels.
    world.blit(player, 100, w.rest_y(player, 100, 100, false, world_h));

    // Output names are built by appending to the prefix string, so the prefix can hold a folder
    // and a file stem together.
    write_if_changed(fs::path(out_prefix.string() + "-overview.png"), encode_png(scaled_down(world, 4)));
    int n = 0;
    // The camera steps by one screen width. x is clamped so the last screen ends at the world's
    // right edge, and it stays at 0 when the world is narrower than a screen. Example: a 3000 px
    // world gives screens -0, -1 and -2 at x = 0, 1280 and 1720.
    for (int cam = 0; cam < world_w; cam += 1280, ++n) {
        const int x = std::min(cam, std::max(0, world_w - 1280));
        write_if_changed(fs::path(out_prefix.string() + "-" + std::to_string(n) + ".png"),
                         encode_png(world.crop(x, 0, 1280, 720)));
    }
    return true;
}

}  // namespace cloudhop::assetgen
