#include "playthrough.hpp"

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>
#include <set>

namespace cloudhop::assetgen {

namespace {

constexpr float kGravity = 1200.0f, kWalk = 200.0f, kJump = -620.0f, kClimb = 120.0f;
constexpr int kStep = 12;

struct Map {
    const LoadedSheet& sheet;
    std::vector<PlacedTile> tiles;
    std::set<std::string> water, ladder, passable;
    float left = 0, right = 0;

    static bool overlaps(const PlacedTile& t, float x, float y, float w, float h) {
        const float cx = static_cast<float>(64 * t.gx), cy = static_cast<float>(64 * t.gy);
        return cx < x + w && x < cx + 64 && cy < y + h && y < cy + 64;
    }
    bool any_of_class(const std::set<std::string>& cls, float x, float y, float w, float h) const {
        return std::any_of(tiles.begin(), tiles.end(),
                           [&](const PlacedTile& t) { return cls.contains(t.name) && overlaps(t, x, y, w, h); });
    }
    bool collides(const Image* body, float x, float y, float w, float h) const {
        for (const auto& t : tiles) {
            if (!overlaps(t, x, y, w, h)) continue;
            if (water.contains(t.name) || ladder.contains(t.name) || passable.contains(t.name)) continue;
            auto it = sheet.sprites.find(t.name);
            if (it == sheet.sprites.end()) return true;
            const Image& p = it->second;
            const float cl = static_cast<float>(64 * t.gx), ct = static_cast<float>(64 * t.gy);
            const float x0 = std::max(x, cl), x1 = std::min(cl + 64, x + w);
            const float y0 = std::max(y, ct), y1 = std::min(ct + 64, y + h);
            for (float py = y0; py <= y1; py += 1.0f)
                for (float px = x0; px <= x1; px += 1.0f) {
                    int col = static_cast<int>(px - cl);
                    if (t.flipped) col = p.w - col - 1;
                    const int row = static_cast<int>(py - ct);
                    if (col < 0 || col >= p.w || row < 0 || row >= p.h) continue;
                    if (p.get(col, row).a <= 10) continue;
                    if (!body) return true;
                    const int bc = static_cast<int>(px - x), br = static_cast<int>(py - y);
                    if (bc < 0 || bc >= body->w || br < 0 || br >= body->h) continue;
                    if (body->get(bc, br).a > 10) return true;
                }
        }
        return false;
    }
};

struct Body {
    float x, y, vx = 0, vy = 0, w, h;
    bool on_ground = false, gravity = true;
    // Asked afresh at every test, as the game's sprite depends on the state
    // of the body at that moment (it is in the air until it lands).
    std::function<const Image*(const Body&)> sprite;

    bool hit(const Map& m) const { return m.collides(sprite(*this), x, y, w, h); }

    void slide(const Map& m, bool horizontal, float delta) {
        if (delta == 0) return;
        const float s = delta < 0 ? -1.0f : 1.0f;
        float left = std::abs(delta);
        while (left > 0) {
            const float step = left < 1 ? left : 1;
            left -= step;
            (horizontal ? x : y) += s * step;
            if (!hit(m)) continue;
            if (horizontal) {
                for (int i = 0; i < kStep; ++i) {
                    y -= 1;
                    if (!hit(m)) return;
                }
                y += kStep;
                x -= s * step;
                vx = 0;
            } else {
                y -= s * step;
                if (s > 0) on_ground = true;
                vy = 0;
            }
            return;
        }
    }

    void update(const Map& m, float dt) {
        if (gravity) vy += kGravity * dt;
        const bool was = on_ground;
        on_ground = false;
        slide(m, true, vx * dt);
        slide(m, false, vy * dt);
        if (was && !on_ground && vy >= 0) {
            for (int i = 0; i < kStep; ++i) {
                y += 1;
                if (hit(m)) {
                    y -= 1;
                    on_ground = true;
                    vy = 0;
                    return;
                }
            }
            y -= kStep;
        }
    }
};

}  // namespace

PlaythroughResult play_level(const LoadedSheet& tiles, const LoadedSheet& characters, const Settings& settings,
                             const std::vector<PlacedTile>& placed) {
    Map map{tiles, placed, {settings.water.begin(), settings.water.end()},
            {settings.ladder.begin(), settings.ladder.end()},
            {settings.no_collision.begin(), settings.no_collision.end()}, 0, 0};
    int min_gx = placed.front().gx, max_gx = placed.front().gx;
    for (const auto& t : placed) min_gx = std::min(min_gx, t.gx), max_gx = std::max(max_gx, t.gx);
    map.left = static_cast<float>(64 * min_gx);
    map.right = static_cast<float>(64 * (max_gx + 1));

    auto frame = [&](const char* f) { return &characters.sprites.at(std::string("character_green_") + f); };
    const Image* idle = frame("idle");
    Body b{100, 100, 0, 0, static_cast<float>(idle->w), static_cast<float>(idle->h), false, true, {}};
    bool climbing = false, up_was_down = false;
    float walk_timer = 0, climb_timer = 0;
    int walk_frame = 0, climb_frame = 0;
    b.sprite = [&](const Body& body) {
        if (climbing) return frame(climb_frame ? "climb_b" : "climb_a");
        if (!body.on_ground) return frame("jump");
        if (body.vx != 0) return frame(walk_frame ? "walk_b" : "walk_a");
        return idle;
    };
    const float dt = 1.0f / 60.0f;
    float best_x = b.x, best_time = 0;

    for (int tick = 0; tick < 60 * 180; ++tick) {
        const float time = static_cast<float>(tick) * dt;
        const bool on_ladder = map.any_of_class(map.ladder, b.x, b.y, b.w, b.h);

        // The player's intent: onwards to the right, up ladders, over walls and gaps.
        bool up = false;
        if (on_ladder && (climbing || b.on_ground)) {
            up = true;
        } else if (b.on_ground) {
            Body probe = b;
            probe.x += 3;
            probe.y -= kStep;
            const bool wall = probe.hit(map);
            const float ahead = b.x + b.w + 4;
            const bool floor_ahead = map.collides(nullptr, ahead, b.y + b.h, 1, 24);
            up = (wall || !floor_ahead) && !up_was_down;
        }
        const bool jump_pressed = up && !up_was_down;
        b.vx = kWalk;
        if (climbing) {
            b.vy = up ? -kClimb : 0;
            b.gravity = false;
            if (!on_ladder) {
                climbing = false;
                b.gravity = true;
            }
        }
        if (!climbing) {
            if (on_ladder && up && b.on_ground) {
                climbing = true;
                b.gravity = false;
                b.vx = 0;
                b.vy = -kClimb;
            } else if (jump_pressed && b.on_ground) {
                b.vy = kJump;
            }
        }
        up_was_down = up;
        if (climbing) {
            walk_frame = 0, walk_timer = 0;
            climb_timer += dt;
            if (climb_timer >= 0.18f) climb_timer = 0, climb_frame = 1 - climb_frame;
        } else if (b.vx != 0 && b.on_ground) {
            walk_timer += dt;
            if (walk_timer >= 0.12f) walk_timer = 0, walk_frame = 1 - walk_frame;
        } else {
            walk_frame = 0, walk_timer = 0;
        }
        if (map.any_of_class(map.water, b.x, b.y, b.w, b.h))
            return {false, "fell into water at x=" + std::to_string(static_cast<int>(b.x))};
        b.update(map, dt);
        if (b.x < map.left) b.x = map.left, b.vx = 0;
        if (b.x + b.w > map.right) b.x = map.right - b.w, b.vx = 0;
        for (const auto& t : placed)
            if (t.name == "sign_exit" && Map::overlaps(t, b.x, b.y, b.w, b.h))
                return {true, "reached the exit after " + std::to_string(static_cast<int>(time)) + " s"};
        if (b.y > static_cast<float>(64 * 20)) return {false, "fell out of the world at x=" + std::to_string(static_cast<int>(b.x))};
        if (b.x > best_x + 1) best_x = b.x, best_time = time;
        if (time - best_time > 8.0f) return {false, "got stuck at x=" + std::to_string(static_cast<int>(b.x)) + ", y=" + std::to_string(static_cast<int>(b.y))};
    }
    return {false, "ran out of time"};
}

}  // namespace cloudhop::assetgen
