#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/base/error.hpp"

namespace cloudhop {

struct PlacedEntity {
    std::string Type;
    std::int64_t GridX = 0;
    std::int64_t GridY = 0;
    bool FlippedH = false;

    bool operator==(const PlacedEntity&) const = default;
};

// The level's placements that are not tiles (the frogs), kept in
// entities.json.
struct EntityMap {
    explicit EntityMap(std::string path) : path(std::move(path)) {}

    std::vector<PlacedEntity> Entities;
    // False until a list is read or something is placed; the file then
    // says null instead of [].
    bool EntitiesCreated = false;
    std::string path;

    // A missing file leaves the map empty. A failed load changes nothing.
    Result<> Load();
    // Replaces the file in one step; a failed save leaves it as it was.
    Result<> Save() const;
    Result<std::string> Encode() const;
    Result<> Decode(std::string_view json);

    void Place(const std::string& type, std::int64_t gridX, std::int64_t gridY, bool flippedH);
    void Remove(std::int64_t gridX, std::int64_t gridY);

    // Edits by list position, for taking edits back exactly; an index past
    // the end inserts at the end.
    std::optional<size_t> FirstInCell(std::int64_t gridX, std::int64_t gridY) const;
    void InsertAt(size_t index, PlacedEntity entity);
    PlacedEntity RemoveAt(size_t index);
};

EntityMap NewEntityMap(std::string path);

// A placement is a frog when its type starts with the bytes "frog".
bool IsFrogType(std::string_view type);

}  // namespace cloudhop
