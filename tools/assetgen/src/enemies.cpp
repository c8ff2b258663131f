/*
 * Draws two frames for each of five enemy kinds on an 80×72 canvas and returns them as cropped,
 * named sprites. Each drawing function takes one bool that picks its second frame, and paints
 * parts back to front with the shared eye and smile helpers. make_enemies pairs the two frame
 * names with a function through Group; the frog's two frames are cropped to their union box, and
 * every other frame is cropped to its own box.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "generate.hpp"

namespace cloudhop::assetgen {

namespace {

constexpr int kW = 80, kH = 72;
const Rgba kInk = hex(0x2c2438);

// Draws the ink ring, the white and a pupil moved by (look_x, look_y), then a highlight pixel;
// with lid set, the top of the eye down to y − 0.25r is repainted in lid_c.
void eye(Image& img, float x, float y, float r, float look_x, float look_y, bool lid = false, Rgba lid_c = {}) {
    Mask white(img.w, img.h);
    white.circle(x, y, r);
    fill(img, white.dilated(1), kInk);
    fill(img, white, hex(0xffffff));
    Mask pupil(img.w, img.h);
    pupil.ellipse(x + look_x, y + look_y, r * 0.5f, r * 0.62f);
    fill(img, pupil, kInk);
    img.set(static_cast<int>(x + look_x - r * 0.2f), static_cast<int>(y + look_y - r * 0.3f), hex(0xffffff));
    if (lid) {
        Mask l(img.w, img.h);
        l.circle(x, y, r);
        // Keeping only the rows above y − 0.25r turns the lid into the top cap of the eye circle.
        l.intersect(Mask(img.w, img.h).rect(0, 0, img.w, static_cast<int>(y - r * 0.25f)));
        fill(img, l, lid_c);
    }
}

// Same method as the character's smile: a circle 0.5r above y, minus a copy 1.6 px higher, with
// the rows above y − 0.3r removed, leaves a lower arc.
void smile(Image& img, float x, float y, float r) {
    Mask m(img.w, img.h);
    m.circle(x, y - r * 0.5f, r);
    Mask cut(img.w, img.h);
    cut.circle(x, y - r * 0.5f - 1.6f, r);
    m.sub(cut);
    m.sub(Mask(img.w, img.h).rect(0, 0, img.w, static_cast<int>(y - r * 0.3f)));
    fill(img, m, kInk);
}

// ---------------------------------------------------------------- frog (faces left)

const Material kFrog = {hex(0x1a4a40), hex(0x3fb88a), hex(0x7ee2b0), hex(0x2a8c6c)};
// Shares kFrog's outline, so belly and body meet without a second outline colour.
const Material kFrogBelly = {hex(0x1a4a40), hex(0xf6e496), hex(0xfff6c8), hex(0xdcc070)};
// Both frames put their feet on this line; standing feet are centred 3 px above it with vertical
// radii of 3.5 and 3.
constexpr float kFrogGround = 60.0f;

// hop false gives the standing frame and hop true the mid-air frame; the frames share no drawing
// code.
Image frog(bool hop) {
    Image img(kW, kH);
    if (!hop) {
        Mask thigh(kW, kH);
        thigh.ellipse(52, 48, 12, 10);
        Mask foot(kW, kH);
        foot.ellipse(52, kFrogGround - 3, 10, 3.5f);
        part(img, foot, kFrog, 2, 1, 2);
        Mask front(kW, kH);
        front.capsule(22, 50, 19, kFrogGround - 4, 3.5f);
        front.ellipse(16, kFrogGround - 3, 7, 3);
        part(img, front, kFrog, 2, 1, 2);
        Mask body(kW, kH);
        body.ellipse(36, 42, 23, 16);
        part(img, body, kFrog, 2, 4, 5);
        Mask belly(kW, kH);
        belly.ellipse(30, 51, 14, 7);
        belly.intersect(body);
        shade_fill(img, belly, kFrogBelly, 0, 3);
        // The thigh mask is made first but painted after body and belly, so it sits in front of
        // both.
        part(img, thigh, kFrog, 2, 3, 4);
        Mask bumps(kW, kH);
        bumps.circle(24, 28, 8.5f).circle(40, 26, 8.5f);
        // The bumps go on after the body so the eyes, centred in them, rise above the outline.
        part(img, bumps, kFrog, 2, 3, 0);
        eye(img, 24, 27, 7, -2.0f, 0.8f);
        eye(img, 40, 25, 7, -2.0f, 0.8f);
        smile(img, 21, 41, 7);
        Mask cheek(kW, kH);
        cheek.ellipse(33, 40, 3.5f, 2);
        fill(img, cheek, hex(0xff9ab0));
        return img;
    }
    // Mid-hop: stretched forward, back legs kicked out behind.
    Mask back_leg(kW, kH);
    // The kicked-back leg is painted first so the body covers where it joins.
    back_leg.capsule(48, 44, 58, 53, 5.5f);
    back_leg.ellipse(58, kFrogGround - 4, 6, 4);
    part(img, back_leg, kFrog, 2, 2, 3);
    Mask body(kW, kH);
    body.ellipse(36, 41, 22, 14);
    part(img, body, kFrog, 2, 4, 5);
    Mask belly(kW, kH);
    belly.ellipse(30, 49, 14, 6);
    belly.intersect(body);
    shade_fill(img, belly, kFrogBelly, 0, 3);
    Mask front(kW, kH);
    front.capsule(22, 47, 15, 55, 3.5f);
    front.ellipse(13, 56, 5, 3);
    part(img, front, kFrog, 2, 1, 2);
    Mask bumps(kW, kH);
    bumps.circle(24, 28, 8.5f).circle(40, 27, 8.5f);
    part(img, bumps, kFrog, 2, 3, 0);
    // Pupils look up (negative look_y) mid-hop, where the standing frame looks slightly down.
    eye(img, 24, 27, 7, -2.2f, -0.6f);
    eye(img, 40, 26, 7, -2.2f, -0.6f);
    Mask mouth(kW, kH);
    mouth.ellipse(19, 40, 3.5f, 3.5f);
    fill(img, mouth.dilated(1), kInk);
    fill(img, mouth, hex(0xd84a64));
    return img;
}

// ---------------------------------------------------------------- slime

Image slime(bool squash) {
    Image img(kW, kH);
    const Material m = {hex(0x233a78), hex(0x6aa8ff), hex(0xb4d6ff), hex(0x4a7ee0)};
    // Squashing adds 4 px of width and takes 4 px of height; cy = 60 − ry keeps the base on row
    // 60, e.g. ry 19 gives cy 41 and ry 15 gives 45.
    const float rx = squash ? 25.0f : 21.0f, ry = squash ? 15.0f : 19.0f;
    const float cy = 60.0f - ry;
    Mask body(kW, kH);
    // The ellipse is centred 4 px lower and 4 px taller, reaching row 68, and removing rows 60 and
    // below gives the slime a flat base.
    body.ellipse(40, cy + 4, rx, ry + 4);
    body.sub(Mask(kW, kH).rect(0, 60, kW, kH));
    part(img, body, m, 2, 4, 5);
    Mask shine(kW, kH);
    shine.ellipse(49, cy - 4, 4, 3);
    fill(img, shine, hex(0xffffff));
    eye(img, 30, cy + 2, 5, -1.5f, 0.5f);
    eye(img, 42, cy + 1, 5, -1.5f, 0.5f);
    smile(img, 35, cy + 13, 4);
    return img;
}

// ---------------------------------------------------------------- bee

Image bee(bool wings_up) {
    Image img(kW, kH);
    const Material wing = {hex(0x4a5a8a), hex(0xe6f2ff), hex(0xffffff), hex(0xc4d8f4)};
    Mask back_wing(kW, kH);
    // Raised wings sit 10 px higher and are 4 px longer than lowered ones.
    back_wing.ellipse(46, wings_up ? 16 : 26, 9, wings_up ? 12 : 8);
    part(img, back_wing, wing, 2, 2, 2);
    Mask sting(kW, kH);
    sting.poly({{60, 34}, {70, 38}, {60, 42}});
    // The sting is painted before the body so the body hides its base.
    part(img, sting, material(hex(0x5a5060), kInk), 1, 0, 0);
    Mask body(kW, kH);
    body.ellipse(42, 38, 19, 14);
    part(img, body, {kInk, hex(0xffcc3a), hex(0xffe890), hex(0xe0a424)}, 2, 3, 4);
    for (float sx : {42.0f, 52.0f}) {
        Mask stripe(kW, kH);
        stripe.rrect(sx - 3, 20, sx + 3, 56, 2);
        // Clipping to the body keeps the stripes off the background.
        stripe.intersect(body);
        fill(img, stripe, hex(0x3a3040));
    }
    // The front wing comes after the body so it overlaps it, unlike the back wing.
    Mask front_wing(kW, kH);
    front_wing.ellipse(38, wings_up ? 18 : 27, 10, wings_up ? 13 : 8);
    part(img, front_wing, wing, 2, 2, 2);
    eye(img, 30, 34, 5, -1.6f, 0.5f);
    smile(img, 27, 45, 4);
    Mask antenna(kW, kH);
    antenna.capsule(30, 26, 24, 16, 1).circle(24, 16, 2.5f);
    fill(img, antenna, kInk);
    return img;
}

// ---------------------------------------------------------------- snail

Image snail(bool stretched) {
    Image img(kW, kH);
    const Material skin = {hex(0x5a3a2c), hex(0xf2d2a8), hex(0xfff0d8), hex(0xd4ac80)};
    // Stretching moves the body front, eye stalks, eyes and smile 6 px left, while the shell stays
    // put.
    const float reach = stretched ? 6.0f : 0.0f;
    Mask body(kW, kH);
    body.rrect(16 - reach, 46, 64, 60, 7);
    body.capsule(22 - reach, 50, 20 - reach, 30, 6);
    part(img, body, skin, 2, 3, 3);
    Mask stalks(kW, kH);
    stalks.capsule(20 - reach, 32, 14 - reach, 18, 1.6f).capsule(24 - reach, 32, 26 - reach, 17, 1.6f);
    fill(img, stalks, skin.outline);
    eye(img, 14 - reach, 17, 3.5f, -1.2f, 0.5f);
    eye(img, 26 - reach, 16, 3.5f, -1.2f, 0.5f);
    smile(img, 18 - reach, 43, 3);
    Mask shell(kW, kH);
    shell.circle(46, 36, 17);
    part(img, shell, {hex(0x5a2a2a), hex(0xe87850), hex(0xffb08a), hex(0xb85438)}, 2, 3, 4);
    Mask spiral(kW, kH);
    // 160 dots trace about 1.3 turns (up to 2.6π), the radius growing linearly from 2 toward 13 px
    // around the shell centre (46, 36).
    for (int i = 0; i < 160; ++i) {
        const float t = static_cast<float>(i) / 160.0f * 2.6f * std::numbers::pi_v<float>;
        const float r = 2.0f + 11.0f * t / (2.6f * std::numbers::pi_v<float>);
        spiral.circle(46 + r * std::cos(t), 36 + r * std::sin(t), 1.2f);
    }
    fill(img, spiral, hex(0x8a3a2c));
    return img;
}

// ---------------------------------------------------------------- fish

Image fish(bool tail_up) {
    Image img(kW, kH);
    const Material scales = {hex(0x2a2a5a), hex(0xff9a4a), hex(0xffc890), hex(0xe06a2c)};
    Mask tail(kW, kH);
    // The two tail triangles share the root point (56, 36) and differ only in where the tips
    // point.
    if (tail_up) tail.poly({{56, 36}, {72, 20}, {70, 44}});
    else tail.poly({{56, 36}, {70, 28}, {72, 52}});
    part(img, tail, scales, 2, 2, 3);
    Mask body(kW, kH);
    body.ellipse(38, 36, 22, 15);
    part(img, body, scales, 2, 4, 5);
    Mask fin(kW, kH);
    fin.poly({{34, 23}, {50, 23}, {40, 14}});
    // Subtracting the body leaves only the part of the fin that shows above the back.
    fin.sub(body);
    part(img, fin, scales, 2, 1, 0);
    Mask stripe(kW, kH);
    stripe.rrect(40, 21, 45, 51, 2);
    stripe.intersect(body);
    fill(img, stripe, hex(0xfff2e0));
    eye(img, 26, 33, 5, -1.6f, 0.3f);
    smile(img, 20, 44, 3.5f);
    Mask side_fin(kW, kH);
    side_fin.ellipse(36, 42, 6, 3);
    part(img, side_fin, scales, 1, 1, 1);
    return img;
}

// a names the false frame and b the true frame of draw.
struct Group {
    const char* a;
    const char* b;
    Image (*draw)(bool);
};

}  // namespace

// Returns two sprites per kind in the groups order, the false frame before the true frame.
std::vector<Sprite> make_enemies() {
    // The frog comes first: the game takes its standing sprite from here.
    const Group groups[] = {
        {"frog_idle", "frog_jump", frog},  {"slime_idle", "slime_walk", slime}, {"bee_a", "bee_b", bee},
        {"snail_idle", "snail_walk", snail}, {"fish_a", "fish_b", fish},
    };
    std::vector<Sprite> out;
    for (const auto& g : groups) {
        // Both frames are drawn before cropping, because the frog's crop needs both boxes.
        Image a = g.draw(false), b = g.draw(true);
        auto ba = a.opaque_box(), bb = b.opaque_box();
        // The frog's frames swap in place, so they share one box; the other
        // kinds are only offered by the editor and each hugs its own pixels.
        if (std::string(g.a) != "frog_idle") {
            out.push_back({g.a, a.crop(ba.x0, ba.y0, ba.x1 - ba.x0, ba.y1 - ba.y0)});
            out.push_back({g.b, b.crop(bb.x0, bb.y0, bb.x1 - bb.x0, bb.y1 - bb.y0)});
            continue;
        }
        // The union of the two opaque boxes keeps both frog frames the same size and aligned.
        const int x0 = std::min(ba.x0, bb.x0), y0 = std::min(ba.y0, bb.y0);
        const int x1 = std::max(ba.x1, bb.x1), y1 = std::max(ba.y1, bb.y1);
        out.push_back({g.a, a.crop(x0, y0, x1 - x0, y1 - y0)});
        out.push_back({g.b, b.crop(x0, y0, x1 - x0, y1 - y0)});
    }
    return out;
}

}  // namespace cloudhop::assetgen
