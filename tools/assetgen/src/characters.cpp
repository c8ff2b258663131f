/*
 * Draws the player character in five colours and seven poses, then crops each colour's frames to
 * one shared box. make_characters walks kSkins, builds the poses from frames(), and draw paints
 * each pose back to front, so later parts cover earlier ones. A Pose holds limb end points in
 * pixels of the 80×104 frame, and every pose starts as a copy of idle with some fields changed.
 * The head alone is also reachable through character_head and character_head_icon, which look a
 * colour up by its name.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "generate.hpp"

namespace cloudhop::assetgen {

namespace {

constexpr int kW = 80, kH = 104;
const Rgba kInk = hex(0x2c2438);
const Rgba kShoe = hex(0x4a4470);

struct Skin {
    const char* name;
    Rgba base, outline;
};

// The order of this table sets the order of the output sprites, since make_characters walks it
// from the start.
const Skin kSkins[] = {
    {"green", hex(0x7cce62), hex(0x23402e)},  {"beige", hex(0xf2cfa0), hex(0x5c3a2c)},
    {"pink", hex(0xff96be), hex(0x682848)},   {"purple", hex(0xb086ec), hex(0x382660)},
    {"yellow", hex(0xffd648), hex(0x684614)},
};

// Linear search by exact name; an unknown name throws std::invalid_argument carrying that name, so
// no default colour is ever drawn.
const Skin& skin(const std::string& name) {
    for (const auto& s : kSkins)
        if (name == s.name) return s;
    throw std::invalid_argument("unknown character colour " + name);
}

// Derives all four Material colours from the skin: outline, base, base lightened by 0.35 and base
// darkened by 0.2, in that order.
Material skin_material(const Skin& s) { return {s.outline, s.base, lighten(s.base, 0.35f), darken(s.base, 0.2f)}; }

enum class Face { Right, Back, Front };
enum class Mood { Happy, Squint, Open };

// Paints a head of radius r centred at (cx, cy); a back view adds only the hair tuft and returns
// before any eyes, cheeks or mouth.
void head(Image& img, float cx, float cy, float r, const Skin& s, Face face, Mood mood) {
    Mask m(img.w, img.h);
    m.circle(cx, cy, r);
    part(img, m, skin_material(s), 2, 4, 5);
    if (face == Face::Back) {
        // A little swirl of hair on the back of the head.
        Mask tuft(img.w, img.h);
        tuft.circle(cx, cy - r * 0.35f, r * 0.22f);
        Mask hole(img.w, img.h);
        hole.circle(cx + 1.5f, cy - r * 0.38f, r * 0.12f);
        // Cutting the smaller circle, set 1.5 px to the right and a little higher, out of the tuft
        // leaves a crescent that reads as a swirl.
        tuft.sub(hole);
        fill(img, tuft, darken(s.base, 0.2f));
        return;
    }
    // Turns the face toward +x when facing right; with r = 22 the eyes and mouth move 6.6 px
    // right, while front and back views keep them centred.
    const float look = face == Face::Right ? r * 0.3f : 0.0f;
    const float ex[2] = {cx + look - r * 0.3f, cx + look + r * 0.3f};
    const float ey = cy - r * 0.1f;
    for (float x : ex) {
        Mask cheek(img.w, img.h);
        // Each cheek sits 2 px further out than its eye, and intersecting with the head mask keeps
        // the blush inside the outline.
        cheek.ellipse(x + (x > cx + look ? 2.0f : -2.0f), cy + r * 0.38f, r * 0.17f, r * 0.1f);
        cheek.intersect(m);
        fill(img, cheek, mix(s.base, hex(0xff5a7a), 0.45f));
    }
    for (float x : ex) {
        // A squint swaps each eye for a short flat ink stroke and skips the white, pupil and
        // highlight.
        if (mood == Mood::Squint) {
            Mask lid(img.w, img.h);
            lid.capsule(x - r * 0.16f, ey + 1, x + r * 0.16f, ey + 1, 1.4f);
            fill(img, lid, kInk);
            continue;
        }
        Mask white(img.w, img.h);
        white.ellipse(x, ey, r * 0.2f, r * 0.29f);
        // Ink goes down on the grown mask first and white over the plain one, which leaves a 1 px
        // ink ring; reversing the order would hide the white.
        fill(img, white.dilated(1), kInk);
        fill(img, white, hex(0xffffff));
        Mask pupil(img.w, img.h);
        pupil.ellipse(x + (face == Face::Right ? r * 0.08f : 0.0f), ey + r * 0.05f, r * 0.11f, r * 0.18f);
        fill(img, pupil, kInk);
        // One white highlight pixel, shifted toward the look side when facing right and the other
        // way otherwise.
        img.set(static_cast<int>(x + (face == Face::Right ? r * 0.04f : -r * 0.04f)), static_cast<int>(ey - r * 0.06f),
                hex(0xffffff));
    }
    const float mx = cx + look, my = cy + r * 0.42f;
    Mask mouth(img.w, img.h);
    if (mood == Mood::Open) {
        mouth.ellipse(mx, my + 1, r * 0.13f, r * 0.15f);
        fill(img, mouth.dilated(1), kInk);
        fill(img, mouth, hex(0xd84a64));
    } else {
        // Subtracting the same circle moved 1.5 px up leaves a thin crescent, and removing every
        // row above my − 1 keeps only its lower curve as a smile.
        mouth.circle(mx, my - 2, r * 0.2f);
        Mask cut(img.w, img.h);
        cut.circle(mx, my - 3.5f, r * 0.2f);
        mouth.sub(cut);
        mouth.sub(Mask(img.w, img.h).rect(0, 0, img.w, static_cast<int>(my - 1)));
        fill(img, mouth, kInk);
    }
}

struct Limb {
    float x0, y0, x1, y1;
};

// The defaults are the standing layout; each limb runs from (x0, y0) at the body to (x1, y1) at
// the hand or foot.
struct Pose {
    float head_x = 40, head_y = 38, body_y = 66, body_ry = 12, body_rx = 14;
    Limb back_leg{34, 72, 34, 88}, front_leg{46, 72, 46, 88};
    Limb back_arm{30, 60, 26, 70}, front_arm{50, 60, 54, 70};
    Face face = Face::Right;
    Mood mood = Mood::Happy;
};

// With the default legs ending at y 88, the foot ellipse is centred at 91 = kGround − 5, and its 5
// px radius just reaches this line.
constexpr float kGround = 96.0f;  // every frame stands on this line

void leg(Image& img, const Limb& l, const Skin& s, bool front) {
    Mask m(img.w, img.h);
    m.capsule(l.x0, l.y0, l.x1, l.y1, 4.5f);
    part(img, m, skin_material(s), 2, 2, 3);
    Mask foot(img.w, img.h);
    const float fy = l.y1 + 3.0f;
    // The clamp stops a low foot from sinking: its centre never goes below kGround − 5, and the
    // rect cut removes every row from kGround down.
    foot.ellipse(l.x1 + 3.0f, std::min(fy, kGround - 5.0f), 8.0f, 5.0f);
    foot.sub(Mask(img.w, img.h).rect(0, static_cast<int>(kGround), img.w, img.h));
    // The back foot is the shoe colour darkened by 0.15, so it stands apart from the front foot.
    part(img, foot, material(front ? kShoe : darken(kShoe, 0.15f), kInk), 2, 2, 3);
}

void arm(Image& img, const Limb& l, const Skin& s) {
    Mask m(img.w, img.h);
    m.capsule(l.x0, l.y0, l.x1, l.y1, 3.5f);
    m.circle(l.x1, l.y1, 4.8f);
    part(img, m, skin_material(s), 2, 2, 3);
}

void hand(Image& img, const Limb& l, const Skin& s) {
    Mask m(img.w, img.h);
    m.circle(l.x1, l.y1, 4.8f);
    part(img, m, skin_material(s), 2, 2, 3);
}

// Order matters: back leg and back arm first, then body, belly, front leg and head. In a back view
// both arms are drawn before the body and the hands after the head, so the hands overlap it.
Image draw(const Pose& p, const Skin& s) {
    Image img(kW, kH);
    leg(img, p.back_leg, s, false);
    arm(img, p.back_arm, s);
    if (p.face == Face::Back) arm(img, p.front_arm, s);
    Mask body(kW, kH);
    body.ellipse(40, p.body_y, p.body_rx, p.body_ry);
    part(img, body, skin_material(s), 2, 3, 4);
    Mask belly(kW, kH);
    belly.ellipse(p.face == Face::Back ? 40.0f : 43.0f, p.body_y + 2, p.body_rx * 0.55f, p.body_ry * 0.6f);
    // The belly mask is built for every view but filled only when the face is visible.
    if (p.face != Face::Back) fill(img, belly, lighten(s.base, 0.45f));
    leg(img, p.front_leg, s, true);
    head(img, p.head_x, p.head_y, 22, s, p.face, p.mood);
    if (p.face != Face::Back) {
        arm(img, p.front_arm, s);
    } else {
        // Gripping the rungs: the hands show over the edge of the head.
        hand(img, p.back_arm, s);
        hand(img, p.front_arm, s);
    }
    return img;
}

struct Frame {
    const char* suffix;
    Pose pose;
};

// Hands and feet stay inside the width of the head, so every frame has the
// same outer columns: swapping frames against a wall never pushes pixels into it.
std::vector<Frame> frames() {
    // Idle differs from the Pose defaults only in its arms; every other pose copies it.
    Pose idle;
    idle.back_arm = {31, 63, 24, 74};
    idle.front_arm = {49, 63, 56, 74};
    Pose walk_a = idle;
    walk_a.head_y += 1;
    walk_a.body_y += 1;
    walk_a.back_leg = {34, 73, 29, 88};
    walk_a.front_leg = {46, 73, 50, 86};
    walk_a.back_arm = {31, 64, 26, 75};
    walk_a.front_arm = {49, 64, 56, 72};
    Pose walk_b = idle;
    walk_b.back_leg = {34, 72, 40, 88};
    walk_b.front_leg = {46, 72, 40, 83};
    walk_b.back_arm = {31, 63, 24, 71};
    walk_b.front_arm = {49, 63, 54, 76};
    Pose duck = idle;
    // Ducking drops the head by 24 px and the body by 14, and flattens and widens the body.
    duck.head_y = 62;
    duck.body_y = 80;
    duck.body_ry = 9;
    duck.body_rx = 16;
    duck.back_leg = {34, 84, 32, 88};
    duck.front_leg = {46, 84, 46, 88};
    duck.back_arm = {30, 82, 24, 88};
    duck.front_arm = {52, 82, 56, 88};
    duck.mood = Mood::Squint;
    Pose jump = idle;
    jump.back_leg = {34, 72, 30, 88};
    jump.front_leg = {46, 70, 50, 78};
    jump.back_arm = {31, 62, 24, 50};
    jump.front_arm = {49, 62, 56, 50};
    jump.mood = Mood::Open;
    // Seen from behind, gripping the rungs beside the head.
    Pose climb_a = idle;
    climb_a.face = Face::Back;
    climb_a.back_leg = {34, 72, 31, 88};
    climb_a.front_leg = {46, 70, 48, 80};
    climb_a.back_arm = {30, 62, 24, 30};
    climb_a.front_arm = {50, 62, 56, 50};
    // climb_b mirrors climb_a: the arm raised to y 30 and the lifted leg change sides, so the two
    // frames alternate.
    Pose climb_b = climb_a;
    climb_b.back_leg = {34, 70, 32, 80};
    climb_b.front_leg = {46, 72, 47, 88};
    climb_b.back_arm = {30, 62, 24, 50};
    climb_b.front_arm = {50, 62, 56, 30};
    return {{"idle", idle},   {"walk_a", walk_a}, {"walk_b", walk_b},   {"duck", duck},
            {"climb_a", climb_a}, {"climb_b", climb_b}, {"jump", jump}};
}

}  // namespace

// Returns the sprites of all seven poses for each skin, grouped by skin in kSkins order.
std::vector<Sprite> make_characters() {
    std::vector<Sprite> out;
    for (const Skin& s : kSkins) {
        std::vector<std::pair<std::string, Image>> imgs;
        // The box starts inverted (x0 = kW, x1 = 0), so the first frame's opaque box replaces it
        // outright.
        Image::Box box{kW, kH, 0, 0};
        for (const auto& f : frames()) {
            Image img = draw(f.pose, s);
            const auto b = img.opaque_box();
            // Grows the box to the union of every frame's opaque box for this skin.
            box = {std::min(box.x0, b.x0), std::min(box.y0, b.y0), std::max(box.x1, b.x1), std::max(box.y1, b.y1)};
            // Names follow "character_" + colour + "_" + suffix, for example
            // "character_green_idle".
            imgs.emplace_back(std::string("character_") + s.name + "_" + f.suffix, std::move(img));
        }
        // One box for every frame, so the collision box never changes size.
        for (auto& [name, img] : imgs) out.push_back({name, img.crop(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0)});
    }
    return out;
}

// Centre (32, 33) and radius 24 leave margin for the head's outline inside 64×64.
Image character_head_icon(const std::string& colour) {
    Image img(64, 64);
    character_head(img, 32, 33, 24, colour);
    return img;
}

// Always draws the front view with the happy mouth; an unknown colour throws from skin().
void character_head(Image& img, float cx, float cy, float r, const std::string& colour) {
    head(img, cx, cy, r, skin(colour), Face::Front, Mood::Happy);
}

}  // namespace cloudhop::assetgen
