/*
 * Records the editor's edits of the tile and placement lists as undoable steps of position-exact
 * commands and replays them either way. Each public edit goes through single, which opens a step
 * in open_ unless one is open, changes the maps at once and records a command. Commit turns the
 * open step into an undo entry: it drops the redo steps, counts the bytes and trims the oldest
 * steps past the limits. Undo and Redo end any open gesture first, then replay a step backward or
 * forward and move it between the two stacks. Step ids name states, which the saved mark and
 * joined gestures compare.
 */
#include "world/edit/edit_history.hpp"

#include <algorithm>
#include <functional>
#include <utility>

namespace cloudhop {
namespace {

// Heap bytes of a string beyond the object itself (short strings live inside).
size_t HeapBytes(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

// Counts an item's own size plus the heap text of its one string: a tile's Name or a placement's
// Type.
template <typename Item>
size_t ItemBytes(const Item& item) {
    if constexpr (std::is_same_v<Item, PlacedTile>) {
        return sizeof(Item) + HeapBytes(item.Name);
    } else {
        return sizeof(Item) + HeapBytes(item.Type);
    }
}

// Counts the spare capacity of a list and each item with its heap text.
template <typename Item>
size_t ListBytes(const std::vector<Item>& items) {
    size_t bytes = (items.capacity() - items.size()) * sizeof(Item);
    for (const Item& item : items) bytes += ItemBytes(item);
    return bytes;
}

// The command vector's capacity already counts each edit's items inline, so edits add only their
// strings' heap bytes; a lists swap adds its four whole lists.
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

// Forward does the edit and backward does its inverse: an insert undone is a removal at the same
// index, and an erase undone reinserts the old item there.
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
            // Tiles are replaced through the tile map's ReplaceAt; placements are assigned in
            // place, and at() throws on a bad index.
            if constexpr (std::is_same_v<Map, TileMap>) {
                map.ReplaceAt(edit.index, forward ? edit.after : edit.before);
            } else {
                map.Entities.at(edit.index) = forward ? edit.after : edit.before;
            }
            break;
    }
}

// One list edit as it acts in the direction of travel: undo turns an insert
// into a removal and the other way round.
template <typename Item>
struct Acting {
    // An item is only set for Insert and Replace; Remove leaves it null.
    enum class Kind { Insert, Remove, Replace } kind;
    size_t index;
    const Item* item;  // Insert, Replace
};

// Replace leaves the switch and takes the shared return, choosing the old or new item by
// direction.
template <typename Item>
Acting<Item> ActingOf(const EditHistory::ItemEdit<Item>& edit, bool forward) {
    using Kind = typename EditHistory::ItemEdit<Item>::Kind;
    using A = Acting<Item>;
    switch (edit.kind) {
        case Kind::Insert:
            return forward ? A{A::Kind::Insert, edit.index, &edit.after} : A{A::Kind::Remove, edit.index, nullptr};
        case Kind::Erase:
            return forward ? A{A::Kind::Remove, edit.index, nullptr} : A{A::Kind::Insert, edit.index, &edit.before};
        case Kind::Replace:
            break;
    }
    return A{A::Kind::Replace, edit.index, forward ? &edit.after : &edit.before};
}

// Runs list edits on a plain copy of a list, in order, in time linear in the
// list however many there are: a run of removals at falling positions is
// one pass that keeps the rest, a run of inserts at rising positions one
// pass that merges them in.
template <typename Item>
void RunOnList(std::vector<Item>& items, const std::vector<Acting<Item>>& edits) {
    using Kind = typename Acting<Item>::Kind;
    // Replaces act one at a time; the other edits are grouped into runs of one kind, removals
    // while positions fall and inserts while they rise.
    size_t i = 0;
    while (i < edits.size()) {
        const Acting<Item>& first = edits[i];
        size_t end = i + 1;
        if (first.kind == Kind::Replace) {
            items.at(first.index) = *first.item;
            i = end;
            continue;
        }
        // Removals at 7, 4, 2 form one run: each earlier removal sat above the later ones, so all
        // three positions still name the list as it was before the run.
        while (end < edits.size() && edits[end].kind == first.kind &&
               (first.kind == Kind::Remove ? edits[end].index < edits[end - 1].index
                                           : edits[end].index > edits[end - 1].index)) {
            ++end;
        }
        if (first.kind == Kind::Remove) {
            // Falling positions all name places of the list before the run.
            std::vector<bool> gone(items.size(), false);
            // A position past the end throws here, before any item has moved.
            for (size_t k = i; k < end; ++k) gone.at(edits[k].index) = true;
            size_t kept = 0;
            for (size_t k = 0; k < items.size(); ++k) {
                if (gone[k]) continue;
                // A string moved onto itself may come out empty.
                if (kept != k) items[kept] = std::move(items[k]);
                ++kept;
            }
            items.resize(kept);
        } else {
            // Rising positions name places of the list as it grows.
            std::vector<Item> merged;
            // Inserting at 1 and then 3 into [a, b, c] gives [a, X, b, Y, c]; each position is
            // counted in the list as it grows, and one past the end appends.
            merged.reserve(items.size() + (end - i));
            size_t from = 0;
            for (size_t k = i; k < end; ++k) {
                while (merged.size() < edits[k].index && from < items.size()) merged.push_back(std::move(items[from++]));
                merged.push_back(*edits[k].item);
            }
            while (from < items.size()) merged.push_back(std::move(items[from++]));
            items = std::move(merged);
        }
        i = end;
    }
}

// Steps with more edits than this are run on a copy of the lists, which
// costs a pass over the level but no more.
constexpr size_t DirectEdits = 16;

}  // namespace

// Entities may be null; every placement edit is then skipped and the created flag reads false.
EditHistory::EditHistory(TileMap& tiles, EntityMap* entities, Limits limits)
    : tiles_(tiles), entities_(entities), limits_(limits) {}

// Records whether each list exists before the step, so undo can give back a list that never
// existed.
EditHistory::Step EditHistory::begin() const {
    Step step;
    step.tilesCreatedBefore = tiles_.TilesCreated();
    step.entitiesCreatedBefore = entities_ != nullptr && entities_->EntitiesCreated;
    return step;
}

// An empty step makes none and returns false; a real step gets a new id, clears the redo steps and
// their bytes, and moves the revision on.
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

// At least one step always stays; each dropped step's id becomes baseId_, so undoing every kept
// step reaches the state after it.
void EditHistory::trim() {
    while (undo_.size() > 1 && (undo_.size() > limits_.steps || bytes_ > limits_.bytes)) {
        bytes_ -= undo_.front().bytes;
        baseId_ = undo_.front().id;
        undo_.pop_front();
    }
}

void EditHistory::Begin() {
    if (!open_) open_ = begin();
}

// Only the outermost call commits; nested calls, such as PlaceTile calling ReplaceTile, join the
// open step and report a change by the growth of its command list.
template <typename Edits>
bool EditHistory::single(Edits edits) {
    const bool own = !open_;
    Begin();
    const size_t before = open_->commands.size();
    edits();
    if (own) return Commit();
    return open_->commands.size() != before;
}

void EditHistory::record(Command command) { open_->commands.push_back(std::move(command)); }

bool EditHistory::Commit() {
    if (!open_) return false;
    Step step = std::move(*open_);
    open_.reset();
    return commit(std::move(step));
}

// The newest step keeps its id and takes the new commands; its bytes are counted again and the
// limits applied, as in a commit.
bool EditHistory::CommitJoining(std::uint64_t step) {
    if (!open_) return false;
    // A saved state stays the state that was saved.
    if (open_->commands.empty() || undo_.empty() || undo_.back().id != step || !redo_.empty() || savedId_ == step) {
        return Commit();
    }
    Step added = std::move(*open_);
    open_.reset();
    Step& newest = undo_.back();
    for (Command& command : added.commands) newest.commands.push_back(std::move(command));
    newest.tilesCreatedAfter = tiles_.TilesCreated();
    newest.entitiesCreatedAfter = entities_ != nullptr && entities_->EntitiesCreated;
    bytes_ -= newest.bytes;
    newest.bytes = StepBytes(newest);
    bytes_ += newest.bytes;
    ++revision_;
    trim();
    return true;
}

// Replays the open step backward, which also restores the created flags and moves the revision on.
void EditHistory::Rollback() {
    if (!open_) return;
    Step step = std::move(*open_);
    open_.reset();
    if (step.commands.empty()) return;
    apply(step, false);
}

// The index is clamped before it is recorded, so undo removes the slot that was really filled.
void EditHistory::InsertTile(size_t index, PlacedTile tile) {
    single([&] {
        index = std::min(index, tiles_.Tiles.size());
        tiles_.InsertAt(index, tile);
        record(TileEdit{TileEdit::Kind::Insert, index, {}, std::move(tile)});
    });
}

void EditHistory::ReplaceTile(size_t index, PlacedTile tile) {
    single([&] {
        const PlacedTile& old = tiles_.Tiles[index];
        if (old == tile) return;
        // The edit is built before the tile moves into the map, since it needs a copy of the new
        // tile.
        TileEdit edit{TileEdit::Kind::Replace, index, old, tile};
        tiles_.ReplaceAt(index, std::move(tile));
        record(std::move(edit));
    });
}

void EditHistory::RemoveTile(size_t index) {
    // The removed tile returned by RemoveAt becomes the edit's before, which undo reinserts.
    single([&] { record(TileEdit{TileEdit::Kind::Erase, index, tiles_.RemoveAt(index), {}}); });
}

void EditHistory::InsertEntity(size_t index, PlacedEntity entity) {
    if (entities_ == nullptr) return;
    single([&] {
        index = std::min(index, entities_->Entities.size());
        entities_->InsertAt(index, entity);
        record(EntityEdit{EntityEdit::Kind::Insert, index, {}, std::move(entity)});
    });
}

void EditHistory::ReplaceEntity(size_t index, PlacedEntity entity) {
    if (entities_ == nullptr) return;
    single([&] {
        PlacedEntity& old = entities_->Entities.at(index);
        if (old == entity) return;
        EntityEdit edit{EntityEdit::Kind::Replace, index, old, entity};
        old = std::move(entity);
        record(std::move(edit));
    });
}

void EditHistory::RemoveEntity(size_t index) {
    if (entities_ == nullptr) return;
    single([&] { record(EntityEdit{EntityEdit::Kind::Erase, index, entities_->RemoveAt(index), {}}); });
}

// Works on a copy of the list and hands it back whole, keeping the created flag, so the map
// rebuilds its cell index once; equal tiles record no edit.
void EditHistory::ReplaceTiles(std::vector<std::pair<size_t, PlacedTile>> tiles) {
    if (tiles.empty()) return;
    single([&] {
        std::vector<PlacedTile> items = tiles_.Tiles.Items();
        for (auto& [index, tile] : tiles) {
            PlacedTile& old = items.at(index);
            if (old == tile) continue;
            open_->commands.push_back(TileEdit{TileEdit::Kind::Replace, index, old, tile});
            old = std::move(tile);
        }
        tiles_.ReplaceTiles(std::move(items), tiles_.TilesCreated());
    });
}

// Sorted falling and deduplicated, so {2, 7, 4, 4} becomes 7, 4, 2: every index names the list
// before the removals, and they form one falling run, whose undo is one rising run.
void EditHistory::RemoveTiles(std::vector<size_t> indices) {
    if (indices.empty()) return;
    std::sort(indices.begin(), indices.end(), std::greater<>());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    single([&] {
        std::vector<PlacedTile> items = tiles_.Tiles.Items();
        std::vector<Acting<PlacedTile>> run;
        for (size_t index : indices) {
            open_->commands.push_back(TileEdit{TileEdit::Kind::Erase, index, items.at(index), {}});
            run.push_back({Acting<PlacedTile>::Kind::Remove, index, nullptr});
        }
        RunOnList(items, run);
        tiles_.ReplaceTiles(std::move(items), tiles_.TilesCreated());
    });
}

// The placement list is edited in place, with no index to rebuild.
void EditHistory::RemoveEntities(std::vector<size_t> indices) {
    if (entities_ == nullptr || indices.empty()) return;
    std::sort(indices.begin(), indices.end(), std::greater<>());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    single([&] {
        std::vector<Acting<PlacedEntity>> run;
        for (size_t index : indices) {
            open_->commands.push_back(EntityEdit{EntityEdit::Kind::Erase, index, entities_->Entities.at(index), {}});
            run.push_back({Acting<PlacedEntity>::Kind::Remove, index, nullptr});
        }
        RunOnList(entities_->Entities, run);
    });
}

// Replaces the cell's first tile or appends one; placing the tile already there records nothing
// and returns false.
bool EditHistory::PlaceTile(const std::string& name, std::int64_t gridX, std::int64_t gridY, bool flippedH) {
    return single([&] {
        PlacedTile placed{name, gridX, gridY, flippedH};
        if (auto at = tiles_.FirstInCell(gridX, gridY)) {
            ReplaceTile(*at, std::move(placed));
        } else {
            InsertTile(tiles_.Tiles.size(), std::move(placed));
        }
    });
}

bool EditHistory::PlaceEntity(const std::string& type, std::int64_t gridX, std::int64_t gridY,
                              bool flippedH) {
    if (entities_ == nullptr) return false;
    return single([&] {
        PlacedEntity placed{type, gridX, gridY, flippedH};
        if (auto at = entities_->FirstInCell(gridX, gridY)) {
            ReplaceEntity(*at, std::move(placed));
        } else {
            InsertEntity(entities_->Entities.size(), std::move(placed));
        }
    });
}

// The placement goes before the tile; each removal is its own command in the one step.
bool EditHistory::ClearCell(std::int64_t gridX, std::int64_t gridY, bool tilesToo) {
    return single([&] {
        if (entities_ != nullptr) {
            if (auto at = entities_->FirstInCell(gridX, gridY)) RemoveEntity(*at);
        }
        if (tilesToo) {
            if (auto at = tiles_.FirstInCell(gridX, gridY)) RemoveTile(*at);
        }
    });
}

// With no placement map, the placement lists stay empty and the created flag is false; a swap that
// changes nothing makes no step.
bool EditHistory::ReplaceLevel(std::vector<PlacedTile> tiles, bool tilesCreated,
                               std::vector<PlacedEntity> entities, bool entitiesCreated) {
    ListsSwap swap;
    swap.before.tiles = tiles_.Tiles.Items();
    swap.after.tiles = std::move(tiles);
    if (entities_ != nullptr) {
        swap.before.entities = entities_->Entities;
        swap.after.entities = std::move(entities);
    } else {
        entitiesCreated = false;
    }
    const bool entitiesCreatedBefore = entities_ != nullptr && entities_->EntitiesCreated;
    if (swap.before.tiles == swap.after.tiles && swap.before.entities == swap.after.entities &&
        tiles_.TilesCreated() == tilesCreated && entitiesCreatedBefore == entitiesCreated) {
        return false;
    }
    return single([&] {
        tiles_.ReplaceTiles(swap.after.tiles, tilesCreated);
        if (entities_ != nullptr) {
            entities_->Entities = swap.after.entities;
            entities_->EntitiesCreated = entitiesCreated;
        }
        open_->commands.push_back(std::move(swap));
    });
}

// Backward replays the commands in reverse, so each inverse meets the list as its own command left
// it.
void EditHistory::apply(const Step& step, bool forward) {
    std::vector<const Command*> order;
    order.reserve(step.commands.size());
    for (const Command& command : step.commands) order.push_back(&command);
    if (!forward) std::reverse(order.begin(), order.end());
    // Up to DirectEdits commands act on the maps one by one.
    if (step.commands.size() <= DirectEdits) {
        for (const Command* command : order) {
            if (const auto* t = std::get_if<TileEdit>(command)) {
                ApplyItem(tiles_, *t, forward);
            } else if (const auto* e = std::get_if<EntityEdit>(command)) {
                if (entities_ != nullptr) ApplyItem(*entities_, *e, forward);
            } else if (const auto* s = std::get_if<ListsSwap>(command)) {
                const Lists& lists = forward ? s->after : s->before;
                tiles_.ReplaceTiles(lists.tiles, tiles_.TilesCreated());
                if (entities_ != nullptr) entities_->Entities = lists.entities;
            }
        }
    } else {
        // A big step (a fill, a paste, a column) runs on copies of the lists,
        // and the tile map indexes its cells once.
        std::vector<PlacedTile> tiles = tiles_.Tiles.Items();
        std::vector<PlacedEntity> entities = entities_ != nullptr ? entities_->Entities : std::vector<PlacedEntity>{};
        std::vector<Acting<PlacedTile>> tileRun;
        std::vector<Acting<PlacedEntity>> entityRun;
        // Runs queued on the copies must end before a lists swap overwrites them, or they would
        // act on the wrong lists.
        const auto flush = [&] {
            RunOnList(tiles, tileRun);
            RunOnList(entities, entityRun);
            tileRun.clear();
            entityRun.clear();
        };
        for (const Command* command : order) {
            if (const auto* t = std::get_if<TileEdit>(command)) {
                tileRun.push_back(ActingOf(*t, forward));
            } else if (const auto* e = std::get_if<EntityEdit>(command)) {
                entityRun.push_back(ActingOf(*e, forward));
            } else if (const auto* s = std::get_if<ListsSwap>(command)) {
                flush();
                const Lists& lists = forward ? s->after : s->before;
                tiles = lists.tiles;
                entities = lists.entities;
            }
        }
        flush();
        tiles_.ReplaceTiles(std::move(tiles), tiles_.TilesCreated());
        if (entities_ != nullptr) entities_->Entities = std::move(entities);
    }
    // Inserting creates a list; the flags are set last so that undo gives
    // back a list that never existed (null in the file) where there was none.
    tiles_.SetTilesCreated(forward ? step.tilesCreatedAfter : step.tilesCreatedBefore);
    if (entities_ != nullptr) {
        entities_->EntitiesCreated = forward ? step.entitiesCreatedAfter : step.entitiesCreatedBefore;
    }
    ++revision_;
}

// A gesture still open is committed first, so undo takes it back.
bool EditHistory::Undo() {
    // A gesture still under way ends first.
    Commit();
    if (undo_.empty()) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    apply(step, false);
    redo_.push_back(std::move(step));
    return true;
}

// As with Undo, an open gesture commits first; since that clears the redo steps, Redo then finds
// none.
bool EditHistory::Redo() {
    Commit();
    if (redo_.empty()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    apply(step, true);
    undo_.push_back(std::move(step));
    return true;
}

}  // namespace cloudhop
