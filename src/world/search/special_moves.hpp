#pragma once

#include <cstdint>
#include <string>

#include "world/play/player_input.hpp"
#include "world/play/world.hpp"

namespace cloudhop {

// The moves a level may demand beyond walking and plain jumping, in the
// order the check reports them.
enum class SpecialMove : std::uint8_t { Ladder, Stomp, Bump, LateJump, EarlyJump, ShortHop, Duck };
inline constexpr int SpecialMoveCount = 7;

// A set of special moves, one bit each.
using SpecialMoves = std::uint8_t;
constexpr SpecialMoves Bit(SpecialMove move) { return static_cast<SpecialMoves>(1u << static_cast<unsigned>(move)); }

// "ladder", "stomp", "bump", "late jump", "early jump", "short hop", "duck".
const char* SpecialMoveName(SpecialMove move);
// The names of a set, comma-separated in report order.
std::string SpecialMoveNames(SpecialMoves moves);

// The special moves the player made in one step: `before` is the player
// before the step, `after` the world after stepping it with `input`.
// Standing on a ladder's top counts as using the ladder; a jump started in
// the air is a late jump, one started by a press of Up made before landing
// an early jump, letting go of Up while a jump rises a short hop.
SpecialMoves SpecialMovesOf(const Player& before, PlayerInput input, const World& after);

// Whether letting go of Up now would cut a rising jump.
bool JumpCuttable(const Player& player);

}  // namespace cloudhop
