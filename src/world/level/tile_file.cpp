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
    auto reader = FileReader::Open(path);
    if (!reader) {
        if (reader.error().Is(ErrorKind::NotFound)) return {};
        return Fail(reader.error());
    }
    // Read twice, a stretch at a time, rather than held whole: once to count
    // the tiles, so that their list is made at its size, once to read them.
    std::vector<char> stretch(64 * 1024);
    leveljson::ObjectCounter objects;
    for (;;) {
        auto n = reader->Read(stretch.data(), stretch.size());
        if (!n) return Fail(n.error());
        if (*n == 0) break;
        objects.Add({stretch.data(), *n});
    }
    stretch = {};
    if (auto rewound = reader->Rewind(); !rewound) return Fail(rewound.error());
    std::optional<Error> readFailure;
    const leveljson::ByteSource source = [&](char* into, size_t room) -> Result<size_t> {
        auto n = reader->Read(into, room);
        if (!n) readFailure = n.error();
        return n;
    };
    auto read = readDocument(
        [&](const leveljson::StreamedArray& tiles) { return leveljson::Parse(source, "", tiles); },
        objects.Count());
    if (readFailure) return Fail(*readFailure);
    if (!read) return Fail(Errorf("%s:%w", path, read.error()));
    takeDocument(std::move(*read));
    return {};
}

Result<> TileMap::Decode(std::string_view json) {
    leveljson::ObjectCounter objects;
    objects.Add(json);
    auto read = readDocument([&](const leveljson::StreamedArray& tiles) { return leveljson::Parse(json, "", tiles); },
                             objects.Count());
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

Result<TileMap::ReadDocument> TileMap::readDocument(const DocumentParse& parse, size_t objects) const {
    // A level may hold a million tiles: each is made as it is read, and no
    // tree of the whole list is ever built. Only the last list read and the
    // first element at fault are kept; the file's own order of checks is
    // then followed below, so the error is the one a whole tree would give.
    std::vector<PlacedTile> streamed;
    // Each tile is an object: room for them all at once, so that a big list
    // is never copied to grow.
    streamed.reserve(objects);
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
    auto root = parse(tileList);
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
