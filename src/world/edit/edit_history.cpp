#include "world/edit/edit_history.hpp"

#include <utility>

namespace cloudhop {
namespace {

// Heap bytes of a string beyond the object itself (short strings live inside).
size_t HeapBytes(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

template <typename Item>
size_t ItemBytes(const Item& item) {
    if constexpr (std::is_same_v<Item, PlacedTile>) {
        return sizeof(Item) + HeapBytes(item.Name);
    } else {
        return sizeof(Item) + HeapBytes(item.Type);
    }
}

template <typename Item>
size_t ListBytes(const std::vector<Item>& items) {
    size_t bytes = (items.capacity() - items.size()) * sizeof(Item);
    for (const Item& item : items) bytes += ItemBytes(item);
    return bytes;
}

size_t StepBytes(const EditHistory::Step& step) {
    size_t bytes = sizeof(step) + step.commands.capacity() * sizeof(EditHistory::Command);
    for (const auto& command : step.commands) {
        if (const auto* t = std::get_if<EditHistory::TileEdit>(&command)) {
            bytes += HeapBytes(t->before.Name) + HeapBytes(t->after.Name);
        } else if (const auto* e = std::get_if<EditHistory::EntityEdit>(&command)) {
            bytes += HeapBytes(e->before.Type) + HeapBytes(e->after.Type);
        } else if (const auto* s = std::get_if<EditHistory::ListsSwap>(&command)) {
            bytes += ListBytes(s->before.tiles) + ListBytes(s->before.entities) + ListBytes(s->after.tiles) +
                     ListBytes(s->after.entities);
        }
    }
    return bytes;
}

template <typename Map, typename Item>
void ApplyItem(Map& map, const EditHistory::ItemEdit<Item>& edit, bool forward) {
    using Kind = typename EditHistory::ItemEdit<Item>::Kind;
    switch (edit.kind) {
        case Kind::Insert:
            if (forward) {
                map.InsertAt(edit.index, edit.after);
            } else {
                map.RemoveAt(edit.index);
            }
            break;
        case Kind::Erase:
            if (forward) {
                map.RemoveAt(edit.index);
            } else {
                map.InsertAt(edit.index, edit.before);
            }
            break;
        case Kind::Replace:
            if constexpr (std::is_same_v<Map, TileMap>) {
                map.ReplaceAt(edit.index, forward ? edit.after : edit.before);
            } else {
                map.Entities.at(edit.index) = forward ? edit.after : edit.before;
            }
            break;
    }
}

}  // namespace

EditHistory::EditHistory(TileMap& tiles, EntityMap* entities, Limits limits)
    : tiles_(tiles), entities_(entities), limits_(limits) {}

EditHistory::Step EditHistory::begin() const {
    Step step;
    step.tilesCreatedBefore = tiles_.TilesCreated();
    step.entitiesCreatedBefore = entities_ != nullptr && entities_->EntitiesCreated;
    return step;
}

bool EditHistory::commit(Step step) {
    if (step.commands.empty()) return false;
    step.tilesCreatedAfter = tiles_.TilesCreated();
    step.entitiesCreatedAfter = entities_ != nullptr && entities_->EntitiesCreated;
    step.id = nextId_++;
    step.bytes = StepBytes(step);
    for (const Step& dropped : redo_) bytes_ -= dropped.bytes;
    redo_.clear();
    bytes_ += step.bytes;
    undo_.push_back(std::move(step));
    ++revision_;
    trim();
    return true;
}

void EditHistory::trim() {
    while (undo_.size() > 1 && (undo_.size() > limits_.steps || bytes_ > limits_.bytes)) {
        bytes_ -= undo_.front().bytes;
        baseId_ = undo_.front().id;
        undo_.pop_front();
    }
}

bool EditHistory::PlaceTile(const std::string& name, std::int64_t gridX, std::int64_t gridY, bool flippedH) {
    Step step = begin();
    const PlacedTile placed{name, gridX, gridY, flippedH};
    if (auto at = tiles_.FirstInCell(gridX, gridY)) {
        const PlacedTile& old = tiles_.Tiles[*at];
        if (old == placed) return false;
        step.commands.push_back(TileEdit{TileEdit::Kind::Replace, *at, old, placed});
        tiles_.ReplaceAt(*at, placed);
    } else {
        const size_t index = tiles_.Tiles.size();
        step.commands.push_back(TileEdit{TileEdit::Kind::Insert, index, {}, placed});
        tiles_.InsertAt(index, placed);
    }
    return commit(std::move(step));
}

bool EditHistory::PlaceEntity(const std::string& type, std::int64_t gridX, std::int64_t gridY,
                              bool flippedH) {
    if (entities_ == nullptr) return false;
    Step step = begin();
    const PlacedEntity placed{type, gridX, gridY, flippedH};
    if (auto at = entities_->FirstInCell(gridX, gridY)) {
        PlacedEntity& old = entities_->Entities[*at];
        if (old == placed) return false;
        step.commands.push_back(EntityEdit{EntityEdit::Kind::Replace, *at, old, placed});
        old = placed;
    } else {
        const size_t index = entities_->Entities.size();
        step.commands.push_back(EntityEdit{EntityEdit::Kind::Insert, index, {}, placed});
        entities_->InsertAt(index, placed);
    }
    return commit(std::move(step));
}

bool EditHistory::ClearCell(std::int64_t gridX, std::int64_t gridY, bool tilesToo) {
    Step step = begin();
    if (entities_ != nullptr) {
        if (auto at = entities_->FirstInCell(gridX, gridY)) {
            step.commands.push_back(EntityEdit{EntityEdit::Kind::Erase, *at, entities_->RemoveAt(*at), {}});
        }
    }
    if (tilesToo) {
        if (auto at = tiles_.FirstInCell(gridX, gridY)) {
            step.commands.push_back(TileEdit{TileEdit::Kind::Erase, *at, tiles_.RemoveAt(*at), {}});
        }
    }
    return commit(std::move(step));
}

bool EditHistory::ReplaceLevel(std::vector<PlacedTile> tiles, bool tilesCreated,
                               std::vector<PlacedEntity> entities, bool entitiesCreated) {
    Step step = begin();
    ListsSwap swap;
    swap.before.tiles = tiles_.Tiles.Items();
    swap.after.tiles = std::move(tiles);
    if (entities_ != nullptr) {
        swap.before.entities = entities_->Entities;
        swap.after.entities = std::move(entities);
    } else {
        entitiesCreated = false;
    }
    if (swap.before.tiles == swap.after.tiles && swap.before.entities == swap.after.entities &&
        step.tilesCreatedBefore == tilesCreated && step.entitiesCreatedBefore == entitiesCreated) {
        return false;
    }
    tiles_.ReplaceTiles(swap.after.tiles, tilesCreated);
    if (entities_ != nullptr) {
        entities_->Entities = swap.after.entities;
        entities_->EntitiesCreated = entitiesCreated;
    }
    step.commands.push_back(std::move(swap));
    return commit(std::move(step));
}

void EditHistory::apply(const Step& step, bool forward) {
    const auto run = [&](const Command& command) {
        if (const auto* t = std::get_if<TileEdit>(&command)) {
            ApplyItem(tiles_, *t, forward);
        } else if (const auto* e = std::get_if<EntityEdit>(&command)) {
            if (entities_ != nullptr) ApplyItem(*entities_, *e, forward);
        } else if (const auto* s = std::get_if<ListsSwap>(&command)) {
            const Lists& lists = forward ? s->after : s->before;
            tiles_.ReplaceTiles(lists.tiles, tiles_.TilesCreated());
            if (entities_ != nullptr) entities_->Entities = lists.entities;
        }
    };
    if (forward) {
        for (const Command& command : step.commands) run(command);
    } else {
        for (auto it = step.commands.rbegin(); it != step.commands.rend(); ++it) run(*it);
    }
    // Inserting creates a list; the flags are set last so that undo gives
    // back a list that never existed (null in the file) where there was none.
    tiles_.SetTilesCreated(forward ? step.tilesCreatedAfter : step.tilesCreatedBefore);
    if (entities_ != nullptr) {
        entities_->EntitiesCreated = forward ? step.entitiesCreatedAfter : step.entitiesCreatedBefore;
    }
    ++revision_;
}

bool EditHistory::Undo() {
    if (undo_.empty()) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    apply(step, false);
    redo_.push_back(std::move(step));
    return true;
}

bool EditHistory::Redo() {
    if (redo_.empty()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    apply(step, true);
    undo_.push_back(std::move(step));
    return true;
}

}  // namespace cloudhop
