// preferences.json: whatever the reader accepts must write out and read back
// to the same choices, with the keys it does not know kept.
#include <cstdint>

#include "game/platform/preferences.hpp"
#include "scratch.hpp"

using namespace cloudhop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto first = ParsePreferencesDocument(fuzzing::AsText(data, size));
    if (!first) return 0;
    const size_t members = first->document.members.size();
    const std::string written = EncodePreferences(first->preferences, first->document);
    auto second = ParsePreferencesDocument(written);
    if (!second) fuzzing::Broken("the written preferences do not read back");
    if (second->preferences != first->preferences) fuzzing::Broken("the choices read back differ");
    if (second->document.members.size() < members) fuzzing::Broken("a rewrite lost keys");
    if (EncodePreferences(second->preferences, second->document) != written) {
        fuzzing::Broken("writing again gives other bytes");
    }
    return 0;
}
