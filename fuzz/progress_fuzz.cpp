// progress.json: whatever the reader accepts must write out and read back to
// the same wins and records, with the keys it does not know kept (a file
// without "won" gains it).
#include <cstdint>

#include "world/level/progress.hpp"
#include "scratch.hpp"

using namespace cloudhop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto first = ParseProgressDocument(fuzzing::AsText(data, size));
    if (!first) return 0;
    const size_t members = first->document.members.size();
    const std::string written = EncodeProgress(first->won, first->records, first->document);
    auto second = ParseProgressDocument(written);
    if (!second) fuzzing::Broken("the written progress does not read back");
    if (second->won != first->won) fuzzing::Broken("the wins read back differ");
    if (second->records != first->records) fuzzing::Broken("the records read back differ");
    if (second->document.members.size() < members) fuzzing::Broken("a rewrite lost keys");
    if (EncodeProgress(second->won, second->records, second->document) != written) fuzzing::Broken("writing again gives other bytes");
    return 0;
}
