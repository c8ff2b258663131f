#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "world/edit/autosave.hpp"
#include "world/edit/level_document.hpp"

namespace cloudhop {

// Unsaved edits kept in recovery files beside the level files: written a
// while after an edit and when the game leaves the level, removed when the
// level is saved or undone back to its files, and offered again when the
// game starts after it ended without saving them. The caller gives the time
// (monotonic nanoseconds) and takes the lines and notices.
class Recovery {
public:
    struct Report {
        // A whole line for standard output, with its newline.
        std::function<void(const std::string&)> print;
        // A short notice for the screen; `failed` shows it as an error.
        std::function<void(std::string text, bool failed)> show;
    };

    // Unsaved edits reach the recovery files this long after the first
    // edit they do not hold yet.
    static constexpr std::uint64_t DelayNs = 3'000'000'000;

    Recovery(LevelDocument& document, Report report);

    // The two recovery files, as resolved now (the second empty without a
    // placement file).
    std::pair<std::string, std::string> Paths() const;
    // Reads the recovery files once at start, before anything is edited:
    // those newer than the level files wait for Enter; one that cannot be
    // read is reported and kept from every later write.
    void Check();
    // Edit mode begins: unsaved edits found at start are loaded now, once,
    // as one step.
    void Enter();
    // The document changed at `now` (an edit, an undo, a redo).
    void Edited(std::uint64_t now);
    // Writes the recovery files when due and reports how earlier writes went.
    void Poll(std::uint64_t now);
    // The game is about to stop or leave the level: unsaved edits go to the
    // recovery files now.
    void WriteNow();
    // Waits for recovery writes under way, and reports them.
    void Finish();
    // The level files were saved whole: the recovery files go.
    void Saved();
    // The document holds another level now: what was found or held for the
    // one left is forgotten, and this one's files are read.
    void LevelChanged();

private:
    // Unsaved edits found at start, for the next switch into edit mode.
    struct Restore {
        std::vector<PlacedTile> tiles;
        bool tilesCreated = false;
        std::vector<PlacedEntity> entities;
        bool entitiesCreated = false;
        std::vector<std::string> files;  // the recovery files read
        bool tilesDiffer = false, entitiesDiffer = false;
    };

    void write();
    void remove();
    bool held();
    void report();
    RecoveryWriter& writer();

    LevelDocument& document_;
    Report report_;
    std::unique_ptr<RecoveryWriter> writer_;
    // The revision the files hold, and since when edits wait for them.
    std::uint64_t recoveredRevision_ = 0;
    std::optional<std::uint64_t> waitingSince_;
    std::optional<Restore> restore_;
    // Recovery files that could not be read: never written over or removed.
    std::vector<std::string> held_;
};

}  // namespace cloudhop
