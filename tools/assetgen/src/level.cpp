/*
 * Converts levels between placement lists, the game's JSON files and a character-map layout. The
 * writers build JSON text by hand with fixed indentation. The readers parse with parse_json and
 * check each placement's fields before copying them. level_from_layout visits the map column by
 * column and turns each character into a tile name, an entity or an error; terrain, half
 * platforms, liquids and ladders pick their variant from neighbouring cells. default_settings
 * builds its lists from make_tiles, special_block_bases and fixed names.
 */
#include "level.hpp"

#include <algorithm>
#include <map>
#include <sstream>

#include "generate.hpp"
#include "json.hpp"

namespace cloudhop::assetgen {

namespace {

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Empty lists print inline as []; otherwise each quoted item sits on its own line at four spaces,
// and the closing bracket sits at two to line up under a top-level key.
std::string string_list(const std::vector<std::string>& items) {
    if (items.empty()) return "[]";
    std::string out = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += "    " + quoted(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
    return out + "  ]";
}

// Shared by tiles and entities: name returns the already formatted first key-value pair, and
// flipped_h is written only when set, which the readers take as false when absent.
template <typename T, typename Fn>
std::string placements(const std::vector<T>& items, Fn name) {
    if (items.empty()) return "[]";
    std::string out = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const T& t = items[i];
        out += "    {\n      " + std::string(name(t)) + ",\n      \"grid_x\": " + std::to_string(t.gx) +
               ",\n      \"grid_y\": " + std::to_string(t.gy);
        if (t.flipped) out += ",\n      \"flipped_h\": true";
        out += "\n    }";
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    return out + "  ]";
}

}  // namespace

// CameraX and WaterScrollX are always written as 0.
std::string level_json(const std::vector<PlacedTile>& tiles) {
    return "{\n  \"tiles\": " +
           placements(tiles, [](const PlacedTile& t) { return "\"name\": " + quoted(t.name); }) +
           ",\n  \"CameraX\": 0,\n  \"WaterScrollX\": 0\n}";
}

std::string entities_json(const std::vector<PlacedEntity>& entities) {
    return "{\n  \"entities\": " +
           placements(entities, [](const PlacedEntity& e) { return "\"type\": " + quoted(e.type); }) + "\n}";
}

std::string settings_json(const Settings& s) {
    return std::string("{\n  \"sounds_enabled\": ") + (s.sounds_enabled ? "true" : "false") +
           ",\n  \"water_tiles\": " + string_list(s.water) + ",\n  \"ladder_tiles\": " + string_list(s.ladder) +
           ",\n  \"no_collision_tiles\": " + string_list(s.no_collision) +
           ",\n  \"special_block_tiles\": " + string_list(s.special) +
           ",\n  \"coin_tiles\": " + string_list(s.coins) + ",\n  \"hazard_tiles\": " + string_list(s.hazards) +
           ",\n  \"checkpoint_tiles\": " + string_list(s.checkpoints) + "\n}";
}

namespace {

// Requires a string under name_key and numbers under grid_x and grid_y; flipped_h may be absent
// but not of another type. Coordinates are truncated toward zero, so 3.9 becomes 3.
bool grid_item(const Json& item, const char* name_key, std::string& name, int& gx, int& gy, bool& flipped,
               std::string* error) {
    const Json* n = item.get(name_key);
    const Json* x = item.get("grid_x");
    const Json* y = item.get("grid_y");
    const Json* f = item.get("flipped_h");
    if (!n || n->type != Json::Type::String || !x || x->type != Json::Type::Number || !y ||
        y->type != Json::Type::Number || (f && f->type != Json::Type::Bool)) {
        if (error) *error = std::string("placement without a valid ") + name_key + ", grid_x or grid_y";
        return false;
    }
    name = n->string;
    gx = static_cast<int>(x->number);
    gy = static_cast<int>(y->number);
    flipped = f && f->boolean;
    return true;
}

// doc is an out-parameter because the returned pointer points into it, so the caller must keep doc
// alive while using the list. A null list is accepted and yields no items.
const Json* list_of(const std::string& text, const char* key, std::optional<Json>& doc, std::string* error) {
    doc = parse_json(text, error);
    if (!doc) return nullptr;
    const Json* list = doc->get(key);
    if (!list || (list->type != Json::Type::Array && list->type != Json::Type::Null)) {
        if (error) *error = std::string("no \"") + key + "\" list";
        return nullptr;
    }
    return list;
}

}  // namespace

std::optional<std::vector<PlacedTile>> read_level(const std::string& text, std::string* error) {
    std::optional<Json> doc;
    const Json* list = list_of(text, "tiles", doc, error);
    if (!list) return std::nullopt;
    std::vector<PlacedTile> out;
    for (const Json& item : list->array) {
        PlacedTile t;
        // One bad placement fails the whole read, leaving grid_item's message in error.
        if (!grid_item(item, "name", t.name, t.gx, t.gy, t.flipped, error)) return std::nullopt;
        out.push_back(t);
    }
    return out;
}

std::optional<std::vector<PlacedEntity>> read_entities(const std::string& text, std::string* error) {
    std::optional<Json> doc;
    const Json* list = list_of(text, "entities", doc, error);
    if (!list) return std::nullopt;
    std::vector<PlacedEntity> out;
    for (const Json& item : list->array) {
        PlacedEntity e;
        if (!grid_item(item, "type", e.type, e.gx, e.gy, e.flipped, error)) return std::nullopt;
        out.push_back(e);
    }
    return out;
}

std::optional<Settings> read_settings(const std::string& text, std::string* error) {
    auto doc = parse_json(text, error);
    if (!doc) return std::nullopt;
    Settings s;
    // A missing or non-boolean sounds_enabled keeps the default of true.
    if (const Json* v = doc->get("sounds_enabled"); v && v->type == Json::Type::Bool) s.sounds_enabled = v->boolean;
    const std::pair<const char*, std::vector<std::string>*> lists[] = {
        {"water_tiles", &s.water}, {"ladder_tiles", &s.ladder}, {"no_collision_tiles", &s.no_collision},
        {"special_block_tiles", &s.special}, {"coin_tiles", &s.coins}, {"hazard_tiles", &s.hazards},
        {"checkpoint_tiles", &s.checkpoints}};
    // A missing or null key leaves that list empty; a present key must hold an array of strings or
    // the whole read fails.
    for (auto [key, out] : lists) {
        const Json* v = doc->get(key);
        if (!v || v->type == Json::Type::Null) continue;
        if (v->type != Json::Type::Array) {
            if (error) *error = std::string("\"") + key + "\" is not a list";
            return std::nullopt;
        }
        for (const Json& item : v->array) {
            if (item.type != Json::Type::String) {
                if (error) *error = std::string("\"") + key + "\" holds a non-string";
                return std::nullopt;
            }
            out->push_back(item.string);
        }
    }
    return s;
}

// Water, ladder and no-collision lists come from each tile's class; the remaining lists are filled
// here.
Settings default_settings() {
    Settings s;
    for (const TileDef& t : make_tiles()) {
        if (t.cls == TileClass::Water) s.water.push_back(t.name);
        if (t.cls == TileClass::Ladder) s.ladder.push_back(t.name);
        if (t.cls == TileClass::Passable) s.no_collision.push_back(t.name);
    }
    s.special = special_block_bases();
    s.coins = {"coin_gold", "coin_silver", "coin_bronze", "gem_blue", "gem_green", "gem_red", "gem_yellow"};
    s.hazards = {"spikes"};
    s.checkpoints = {"flag_green", "flag_red"};
    return s;
}

// ---------------------------------------------------------------- layout

namespace {

const std::map<char, const char*>& terrain_families() {
    static const std::map<char, const char*> m = {
        {'G', "grass"}, {'D', "dirt"}, {'S', "stone"}, {'A', "sand"}, {'N', "snow"}};
    return m;
}

const std::map<char, const char*>& single_tiles() {
    static const std::map<char, const char*> m = {
        {'a', "terrain_grass_ramp_long_up_a"}, {'b', "terrain_grass_ramp_long_up_b"},
        {'c', "terrain_grass_ramp_long_down_a"}, {'d', "terrain_grass_ramp_long_down_b"},
        {'?', "block_coin_active"},  {'!', "block_exclamation_active"}, {'*', "block_star_active"},
        {'+', "block_heart_active"}, {'B', "block_brick"},     {'C', "block_crate"},
        {'=', "bridge"},             {'o', "coin_gold"},       {'e', "gem_blue"},
        {'u', "deco_bush"},          {'t', "deco_grass"},      {'T', "deco_grass_tall"},
        {'r', "deco_flower_red"},    {'y', "deco_flower_yellow"}, {'l', "deco_flower_blue"},
        {'m', "deco_mushroom_red"},  {'n', "deco_mushroom_brown"}, {'k', "deco_rock"},
        {'f', "deco_fence"},         {'s', "deco_sign_arrow"}, {'p', "deco_plant"},
        {'x', "deco_shell"},         {'g', "flag_green"},      {'E', "sign_exit"},
        {'^', "spikes"},             {'Q', "flag_red"},        {'Y', "gem_yellow"},
        {'Z', "gem_red"},            {'J', "gem_green"},       {'I', "deco_cactus"},
        {'U', "deco_snowman"},       {'V', "deco_fence_broken"}, {'i', "deco_sign"},
        {'M', "block_metal"},        {'O', "block_stone"},     {'P', "block_plank"},
        {'X', "bridge_logs"},        {'z', "coin_silver"},
    };
    return m;
}

bool is_ramp(char c) { return c == 'a' || c == 'b' || c == 'c' || c == 'd'; }

// Half platforms of each terrain family.
const std::map<char, const char*>& half_families() {
    static const std::map<char, const char*> m = {
        {'h', "grass"}, {'v', "dirt"}, {'j', "stone"}, {'q', "sand"}, {'w', "snow"}};
    return m;
}

// Enemies other than frogs: type and whether the placement is mirrored
// (faces right).
const std::map<char, std::pair<const char*, bool>>& enemy_cells() {
    static const std::map<char, std::pair<const char*, bool>> m = {
        {'F', {"frog_idle", false}}, {'R', {"frog_idle", true}},   {'<', {"snail_idle", false}},
        {'>', {"snail_idle", true}}, {'{', {"bee_a", false}},       {'}', {"bee_a", true}}};
    return m;
}

}  // namespace

std::optional<Level> level_from_layout(const std::string& layout, std::string* error) {
    std::vector<std::string> rows;
    std::istringstream in(layout);
    for (std::string line; std::getline(in, line);) {
        // Comment lines are dropped before indexing, so row numbers, grid_y and error rows count
        // map lines only.
        if (!line.empty() && line[0] == '#') continue;  // comment lines
        rows.push_back(line);
    }
    // Cells above, below or left of the map and past the end of a short row all read as '.', so
    // the edges count as open air.
    auto at = [&](int x, int y) -> char {
        if (y < 0 || y >= static_cast<int>(rows.size())) return '.';
        const auto& r = rows[static_cast<std::size_t>(y)];
        return x >= 0 && x < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(x)] : '.';
    };
    auto ground = [&](int x, int y) { return terrain_families().contains(at(x, y)) || is_ramp(at(x, y)); };

    // The grid is as wide as the longest row; at() pads shorter rows with '.'.
    std::size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.size());
    Level level;
    // Column by column, so the files read from left to right like the level.
    for (int x = 0; x < static_cast<int>(width); ++x)
        for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
            const char c = at(x, y);
            std::string name;
            if (c == '.' || c == ' ') continue;
            if (auto f = terrain_families().find(c); f != terrain_families().end()) {
                const std::string base = std::string("terrain_") + f->second + "_";
                const char above = at(x, y - 1);
                // A terrain cell directly below an 'a' or 'd' ramp piece becomes that ramp's base
                // instead of an edge piece.
                if (above == 'a') name = base + "ramp_long_up_base";
                else if (above == 'd') name = base + "ramp_long_down_base";
                else {
                    const bool t = !ground(x, y - 1), l = !ground(x - 1, y), r = !ground(x + 1, y), b = !ground(x, y + 1);
                    static const char* pieces[16] = {
                        "center",   "bottom",      "right",      "bottom_right", "left",       "bottom_left",
                        "column",   "column_bottom", "top",      "block_mid",    "top_right",  "block_right",
                        "top_left", "block_left",  "column_top", "block"};
                    // Each open side sets a bit: top 8, left 4, right 2, bottom 1. Air above and
                    // to the left with ground right and below gives 12, top_left; air above only
                    // gives 8, top; a fully enclosed cell gives 0, center; an isolated cell gives
                    // 15, block.
                    name = base + pieces[(t ? 8 : 0) | (l ? 4 : 0) | (r ? 2 : 0) | (b ? 1 : 0)];
                }
            } else if (half_families().contains(c) || c == '-' || c == '~') {
                // Runs of the same character pick end pieces: neighbours on both sides give the
                // middle, only a left neighbour gives the right end, only a right neighbour gives
                // the left end, and a lone cell takes the bare name.
                const bool l = at(x - 1, y) == c, r = at(x + 1, y) == c;
                if (auto h = half_families().find(c); h != half_families().end())
                    name = std::string("terrain_") + h->second + "_half" + (l && r ? "_mid" : l ? "_right" : r ? "_left" : "");
                else {
                    const std::string base = c == '-' ? "platform_wood" : "platform_cloud";
                    name = base + (l && r ? "" : l ? "_right" : r ? "_left" : "");
                }
            } else if (c == 'W' || c == 'L') {
                const std::string base = c == 'W' ? "water" : "lava";
                // The top variant marks the surface: any cell whose upper neighbour is a different
                // character, including a cell on the first row.
                name = at(x, y - 1) == c ? base : base + "_top";
            } else if (c == 'H') {
                // A one-cell ladder has no H above, so it becomes ladder_top.
                name = at(x, y - 1) != 'H' ? "ladder_top" : at(x, y + 1) != 'H' ? "ladder_bottom" : "ladder_middle";
            } else if (auto e = enemy_cells().find(c); e != enemy_cells().end()) {
                // Enemies go to the entity list only and produce no tile.
                level.entities.push_back({e->second.first, x, y, e->second.second});
                continue;
            } else if (is_ramp(c)) {
                // A ramp takes the family of the ground it rises from.
                const char* family = "grass";
                // Scans down the column for the first terrain letter and keeps grass if there is
                // none.
                for (int below = y + 1; below < static_cast<int>(rows.size()); ++below) {
                    if (auto f = terrain_families().find(at(x, below)); f != terrain_families().end()) {
                        family = f->second;
                        break;
                    }
                }
                const std::string base = single_tiles().at(c);
                // Swaps the grass prefix of the template name for the found family; 'a' above
                // stone becomes terrain_stone_ramp_long_up_a.
                name = "terrain_" + std::string(family) + base.substr(std::string("terrain_grass").size());
            } else if (auto s = single_tiles().find(c); s != single_tiles().end()) {
                name = s->second;
            } else {
                // One unknown character fails the whole layout; the row reported excludes comment
                // lines.
                if (error) *error = "unknown layout character '" + std::string(1, c) + "' at column " + std::to_string(x) +
                                    ", row " + std::to_string(y);
                return std::nullopt;
            }
            // Layout tiles are never mirrored.
            level.tiles.push_back({name, x, y, false});
        }
    return level;
}

}  // namespace cloudhop::assetgen
