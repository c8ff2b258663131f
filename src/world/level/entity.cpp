/*
 * Reads, writes and edits a level's non-tile placements, kept as a JSON object with an "entities"
 * list. Load resolves the path through the data folders and hands the bytes to Decode. Decode
 * builds the new list aside and replaces Entities and EntitiesCreated only once the whole object
 * reads. Encode writes null for the list while EntitiesCreated is false, and Place and InsertAt
 * set it. Place and Remove act on the first placement in a cell; InsertAt and RemoveAt work by
 * list position.
 */
#include "world/level/entity.hpp"

#include <algorithm>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/base/level_json.hpp"
#include "world/base/user_data.hpp"

namespace cloudhop {

EntityMap NewEntityMap(std::string path) { return EntityMap(std::move(path)); }

bool IsFrogType(std::string_view type) { return type.starts_with("frog"); }

Result<> EntityMap::Load() {
    const std::string file = ResolveDataReadPath(path);
    auto bytes = ReadWholeFile(file);
    if (!bytes) {
        // A missing file returns success without touching the map.
        if (bytes.error().Is(ErrorKind::NotFound)) return {};
        return Fail(bytes.error());
    }
    // Decode errors are prefixed with the resolved path of the file.
    if (auto decoded = Decode(*bytes); !decoded) return Fail(Errorf("%s:%w", file, decoded.error()));
    return {};
}

Result<> EntityMap::Decode(std::string_view json) {
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    // A document that is null alone decodes to no change.
    if (root->IsNull()) return {};
    if (root->kind != leveljson::Value::Kind::Object) {
        return Fail(leveljson::NotAnObject(*root, "the entity map"));
    }
    // Starts from the current list, so an absent or null "entities" field keeps it.
    std::vector<PlacedEntity> entities = Entities;
    bool created = EntitiesCreated;
    auto r = leveljson::ForEachField(*root, {"entities"}, [&](size_t, const leveljson::Value& v) -> Result<> {
        if (v.IsNull()) return {};
        auto items = leveljson::ReadGridItems(v, "entities", "type");
        if (!items) return Fail(items.error());
        // A list read replaces what was there rather than adding to it.
        entities.clear();
        for (auto& item : *items) {
            entities.push_back({std::move(item.Name), item.GridX, item.GridY, item.FlippedH});
        }
        created = true;
        return {};
    });
    if (!r) return r;
    Entities = std::move(entities);
    EntitiesCreated = created;
    return {};
}

Result<std::string> EntityMap::Encode() const {
    std::vector<leveljson::GridItem> items;
    items.reserve(Entities.size());
    for (const PlacedEntity& e : Entities) items.push_back({e.Type, e.GridX, e.GridY, e.FlippedH});
    std::string out = "{\n  \"entities\": ";
    // A null pointer makes the list come out as null.
    leveljson::WriteGridItems(out, EntitiesCreated ? &items : nullptr, "type", 2);
    out += "\n}";
    return out;
}

Result<> EntityMap::Save() const {
    auto bytes = Encode();
    if (!bytes) return Fail(bytes.error());
    auto target = ResolveDataWriteTarget(path);
    if (!target) return Fail(target.error());
    return WriteFileSafely(target->path, *bytes);
}

void EntityMap::Place(const std::string& type, std::int64_t gridX, std::int64_t gridY, bool flippedH) {
    // Even replacing a placement already there marks the list created.
    EntitiesCreated = true;
    for (PlacedEntity& e : Entities) {
        // Only the first placement in the cell is replaced; a later one in the same cell stays.
        if (e.GridX == gridX && e.GridY == gridY) {
            e.Type = type;
            e.FlippedH = flippedH;
            return;
        }
    }
    Entities.push_back({type, gridX, gridY, flippedH});
}

void EntityMap::Remove(std::int64_t gridX, std::int64_t gridY) {
    const auto it = std::find_if(Entities.begin(), Entities.end(), [&](const PlacedEntity& e) {
        return e.GridX == gridX && e.GridY == gridY;
    });
    // Only the first match goes; an empty cell changes nothing.
    if (it != Entities.end()) Entities.erase(it);
}

std::optional<size_t> EntityMap::FirstInCell(std::int64_t gridX, std::int64_t gridY) const {
    for (size_t i = 0; i < Entities.size(); ++i) {
        if (Entities[i].GridX == gridX && Entities[i].GridY == gridY) return i;
    }
    return std::nullopt;
}

void EntityMap::InsertAt(size_t index, PlacedEntity entity) {
    EntitiesCreated = true;
    // Clamped: index 7 into a list of 3 inserts at position 3.
    const size_t at = std::min(index, Entities.size());
    Entities.insert(Entities.begin() + static_cast<std::ptrdiff_t>(at), std::move(entity));
}

PlacedEntity EntityMap::RemoveAt(size_t index) {
    // at() throws for an index past the end before anything is erased.
    PlacedEntity entity = std::move(Entities.at(index));
    Entities.erase(Entities.begin() + static_cast<std::ptrdiff_t>(index));
    return entity;
}

}  // namespace cloudhop
