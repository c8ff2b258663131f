// Checks generated art and sound together with the shipped level files:
// names the game looks up, sprite sizes and margins, sound formats, and the
// game's whole level check on every level: that it can be won (the game's
// solver plays it under the game's rules), what can be reached, what it
// needs, how hard it is and where it has dead ends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "files.hpp"
#include "playthrough.hpp"
#include "level.hpp"
#include "preview.hpp"
#include "wav.hpp"
#include "world/level/level_index.hpp"

namespace fs = std::filesystem;
using namespace cloudhop::assetgen;

namespace {

struct Report {
    int failures = 0;
    void fail(const std::string& what) {
        std::printf("FAIL %s\n", what.c_str());
        ++failures;
    }
    void check(bool ok, const std::string& what) {
        if (!ok) fail(what);
    }
};

std::string prefix_of(const std::string& name) { return name.substr(0, name.find('_')); }

// Transparent columns and rows between each side of the image and its pixels.
struct Margins {
    int left, top, right, bottom;
    bool within(int n) const { return left <= n && top <= n && right <= n && bottom <= n; }
};
Margins margins(const Image& img) {
    const auto b = img.opaque_box();
    if (b.empty()) return {img.w, img.h, img.w, img.h};
    return {b.x0, b.y0, img.w - b.x1, img.h - b.y1};
}
std::string describe(const Margins& m) {
    return "margins l" + std::to_string(m.left) + " t" + std::to_string(m.top) + " r" + std::to_string(m.right) + " b" +
           std::to_string(m.bottom);
}

void check_crisp_alpha(Report& r, const LoadedSheet& sheet, const std::string& label) {
    for (const auto& name : sheet.order) {
        const Image& img = sheet.sprites.at(name);
        const bool crisp = std::all_of(img.px.begin(), img.px.end(), [](Rgba c) { return c.a == 0 || c.a == 255; });
        r.check(crisp, label + " sprite " + name + " has soft alpha");
    }
}

void check_characters(Report& r, const LoadedSheet& chars) {
    static const char* kGreen[] = {"idle", "walk_a", "walk_b", "duck", "climb_a", "climb_b", "jump"};
    for (const char* f : kGreen)
        r.check(chars.sprites.contains(std::string("character_green_") + f), std::string("missing character_green_") + f);
    // Group frames by colour: character_<colour>_<frame>.
    std::map<std::string, std::vector<std::string>> colours;
    for (const auto& name : chars.order) {
        const auto a = name.find('_'), b = name.find('_', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        colours[name.substr(0, b)].push_back(name);
    }
    for (const auto& [colour, names] : colours) {
        const Image& idle = chars.sprites.at(names.front());
        Image::Box uni{idle.w, idle.h, 0, 0};
        for (const auto& n : names) {
            const Image& img = chars.sprites.at(n);
            r.check(img.w == idle.w && img.h == idle.h, n + " differs in size from " + names.front());
            const auto b = img.opaque_box();
            uni = {std::min(uni.x0, b.x0), std::min(uni.y0, b.y0), std::max(uni.x1, b.x1), std::max(uni.y1, b.y1)};
            // Frames swap under a standing body, so all of them stand on the bottom row.
            r.check(b.y1 == img.h, n + " does not reach the bottom row");
        }
        // The sprite that collides changes with the state (in the air, climbing),
        // so frames share their outer columns: a swap next to a wall cannot
        // push pixels into it and trap the player.
        for (const auto& n : names) {
            const auto b = chars.sprites.at(n).opaque_box();
            r.check(b.x0 == idle.opaque_box().x0 && b.x1 == idle.opaque_box().x1,
                    n + " reaches further left or right than " + names.front());
        }
        const Margins um{uni.x0, uni.y0, idle.w - uni.x1, idle.h - uni.y1};
        r.check(um.within(2), colour + " frames leave too much room: " + describe(um));
        r.check(margins(idle).within(2), names.front() + " does not hug its pixels: " + describe(margins(idle)));
        r.check(idle.h < 128 && idle.w < 64, colour + " is not smaller than two tiles");
    }
    if (chars.sprites.contains("character_green_idle") && chars.sprites.contains("character_green_duck")) {
        const auto idle = chars.sprites.at("character_green_idle").opaque_box();
        const auto duck = chars.sprites.at("character_green_duck").opaque_box();
        r.check(idle.y1 - idle.y0 > 64, "standing player fits under a one-tile gap");
        r.check(duck.y1 - duck.y0 < 64, "ducking player does not fit under a one-tile gap");
    }
}

void check_enemies(Report& r, const LoadedSheet& enemies) {
    r.check(!enemies.order.empty() && enemies.order.front() == "frog_idle", "frog_idle is not the first enemy sprite");
    r.check(enemies.sprites.contains("frog_jump"), "missing frog_jump");
    std::set<std::string> kinds;
    for (const auto& name : enemies.order) {
        kinds.insert(prefix_of(name));
        const Margins m = margins(enemies.sprites.at(name));
        r.check(m.within(2), name + " does not hug its pixels: " + describe(m));
    }
    r.check(kinds.size() > 1, "the enemy sheet offers only one kind");
    if (enemies.sprites.contains("frog_idle")) {
        const Image& f = enemies.sprites.at("frog_idle");
        r.check(f.w <= 64 && f.h <= 64, "frog_idle is larger than a tile");
        if (enemies.sprites.contains("frog_jump")) {
            const Image& j = enemies.sprites.at("frog_jump");
            r.check(j.w == f.w && j.h == f.h, "frog_jump differs in size from frog_idle");
        }
    }
}

void check_backgrounds(Report& r, const LoadedSheet& backs) {
    if (!backs.sprites.contains("background_clouds") || !backs.sprites.contains("background_solid_cloud")) {
        r.fail("missing background_clouds or background_solid_cloud");
        return;
    }
    const Image& strip = backs.sprites.at("background_clouds");
    const Image& solid = backs.sprites.at("background_solid_cloud");
    const Rgba fillc = solid.get(0, 0);
    r.check(std::all_of(solid.px.begin(), solid.px.end(), [&](Rgba c) { return c == fillc; }),
            "background_solid_cloud is not one plain colour");
    bool bottom_matches = true;
    for (int x = 0; x < strip.w; ++x) bottom_matches = bottom_matches && strip.get(x, strip.h - 1) == fillc;
    r.check(bottom_matches, "the cloud strip's bottom row does not match the solid fill");
    // Wrapping: the last column must lead into the first as neighbours inside do.
    auto differing_rows = [&](int xa, int xb) {
        int n = 0;
        for (int y = 0; y < strip.h; ++y) n += strip.get(xa, y) == strip.get(xb, y) ? 0 : 1;
        return n;
    };
    const int edge_diff = differing_rows(strip.w - 1, 0);
    int worst_inner = 0;
    for (int x = 1; x < strip.w; ++x) worst_inner = std::max(worst_inner, differing_rows(x - 1, x));
    r.check(edge_diff <= worst_inner, "the cloud strip shows a seam where it repeats");
}

void check_tiles(Report& r, const LoadedSheet& tiles, const Settings& settings) {
    r.check(tiles.order.size() >= 150, "fewer than 150 tiles");
    for (const auto& name : tiles.order) {
        const Image& img = tiles.sprites.at(name);
        r.check(img.w == 64 && img.h == 64, "tile " + name + " is not 64x64");
    }
    for (const char* need : {"hud_player_yellow", "sign_exit"})
        r.check(tiles.sprites.contains(need), std::string("missing tile ") + need);
    for (const auto* list : {&settings.water, &settings.ladder, &settings.no_collision, &settings.coins,
                             &settings.hazards, &settings.checkpoints})
        for (const auto& n : *list) r.check(tiles.sprites.contains(n), "settings name " + n + " is not a tile");
    for (const auto& n : settings.special) {
        r.check(tiles.sprites.contains(n), "special block " + n + " has no spent tile");
        r.check(tiles.sprites.contains(n + "_active"), "special block " + n + " has no _active tile");
    }
    // Water is drawn scrolled within its cell, so each row must wrap around.
    for (const auto& n : settings.water) {
        if (!tiles.sprites.contains(n)) continue;
        const Image& img = tiles.sprites.at(n);
        int jumps = 0;
        for (int y = 0; y < img.h; ++y) {
            const Rgba a = img.get(63, y), b = img.get(0, y);
            if ((a.a == 0) != (b.a == 0)) ++jumps;
        }
        r.check(jumps <= 1, "water tile " + n + " does not wrap around horizontally");
    }
}

void check_sounds(Report& r, const fs::path& assets) {
    static const char* kFiles[] = {"music/level1.wav", "sfx/player-jump.wav", "sfx/player-dead.wav",
                                   "sfx/player-climbing.wav", "sfx/player-win.wav", "sfx/enemy-dead.wav",
                                   "sfx/coin.wav",        "sfx/checkpoint.wav"};
    std::optional<std::tuple<int, int, int>> format;
    for (const char* f : kFiles) {
        const auto bytes = read_file(assets / f);
        if (!bytes) {
            r.fail(std::string("missing ") + f);
            continue;
        }
        WavInfo info;
        std::string error;
        if (!parse_wav(*bytes, info, error)) {
            r.fail(std::string(f) + ": " + error);
            continue;
        }
        r.check(info.format == 1 && info.bits == 16, std::string(f) + " is not 16-bit PCM");
        const auto fmt = std::tuple{info.sample_rate, info.channels, info.bits};
        if (!format) format = fmt;
        r.check(*format == fmt, std::string(f) + " differs in format from the other sounds");
        const std::size_t frames = info.samples.size() / static_cast<std::size_t>(std::max(1, info.channels));
        r.check(frames > 0, std::string(f) + " is empty");
        if (frames == 0) continue;
        // Sounds start and end at silence so restarting a loop cannot click.
        const auto quiet = [&](std::size_t frame) {
            for (int c = 0; c < info.channels; ++c)
                if (std::abs(info.samples[frame * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)]) > 64)
                    return false;
            return true;
        };
        r.check(quiet(0) && quiet(frames - 1), std::string(f) + " does not start and end at silence");
        if (std::string(f) == "music/level1.wav") {
            r.check(static_cast<double>(frames) / info.sample_rate >= 30.0, "the music is shorter than 30 s");
            r.check(bytes->size() < 6u * 1024 * 1024, "the music file is larger than 6 MB");
        }
    }
}

// ---------------------------------------------------------------- the level on the grid

struct Grid {
    std::map<std::pair<int, int>, std::string> cells;
    std::set<std::string> water, ladder, passable;
    int min_x = 0, max_x = 0, max_y = 0;

    const std::string* at(int x, int y) const {
        auto it = cells.find({x, y});
        return it == cells.end() ? nullptr : &it->second;
    }
    bool is_water(int x, int y) const { return at(x, y) && water.contains(*at(x, y)); }
    bool is_ladder(int x, int y) const { return at(x, y) && ladder.contains(*at(x, y)); }
    bool solid(int x, int y) const {
        if (x < min_x || x > max_x) return true;  // the world's side walls
        const std::string* n = at(x, y);
        return n && !water.contains(*n) && !ladder.contains(*n) && !passable.contains(*n);
    }
    bool ramp(int x, int y) const { return at(x, y) && at(x, y)->find("ramp") != std::string::npos; }
    // The player is about two cells tall: it stands in row r with its head in r - 1.
    bool free_body(int x, int r) const {
        return !solid(x, r) && !solid(x, r - 1) && !is_water(x, r) && !is_water(x, r - 1);
    }
    bool standing(int x, int r) const { return free_body(x, r) && solid(x, r + 1); }
    // Drops from (x, r) to where it lands; none when it lands in water or falls out.
    std::optional<int> fall(int x, int r) const {
        for (; r <= max_y + 1; ++r) {
            if (!free_body(x, r)) return std::nullopt;
            if (solid(x, r + 1)) return r;
        }
        return std::nullopt;
    }
};

// Walk, ramp, fall, jump (up to two rows, a few columns) and ladder moves.
std::set<std::pair<int, int>> reachable(const Grid& g, int start_x, int start_r) {
    std::set<std::pair<int, int>> seen;
    std::queue<std::pair<int, int>> todo;
    auto push = [&](int x, int r) {
        if (seen.insert({x, r}).second) todo.push({x, r});
    };
    push(start_x, start_r);
    while (!todo.empty()) {
        const auto [x, r] = todo.front();
        todo.pop();
        for (int dir : {-1, 1}) {
            const int nx = x + dir;
            if (g.free_body(nx, r)) {
                if (auto land = g.fall(nx, r)) push(nx, *land);
            } else if (g.ramp(nx, r) && g.free_body(nx, r - 1)) {
                push(nx, r - 1);
            }
            for (int h = 1; h <= 2; ++h) {
                bool clear = true;
                for (int k = 1; k <= h; ++k) clear = clear && g.free_body(x, r - k);
                if (!clear) break;
                // A full jump carries the player over three open cells.
                const int reach = h == 2 ? 2 : 4;
                for (int step = 1; step <= reach; ++step) {
                    const int jx = x + dir * step;
                    if (!g.free_body(jx, r - h)) break;
                    if (auto land = g.fall(jx, r - h)) push(jx, *land);
                }
            }
        }
        // Ladders: climb the whole run of ladder cells, step off at any rung.
        if (g.is_ladder(x, r) || g.is_ladder(x, r - 1)) {
            int top = g.is_ladder(x, r - 1) ? r - 1 : r, bottom = r;
            while (g.is_ladder(x, top - 1)) --top;
            while (g.is_ladder(x, bottom + 1)) ++bottom;
            for (int y = top; y <= bottom + 1; ++y)
                for (int dir : {-1, 1})
                    if (g.standing(x + dir, y - 1)) push(x + dir, y - 1);
        }
    }
    return seen;
}

// `first` adds what the first level promises: room, blocks and frogs in
// number; every level must be playable from the spawn point to its exit.
void check_level(Report& r, const LoadedSheet& tiles, const LoadedSheet& enemies, const Settings& settings,
                 const std::vector<PlacedTile>& placed, const std::vector<PlacedEntity>& entities,
                 bool first = true) {
    for (const auto& t : placed) r.check(tiles.sprites.contains(t.name), "level tile " + t.name + " is not in the sheet");
    for (const auto& e : entities) r.check(enemies.sprites.contains(e.type), "entity " + e.type + " is not in the sheet");
    if (placed.empty()) {
        r.fail("the level has no tiles");
        return;
    }
    Grid g;
    g.water = {settings.water.begin(), settings.water.end()};
    g.ladder = {settings.ladder.begin(), settings.ladder.end()};
    g.passable = {settings.no_collision.begin(), settings.no_collision.end()};
    g.min_x = g.max_x = placed.front().gx;
    for (const auto& t : placed) {
        g.cells.emplace(std::pair{t.gx, t.gy}, t.name);
        g.min_x = std::min(g.min_x, t.gx);
        g.max_x = std::max(g.max_x, t.gx);
        g.max_y = std::max(g.max_y, t.gy);
    }
    r.check(g.max_x - g.min_x + 1 >= 80, "the level is narrower than 80 columns");

    // The player appears at (100, 100) and falls; columns 1 and 2 lie under it.
    std::optional<std::pair<int, int>> spawn;
    for (int x : {1, 2})
        if (auto land = g.fall(x, 2); land && !spawn) spawn = {x, *land};
    if (!spawn) {
        r.fail("nothing to land on below the spawn point");
        return;
    }
    // Whether the exit can be reached is the playthrough's to say, under the
    // game's own rules; the grid serves the rough design checks below.
    const auto seen = reachable(g, spawn->first, spawn->second);
    r.check(std::any_of(placed.begin(), placed.end(), [](const PlacedTile& t) { return t.name == "sign_exit"; }),
            "the level has no sign_exit");
    if (!first) return;

    // Active blocks count when a standing player's head is at most ~150 px below them.
    std::set<std::string> bases(settings.special.begin(), settings.special.end());
    int bumpable = 0;
    for (const auto& t : placed) {
        const std::string suffix = "_active";
        if (t.name.size() <= suffix.size() || !t.name.ends_with(suffix)) continue;
        if (!bases.contains(t.name.substr(0, t.name.size() - suffix.size()))) continue;
        const bool near = seen.contains({t.gx, t.gy + 2}) && !g.solid(t.gx, t.gy + 1);
        const bool far = seen.contains({t.gx, t.gy + 3}) && g.free_body(t.gx, t.gy + 2);
        if (near || far) ++bumpable;
    }
    r.check(bumpable >= 3, "fewer than three active special blocks can be bumped");

    int frogs = 0;
    for (const auto& e : entities) {
        if (!e.type.starts_with("frog")) continue;
        const bool lands = !g.solid(e.gx, e.gy) && [&] {
            for (int y = e.gy; y <= g.max_y; ++y) {
                if (g.is_water(e.gx, y)) return false;
                if (g.solid(e.gx, y + 1)) return true;
            }
            return false;
        }();
        r.check(lands, "frog at (" + std::to_string(e.gx) + "," + std::to_string(e.gy) + ") does not stand on ground");
        frogs += lands ? 1 : 0;
    }
    r.check(frogs >= 5, "fewer than five frogs on the ground");
}

void print_report(const std::string& prefix, const std::string& report) {
    for (size_t at = 0; at < report.size();) {
        const size_t end = report.find('\n', at);
        std::printf("%s%s\n", prefix.c_str(), report.substr(at, end - at).c_str());
        at = end == std::string::npos ? report.size() : end + 1;
    }
}

// Any problem of the level check (a coin or flag out of reach, a dead end)
// fails the build, as an unwinnable level does; so does a place where
// people die that a perfect player passes (the layout rules).
void check_problems(Report& r, const std::string& prefix, const PlaythroughResult& run) {
    r.check(run.problems == 0, prefix + std::to_string(run.problems) + " problems in the level check");
    r.check(run.layoutIssues == 0, prefix + std::to_string(run.layoutIssues) + " layout rules broken");
}

std::optional<std::string> read_text(const fs::path& p) {
    auto b = read_file(p);
    if (!b) return std::nullopt;
    return std::string(b->begin(), b->end());
}

// The levels in data/levels/<folder>/: the same names and layout rules as
// the first level, and won by the solver with the shared settings. Their
// kept routes are replayed by the tests. Without `play`, only the files.
std::map<std::string, int> check_further_levels(Report& r, std::map<std::string, LoadedSheet>& sheets,
                                               const Settings& settings, const fs::path& assets,
                                               const fs::path& data, bool play) {
    std::map<std::string, int> difficulties;
    std::vector<fs::path> folders;
    std::error_code ec;
    for (fs::directory_iterator it(data / "levels", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory()) folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        const std::string name = "levels/" + folder.filename().string();
        std::string error;
        const auto level_text = read_text(folder / "level.json");
        const auto entity_text = read_text(folder / "entities.json");
        std::optional<std::vector<PlacedTile>> placed;
        std::optional<std::vector<PlacedEntity>> entities;
        if (!level_text || !(placed = read_level(*level_text, &error))) r.fail(name + "/level.json: " + error);
        if (!entity_text || !(entities = read_entities(*entity_text, &error))) r.fail(name + "/entities.json: " + error);
        if (!placed || !entities) continue;
        r.check(level_json(*placed) == *level_text, name + "/level.json is not in the game's own layout");
        r.check(entities_json(*entities) == *entity_text, name + "/entities.json is not in the game's own layout");
        Report local;
        check_level(local, sheets["tiles"], sheets["enemies"], settings, *placed, *entities, false);
        if (local.failures > 0) r.fail(name + " has the failures above");
        if (!play) continue;
        const auto run = play_level(assets, folder, data / "settings.json");
        print_report(name + ": playthrough: ", run.report);
        r.check(run.won, name + ": the exit cannot be reached: " + run.story);
        check_problems(r, name + ": ", run);
        difficulties[folder.filename().string()] = run.difficulty;
    }
    return difficulties;
}

// The levels are played in the index's order, so each is to be harder
// than the one before: the level check's difficulty rises from the first.
void check_rising_difficulty(Report& r, const fs::path& data, int first, const std::map<std::string, int>& further) {
    const auto text = read_text(data / "levels" / "index.json");
    if (!text || first < 0) return;
    auto index = cloudhop::ParseLevelIndex(*text);
    if (!index) return;
    std::string before = "the first level";
    int previous = first;
    for (const auto& entry : index->levels) {
        const auto it = further.find(entry.folder);
        if (it == further.end() || it->second < 0) return;
        r.check(it->second > previous, "levels/" + entry.folder + " (difficulty " + std::to_string(it->second) +
                                           ") is not harder than " + before + " (difficulty " +
                                           std::to_string(previous) + ") before it");
        before = "levels/" + entry.folder;
        previous = it->second;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // --no-playthrough: the files, art and sounds alone, without the
    // searches that win each level.
    const bool play = !(argc == 4 && std::string_view(argv[1]) == "--no-playthrough");
    if (argc != (play ? 3 : 4)) {
        std::fprintf(stderr, "usage: cloudhop-assetcheck [--no-playthrough] <assets-dir> <data-dir>\n");
        return 2;
    }
    const fs::path assets = argv[argc - 2], data = argv[argc - 1];
    Report r;
    std::map<std::string, LoadedSheet> sheets;
    for (const char* kind : {"tiles", "characters", "enemies", "backgrounds"}) {
        std::string error;
        auto s = load_sheet(assets / (std::string("spritesheet-") + kind + "-default.xml"), &error);
        if (!s) {
            r.fail(std::string(kind) + " sheet: " + error);
            continue;
        }
        check_crisp_alpha(r, *s, kind);
        sheets[kind] = std::move(*s);
    }
    std::string error;
    const auto level_text = read_text(data / "level.json");
    const auto entity_text = read_text(data / "entities.json");
    const auto settings_text = read_text(data / "settings.json");
    std::optional<std::vector<PlacedTile>> placed;
    std::optional<std::vector<PlacedEntity>> entities;
    std::optional<Settings> settings;
    if (!level_text || !(placed = read_level(*level_text, &error))) r.fail("level.json: " + error);
    if (!entity_text || !(entities = read_entities(*entity_text, &error))) r.fail("entities.json: " + error);
    if (!settings_text || !(settings = read_settings(*settings_text, &error))) r.fail("settings.json: " + error);
    // The shipped files are written exactly as the game writes them.
    if (placed) r.check(level_json(*placed) == *level_text, "level.json is not in the game's own layout");
    if (entities) r.check(entities_json(*entities) == *entity_text, "entities.json is not in the game's own layout");

    int firstDifficulty = -1;
    if (sheets.size() == 4 && placed && entities && settings) {
        check_tiles(r, sheets["tiles"], *settings);
        check_characters(r, sheets["characters"]);
        check_enemies(r, sheets["enemies"]);
        check_backgrounds(r, sheets["backgrounds"]);
        check_level(r, sheets["tiles"], sheets["enemies"], *settings, *placed, *entities);
        if (play && !placed->empty()) {
            const auto run = play_level(assets, data);
            firstDifficulty = run.difficulty;
            print_report("playthrough: ", run.report);
            r.check(run.won, "the exit cannot be reached: " + run.story);
            check_problems(r, "", run);
        }
    }
    if (sheets.size() == 4 && settings) {
        const auto difficulties = check_further_levels(r, sheets, *settings, assets, data, play);
        if (play) check_rising_difficulty(r, data, firstDifficulty, difficulties);
    }
    check_sounds(r, assets);
    if (r.failures == 0) std::printf("assetcheck: every check passed\n");
    return r.failures == 0 ? 0 : 1;
}
