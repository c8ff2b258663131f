#include <string>
#include <vector>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/base/level_json.hpp"
#include "world/level/tile.hpp"
#include "world/base/user_data.hpp"

// The tile map's file, level.json.
namespace cloudhop {
namespace {

std::vector<leveljson::GridItem> ToGridItems(const std::vector<PlacedTile>& tiles) {
    std::vector<leveljson::GridItem> items;
    items.reserve(tiles.size());
    for (const PlacedTile& t : tiles) items.push_back({t.Name, t.GridX, t.GridY, t.FlippedH});
    return items;
}

}  // namespace

Result<> TileMap::Load() {
    const std::string path = ResolveDataReadPath(path_);
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        if (bytes.error().Is(ErrorKind::NotFound)) return {};
        return Fail(bytes.error());
    }
    if (auto decoded = Decode(*bytes); !decoded) return Fail(Errorf("%s:%w", path, decoded.error()));
    return {};
}

Result<> TileMap::Decode(std::string_view json) {
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    if (root->IsNull()) return {};
    if (root->kind != leveljson::Value::Kind::Object) {
        return Fail(leveljson::NotAnObject(*root, "the tile map"));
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
    rebuildIndex();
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
    auto target = ResolveDataWriteTarget(path_);
    if (!target) return Fail(target.error());
    return WriteFileSafely(target->path, *bytes);
}

}  // namespace cloudhop
