/*
 * Names the special moves and works out which of them the player used in one step of play.
 * SpecialMovesOf compares the player before the step with the world after it: the ladder by
 * climbing or standing on a ladder's top, stomps and bumps by the step's events, late and early
 * jumps by how the jump began, a short hop by letting go of Up while JumpCuttable holds, and a
 * duck by the pose.
 */
#include "world/search/special_moves.hpp"

#include <array>

namespace cloudhop {

const char* SpecialMoveName(SpecialMove move) {
    // The names follow the enum's order, so the move's value indexes its name.
    static constexpr std::array<const char*, SpecialMoveCount> Names = {
        "ladder", "stomp", "bump", "late jump", "early jump", "short hop", "duck"};
    return Names[static_cast<size_t>(move)];
}

std::string SpecialMoveNames(SpecialMoves moves) {
    std::string out;
    // Walking the bits from 0 up keeps report order: Bit(Stomp) | Bit(Duck), bits 1 and 6, gives
    // "stomp, duck"; an empty set gives an empty string.
    for (int m = 0; m < SpecialMoveCount; ++m) {
        const auto move = static_cast<SpecialMove>(m);
        if ((moves & Bit(move)) == 0) continue;
        if (!out.empty()) out += ", ";
        out += SpecialMoveName(move);
    }
    return out;
}

bool JumpCuttable(const Player& player) {
    // A cut is only possible while the jump rises with Up held and VY is still below JumpVelocity
    // scaled by JumpCutFactor.
    return player.JumpRising() && player.Input().up() && player.Body.VY < Player::JumpVelocity * Player::JumpCutFactor;
}

namespace {

// Held up by the top of a ladder and by nothing solid.
bool OnLadderTop(const World& world) {
    const Player& player = world.player();
    const PhysicsBody& p = player.Body;
    if (!p.OnGround || player.IsClimbing()) return false;
    const TileMap& tiles = world.Tiles();
    const float middle = p.X + p.W / 2;
    // The probe is a one-pixel-high strip just under the feet, reaching LadderReach to each side
    // of the body's middle.
    if (!tiles.OverlapsLadder(middle - Player::LadderReach, p.Y + p.H, 2 * Player::LadderReach, 1)) return false;
    // If the box moved down a pixel collides with nothing, nothing solid is holding him up, so the
    // ladder's top is.
    return !tiles.Collides(p.X, p.Y + 1, p.W, p.H, player.currentSprite());
}

// A block the player bumps sends a coin up, which no frog's bump does: a
// pop begun this step has had exactly one step taken off.
bool PlayerBumped(const World& after) {
    for (const CoinPop& pop : after.Pops()) {
        if (pop.StepsLeft == World::PopSteps - 1) return true;
    }
    return false;
}

}  // namespace

SpecialMoves SpecialMovesOf(const Player& was, PlayerInput input, const World& after) {
    const Player& now = after.player();
    SpecialMoves used = 0;
    if (now.IsClimbing() || OnLadderTop(after)) used |= Bit(SpecialMove::Ladder);
    if (after.Events().Has(WorldEvent::Stomped)) used |= Bit(SpecialMove::Stomp);
    if (after.Events().Has(WorldEvent::Bumped) && PlayerBumped(after)) used |= Bit(SpecialMove::Bump);
    if (after.Events().Has(WorldEvent::Jumped)) {
        // Taken from `was`: a jump begun while neither on the ground nor climbing before the step
        // was begun in the air.
        if (!was.Body.OnGround && !was.IsClimbing()) used |= Bit(SpecialMove::LateJump);
        // Up already held before this step means the jump came from an earlier press, not one made
        // now.
        const bool freshPress = input.up() && !was.Input().up();
        if (!freshPress) used |= Bit(SpecialMove::EarlyJump);
    }
    // Tested on `was`, since the step may already have cut the jump; a dead player letting go is
    // no hop.
    if (JumpCuttable(was) && !input.up() && !was.IsDead()) used |= Bit(SpecialMove::ShortHop);
    const Pose pose = now.CurrentPose();
    if (!now.IsDead() && (pose == Pose::Duck || pose == Pose::DuckL)) used |= Bit(SpecialMove::Duck);
    return used;
}

}  // namespace cloudhop
