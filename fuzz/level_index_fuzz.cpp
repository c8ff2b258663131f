// levels/index.json, read alone and as the level page lists a folder: an
// index that reads and names folders becomes the index of a small data
// folder, so hostile folder names ("..", "/", "a/b", NUL) meet the real
// listing. Adding an entry must keep the index readable with every
// entry it had.
#include <cstdint>
#include <filesystem>

#include "world/level/level_index.hpp"
#include "scratch.hpp"

using namespace cloudhop;

namespace {

const fuzzing::ScratchDir& Folder() {
    static const fuzzing::ScratchDir dir = [] {
        fuzzing::ScratchDir made;
        made.Write("level.json", "{\"tiles\": []}");
        std::filesystem::create_directories(made.Path() / "levels" / "a");
        made.Write("levels/a/level.json", "{\"tiles\": null}");
        made.Write("levels/a/entities.json", "{\"entities\": []}");
        std::filesystem::create_directories(made.Path() / "levels" / "b");
        made.Write("levels/b/level.json", "{ broken");
        return made;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text = fuzzing::AsText(data, size);
    auto index = ParseLevelIndex(text);
    if (index && !index->newerVersion) {
        auto added = AddIndexEntry(text, {"level-9", "Level 9"});
        if (!added) fuzzing::Broken("an index that reads cannot take an entry");
        auto back = ParseLevelIndex(*added);
        if (!back) fuzzing::Broken("the index with an entry added does not read back");
        if (back->levels.size() != index->levels.size() + 1 || back->firstTitle != index->firstTitle) {
            fuzzing::Broken("adding an entry changed the others");
        }
    }
    // Listing a folder costs file system calls; only an index that names
    // folders can lead the listing anywhere new.
    if (!index || index->levels.empty()) return 0;
    Folder().Write("levels/index.json", text);
    size_t warnings = 0;
    const auto levels = ListLevels(Folder().Path().string(), [&](const std::string&) { ++warnings; });
    if (levels.empty()) fuzzing::Broken("the first level is always listed");
    for (const LevelInfo& level : levels) {
        if (!level.folder.empty() && !IsPlainFolderName(level.folder)) fuzzing::Broken("an unsafe folder was listed");
    }
    return 0;
}
