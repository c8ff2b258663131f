// The whole import check on a package's bytes, as a double-clicked package
// meets it: the zip reader with the game's bounds, then every file read by
// the game's readers against the shipped art, the thumbnail's header first,
// the level started, and the author's run replayed under a small step bound.
// Whatever comes in is refused or checked; a checked package keeps its run
// only when the run validated, and its meta reads back the same.
#include <cstdint>

#include "world/art/sheet_cache.hpp"
#include "world/share/level_package.hpp"
#include "scratch.hpp"

using namespace cloudhop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    // The sheets are decoded once: they are the game's, not the input.
    static SheetCache sheets;
    auto files = DecodePackage(fuzzing::AsText(data, size), "fuzz.cloudhop");
    if (!files) return 0;
    PackageCheckOptions options;
    options.assetsFolder = CLOUDHOP_FUZZ_ASSETS;
    options.mostAuthorSteps = 600;
    options.sheets = &sheets;
    auto checked = CheckPackage(std::move(*files), "fuzz.cloudhop", options);
    if (!checked) return 0;
    if (checked->files.authorReplay.has_value() != checked->validated()) {
        fuzzing::Broken("the run is kept exactly when it validated");
    }
    auto meta = ParsePackageMeta(checked->files.meta);
    if (!meta || *meta != checked->meta) fuzzing::Broken("the checked meta does not read back the same");
    return 0;
}
