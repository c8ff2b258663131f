/*
 * Looks the path up among loaded sheets and loads it only on a miss; a failed load returns before
 * anything is stored, so the next call tries again.
 */
#include "world/art/sheet_cache.hpp"

namespace cloudhop {

Result<SpritesheetPtr> SheetCache::Load(const std::string& path) {
    if (auto found = sheets_.find(path); found != sheets_.end()) return found->second;
    auto sheet = LoadSpritesheet(path);
    if (!sheet) return Fail(sheet.error());
    sheets_.emplace(path, *sheet);
    return *sheet;
}

SpritesheetPtr SheetCache::Loaded(const std::string& path) const {
    const auto found = sheets_.find(path);
    return found == sheets_.end() ? nullptr : found->second;
}

}  // namespace cloudhop
