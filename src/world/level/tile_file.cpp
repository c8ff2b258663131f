#include <algorithm>
#include <optional>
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
    auto read = readDocument(*bytes);
    if (!read) return Fail(Errorf("%s:%w", path, read.error()));
    // The file's bytes go before the index is built: a big level's peak.
    // (Assigning an empty string would keep the buffer.)
    std::string().swap(*bytes);
    takeDocument(std::move(*read));
    return {};
}

Result<> TileMap::Decode(std::string_view json) {
    auto read = readDocument(json);
    if (!read) return Fail(read.error());
    takeDocument(std::move(*read));
    return {};
}

void TileMap::takeDocument(ReadDocument read) {
    if (read.tiles) {
        Tiles.items_.Set(std::move(*read.tiles));
        rebuildIndex();
    }
    tilesCreated_ = read.created;
    CameraX = read.cameraX;
    WaterScrollX = read.waterScrollX;
}

Result<TileMap::ReadDocument> TileMap::readDocument(std::string_view json) const {
    // A level may hold a million tiles: each is made as it is read, and no
    // tree of the whole list is ever built. Only the last list read and the
    // first element at fault are kept; the file's own order of checks is
    // then followed below, so the error is the one a whole tree would give.
    std::vector<PlacedTile> streamed;
    // Each tile is an object: room for them all at once, so that a big list
    // is never copied to grow.
    streamed.reserve(static_cast<size_t>(std::count(json.begin(), json.end(), '{')));
    size_t streamedArray = 0;
    std::optional<Error> fault;
    size_t faultArray = 0;
    const leveljson::StreamedArray tileList{
        "tiles", [&](size_t array, leveljson::Value element) {
            if (fault) return;
            if (array != streamedArray) {
                streamed.clear();
                streamedArray = array;
            }
            auto item = leveljson::ReadGridItem(element, "tiles", "name");
            if (!item) {
                fault = item.error();
                faultArray = array;
                streamed.clear();
                streamed.shrink_to_fit();
                return;
            }
            streamed.push_back({std::move(item->Name), item->GridX, item->GridY, item->FlippedH});
        }};
    auto root = leveljson::Parse(json, "", tileList);
    if (!root) return Fail(root.error());
    if (root->IsNull()) return ReadDocument{std::nullopt, tilesCreated_, CameraX, WaterScrollX};
    if (root->kind != leveljson::Value::Kind::Object) {
        return Fail(leveljson::NotAnObject(*root, "the tile map"));
    }

    std::vector<PlacedTile> tiles;
    bool tilesKept = true;  // still the map's own list, not yet copied
    bool created = tilesCreated_;
    float cameraX = CameraX;
    float waterScrollX = WaterScrollX;
    size_t arrays = 0;
    auto r = leveljson::ForEachField(
        *root, {"tiles", "CameraX", "WaterScrollX"},
        [&](size_t field, const leveljson::Value& v) -> Result<> {
            if (field == 0) {
                tilesKept = false;
                tiles.clear();
                if (v.IsNull()) {
                    created = false;
                    return {};
                }
                if (v.kind != leveljson::Value::Kind::Array) {
                    auto items = leveljson::ReadGridItems(v, "tiles", "name");
                    return Fail(items.error());
                }
                const size_t array = arrays++;
                if (fault && faultArray == array) return Fail(*fault);
                // Every list but the last is replaced by a later one.
                if (array == streamedArray) tiles = std::move(streamed);
                created = true;
                return {};
            }
            if (v.IsNull()) return {};
            auto f = leveljson::ReadFloat32(v, field == 1 ? "CameraX" : "WaterScrollX");
            if (!f) return Fail(f.error());
            (field == 1 ? cameraX : waterScrollX) = *f;
            return {};
        });
    if (!r) return Fail(r.error());
    std::optional<std::vector<PlacedTile>> taken;
    if (!tilesKept) taken = std::move(tiles);
    return ReadDocument{std::move(taken), created, cameraX, waterScrollX};
}

Result<std::string> TileMap::Encode() const {
    auto camera = leveljson::FormatFloat32(CameraX, "CameraX");
    if (!camera) return Fail(camera.error());
    auto water = leveljson::FormatFloat32(WaterScrollX, "WaterScrollX");
    if (!water) return Fail(water.error());
    std::string out = "{\n  \"tiles\": ";
    const auto items = ToGridItems(*Tiles.items_);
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
