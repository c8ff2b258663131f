#include "engine/tile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/assets.hpp"
#include "engine/files.hpp"
#include "engine/commons.hpp"
#include "engine/blocks/special.hpp"
#include "engine/level_json.hpp"
#include "engine/physics.hpp"

namespace cloudhop {
namespace {

__extension__ typedef __int128 Int128;

constexpr float TileSizePx = static_cast<float>(TileSize);
constexpr float LogicalHeightPx = static_cast<float>(LogicalHeight);
constexpr float BumpSeconds = 0.2f;
constexpr float WaterScrollSpeed = 30.0f;

std::vector<leveljson::GridItem> ToGridItems(const std::vector<PlacedTile>& tiles) {
    std::vector<leveljson::GridItem> items;
    items.reserve(tiles.size());
    for (const PlacedTile& t : tiles) items.push_back({t.Name, t.GridX, t.GridY, t.FlippedH});
    return items;
}

std::unordered_set<std::string> NameSet(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

}  // namespace

float GridToWorld(std::int64_t grid) { return static_cast<float>(static_cast<Int128>(grid) * TileSize); }

float GridEndToWorld(std::int64_t grid) {
    return static_cast<float>((static_cast<Int128>(grid) + 1) * TileSize);
}

bool BoxOverlapsCell(float x, float y, float w, float h, const PlacedTile& tile) {
    const float left = GridToWorld(tile.GridX);
    const float top = GridToWorld(tile.GridY);
    return left < x + w && x < left + TileSizePx && top < y + h && y < top + TileSizePx;
}

TileMap::TileMap(std::string path) : path_(std::move(path)) {}

TileMap NewTileMap(std::string path) { return TileMap(std::move(path)); }

void TileMap::SetSettings(const Settings& settings) {
    waterTiles_ = NameSet(settings.WaterTiles);
    ladderTiles_ = NameSet(settings.LadderTiles);
    noCollisionTiles_ = NameSet(settings.NoCollisionTiles);
    specialBlockTiles_ = NameSet(settings.SpecialBlockTiles);
}

void TileMap::SetPhysicsSheet(SpritesheetPtr sheet) { physicsSheet_ = std::move(sheet); }

Result<> TileMap::Load() {
    auto bytes = ReadWholeFile(resolveResourcePath(path_));
    if (!bytes) {
        if (bytes.error().Is(ErrorKind::NotFound)) return {};
        return Fail(bytes.error());
    }
    return Decode(*bytes);
}

Result<> TileMap::Decode(std::string_view json) {
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    if (root->IsNull()) return {};
    if (root->kind != leveljson::Value::Kind::Object) {
        return Fail(Error("json: cannot unmarshal a non-object into the tile map"));
    }

    std::vector<PlacedTile> tiles = Tiles.items_;
    bool created = tilesCreated_;
    float cameraX = CameraX;
    float waterScrollX = WaterScrollX;
    auto r = leveljson::ForEachField(
        *root, {"tiles", "CameraX", "WaterScrollX"},
        [&](size_t field, const leveljson::Value& v) -> Result<> {
            if (field == 0) {
                if (v.IsNull()) {
                    tiles.clear();
                    created = false;
                    return {};
                }
                auto items = leveljson::ReadGridItems(v, "tiles", "name");
                if (!items) return Fail(items.error());
                tiles.clear();
                for (auto& item : *items) {
                    tiles.push_back({std::move(item.Name), item.GridX, item.GridY, item.FlippedH});
                }
                created = true;
                return {};
            }
            if (v.IsNull()) return {};
            auto f = leveljson::ReadFloat32(v, field == 1 ? "CameraX" : "WaterScrollX");
            if (!f) return Fail(f.error());
            (field == 1 ? cameraX : waterScrollX) = *f;
            return {};
        });
    if (!r) return r;
    Tiles.items_ = std::move(tiles);
    tilesCreated_ = created;
    CameraX = cameraX;
    WaterScrollX = waterScrollX;
    return {};
}

Result<std::string> TileMap::Encode() const {
    auto camera = leveljson::FormatFloat32(CameraX, "CameraX");
    if (!camera) return Fail(camera.error());
    auto water = leveljson::FormatFloat32(WaterScrollX, "WaterScrollX");
    if (!water) return Fail(water.error());
    std::string out = "{\n  \"tiles\": ";
    const auto items = ToGridItems(Tiles.items_);
    leveljson::WriteGridItems(out, tilesCreated_ ? &items : nullptr, "name", 2);
    out += ",\n  \"CameraX\": " + *camera;
    out += ",\n  \"WaterScrollX\": " + *water;
    out += "\n}";
    return out;
}

Result<> TileMap::Save() const {
    auto bytes = Encode();
    if (!bytes) return Fail(bytes.error());
    return leveljson::WriteFileAtomic(resolveResourcePath(path_), *bytes);
}

void TileMap::Place(const std::string& name, std::int64_t gridX, std::int64_t gridY, bool flippedH) {
    tilesCreated_ = true;
    for (PlacedTile& t : Tiles.items_) {
        if (t.GridX == gridX && t.GridY == gridY) {
            t.Name = name;
            t.FlippedH = flippedH;
            return;
        }
    }
    Tiles.items_.push_back({name, gridX, gridY, flippedH});
}

void TileMap::Remove(std::int64_t gridX, std::int64_t gridY) {
    auto& items = Tiles.items_;
    const auto it = std::find_if(items.begin(), items.end(), [&](const PlacedTile& t) {
        return t.GridX == gridX && t.GridY == gridY;
    });
    if (it != items.end()) items.erase(it);
}

bool TileMap::IsWaterTile(std::string_view name) const { return waterTiles_.contains(std::string(name)); }
bool TileMap::IsLadderTile(std::string_view name) const { return ladderTiles_.contains(std::string(name)); }
bool TileMap::IsNoCollisionTile(std::string_view name) const {
    return noCollisionTiles_.contains(std::string(name));
}
bool TileMap::IsSpecialBlockBase(std::string_view name) const {
    return specialBlockTiles_.contains(std::string(name));
}

bool TileMap::OverlapsLadder(float x, float y, float w, float h) const {
    return std::any_of(Tiles.begin(), Tiles.end(), [&](const PlacedTile& t) {
        return ladderTiles_.contains(t.Name) && BoxOverlapsCell(x, y, w, h, t);
    });
}

bool TileMap::OverlapsTileName(std::string_view name, float x, float y, float w, float h) const {
    return std::any_of(Tiles.begin(), Tiles.end(), [&](const PlacedTile& t) {
        return t.Name == name && BoxOverlapsCell(x, y, w, h, t);
    });
}

std::pair<bool, float> TileMap::OverlapsWaterX(float x, float y, float w, float h) const {
    for (const PlacedTile& t : Tiles) {
        if (!waterTiles_.contains(t.Name) || !BoxOverlapsCell(x, y, w, h, t)) continue;
        const float left = GridToWorld(t.GridX);
        if (x + w / 2 < left + TileSizePx / 2) return {true, left - w};
        return {true, left + TileSizePx};
    }
    return {false, 0.0f};
}

bool TileMap::HasWaterInColumn(std::int64_t col, std::int64_t fromRow, std::int64_t toRow) const {
    return std::any_of(Tiles.begin(), Tiles.end(), [&](const PlacedTile& t) {
        return t.GridX == col && t.GridY >= fromRow && t.GridY <= toRow && waterTiles_.contains(t.Name);
    });
}

std::pair<float, float> TileMap::WorldBounds() const {
    if (Tiles.empty()) return {0.0f, 0.0f};
    const auto [lo, hi] = std::minmax_element(Tiles.begin(), Tiles.end(), [](const auto& a, const auto& b) {
        return a.GridX < b.GridX;
    });
    return {GridToWorld(lo->GridX), GridEndToWorld(hi->GridX)};
}

float TileMap::BottomBound() const {
    if (Tiles.empty()) return static_cast<float>(LogicalHeightPx);
    const auto it = std::max_element(Tiles.begin(), Tiles.end(), [](const auto& a, const auto& b) {
        return a.GridY < b.GridY;
    });
    return GridEndToWorld(it->GridY);
}

void TileMap::Update(float dt) {
    if (!waterTiles_.empty()) WaterScrollX += WaterScrollSpeed * dt;
    for (auto it = specialBumpTimers_.begin(); it != specialBumpTimers_.end();) {
        it->second -= dt;
        if (it->second <= 0) {
            it = specialBumpTimers_.erase(it);
        } else {
            ++it;
        }
    }
}

SpritePtr TileMap::getFlipped(const SpritePtr& sprite) {
    if (auto it = flippedCache_.find(sprite->Name); it != flippedCache_.end()) return it->second;
    SpritePtr flipped = sprite->FlipH();
    flippedCache_.emplace(sprite->Name, flipped);
    return flipped;
}

void TileMap::tryBumpSpecialBlock(const PhysicsBody& body) {
    if (specialBlockTiles_.empty()) return;
    for (size_t i = 0; i < Tiles.size(); ++i) {
        const auto [base, active] = blocks::ActiveSpecialBlockBase(Tiles[i].Name);
        if (!active || !specialBlockTiles_.contains(base)) continue;
        if (BoxOverlapsCell(body.X, body.Y, body.W, body.H, Tiles[i])) {
            bumpSpecialBlock(static_cast<std::int64_t>(i));
        }
    }
}

void TileMap::bumpSpecialBlock(std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= Tiles.size()) return;
    PlacedTile& tile = Tiles.items_[static_cast<size_t>(index)];
    auto [base, active] = blocks::ActiveSpecialBlockBase(tile.Name);
    if (!active || !specialBlockTiles_.contains(base)) return;
    specialBumpTimers_[index] = BumpSeconds;
    tile.Name = std::move(base);
}

}  // namespace cloudhop
