// Level packages: whatever zip bytes come in, the reader refuses them or
// gives files within the bounds; files it accepts pack again and read back
// the same, and a meta.json it accepts writes out and reads back the same.
#include <cstdint>

#include "world/share/package.hpp"
#include "scratch.hpp"

using namespace cloudhop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    // Small bounds, so that the fuzzer meets them often.
    PackageLimits limits;
    limits.entryBytes = 1 << 16;
    limits.totalBytes = 1 << 17;
    auto files = DecodePackage(fuzzing::AsText(data, size), "fuzz.cloudhop", limits);
    if (!files) return 0;
    const size_t total = files->meta.size() + files->level.size() + files->entities.size() + files->settings.size() +
                         files->thumbnail.size() + (files->authorReplay ? files->authorReplay->size() : 0);
    if (total > limits.totalBytes) fuzzing::Broken("the files read are over the bound");
    auto packed = EncodePackage(*files);
    if (!packed) fuzzing::Broken("files that were read cannot be packed");
    auto again = DecodePackage(*packed, "again.cloudhop", limits);
    if (!again || *again != *files) fuzzing::Broken("the packed files do not read back the same");
    if (auto meta = ParsePackageMeta(files->meta)) {
        auto back = ParsePackageMeta(EncodePackageMeta(*meta));
        if (!back || *back != *meta) fuzzing::Broken("meta.json does not read back the same");
    }
    return 0;
}
