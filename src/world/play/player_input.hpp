#pragma once

#include <cstdint>

namespace cloudhop {

// What the player holds during one step of the world. Keyboard, gamepad,
// scripted tests and replays all produce this one value; the bit values are
// those of the replay files.
struct PlayerInput {
    static constexpr std::uint8_t Left = 1;
    static constexpr std::uint8_t Right = 2;
    static constexpr std::uint8_t Up = 4;
    static constexpr std::uint8_t Down = 8;
    static constexpr std::uint8_t All = Left | Right | Up | Down;
    // Not held but pressed: for this one step, back to the last flag (or
    // the start) at once, as a death would without its pause.
    static constexpr std::uint8_t Retry = 16;
    // Every bit a replay may hold.
    static constexpr std::uint8_t Recorded = All | Retry;

    std::uint8_t Bits = 0;

    constexpr bool left() const { return (Bits & Left) != 0; }
    constexpr bool right() const { return (Bits & Right) != 0; }
    constexpr bool up() const { return (Bits & Up) != 0; }
    constexpr bool down() const { return (Bits & Down) != 0; }
    constexpr bool retry() const { return (Bits & Retry) != 0; }
    constexpr PlayerInput operator|(PlayerInput other) const {
        return PlayerInput{static_cast<std::uint8_t>(Bits | other.Bits)};
    }
    constexpr bool operator==(const PlayerInput&) const = default;
};

// Where the player's input for the next world step comes from. The game
// reads the keyboard; tests and replays script it.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual PlayerInput Held() const = 0;
};

// Input set by hand, for tests and headless runs.
class ScriptedInput final : public InputSource {
public:
    PlayerInput Held() const override { return held_; }
    void Set(PlayerInput held) { held_ = held; }
    void Press(std::uint8_t bits) { held_.Bits |= bits; }
    void Release(std::uint8_t bits) { held_.Bits &= static_cast<std::uint8_t>(~bits); }
    void ReleaseAll() { held_ = {}; }
    bool IsDown(std::uint8_t bit) const { return (held_.Bits & bit) != 0; }

private:
    PlayerInput held_;
};

}  // namespace cloudhop
