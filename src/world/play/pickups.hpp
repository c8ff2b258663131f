#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/level/settings.hpp"

namespace cloudhop {

class TileMap;

// What touching a tile does to the player.
enum class TouchKind : std::uint8_t { None, Coin, Hazard, Checkpoint };

// The names of the tiles the player touches, from the settings. A list
// absent from the file is the built-in one for the shipped tiles, so that
// settings saved before these keys existed keep their meaning.
struct TouchClasses {
    std::vector<std::string> Coins;        // sorted
    std::vector<std::string> Hazards;      // sorted
    std::vector<std::string> Checkpoints;  // sorted

    static TouchClasses From(const Settings& settings);
    TouchKind KindOf(std::string_view name) const;
    bool operator==(const TouchClasses&) const = default;
};

const std::vector<std::string>& DefaultCoinTiles();
const std::vector<std::string>& DefaultHazardTiles();
const std::vector<std::string>& DefaultCheckpointTiles();

// Coins count one each; a gem (a name starting with "gem") counts five.
int CoinValue(std::string_view name);

// How far above its cell a flag still counts: passing its column by a jump
// takes it too.
inline constexpr float FlagReachAbove = 3 * 64;

// A touchable tile of a level: its place in the tile list and the part of
// its cell that counts. Coins count over the whole cell (grabbing is
// generous); a flag over its whole column from its foot up to FlagReachAbove
// over its cell; a hazard only where its picture is solid (a jump that
// clears the spikes' tips must not kill).
struct TouchTile {
    std::int64_t Index = 0;
    std::int64_t GridX = 0;
    std::int64_t GridY = 0;
    TouchKind Kind = TouchKind::None;
    int Value = 0;
    float Left = 0, Top = 0, Right = 0, Bottom = 0;  // world pixels
};

// What one box touched in one step.
struct Touched {
    int coins = 0;
    bool hazard = false;
    std::optional<TouchTile> checkpoint;  // the last one in list order
};

// The touchable tiles of a level in play and which of them are used up.
// Found once when the world is built; copies share the list and keep their
// own collected set, so a snapshot of the world stays a snapshot.
class Pickups {
public:
    Pickups() = default;
    static Pickups Find(const TileMap& tiles);

    // Collects the coins the box overlaps, and says whether it touches a
    // hazard (grown by a pixel all round: standing on spikes counts) and
    // which flag it reached.
    Touched Touch(float x, float y, float w, float h);

    // Tile indices of the collected coins, ascending; they are not drawn.
    const std::vector<std::int64_t>& Collected() const { return collected_; }
    const std::vector<TouchTile>& Tiles() const;

private:
    std::shared_ptr<const std::vector<TouchTile>> tiles_;
    std::vector<std::int64_t> collected_;
};

}  // namespace cloudhop
