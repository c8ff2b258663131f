#include "world/level/fingerprint.hpp"

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "world/base/files.hpp"

namespace cloudhop {

namespace {

// FNV-1a: stable across machines and versions, which std::hash is not.
class Fnv1a64 {
public:
    void Add(std::string_view bytes) {
        for (unsigned char c : bytes) {
            hash_ ^= c;
            hash_ *= 0x100000001b3ull;
        }
    }
    // Each part is framed by its size, so bytes moved from one file to the
    // next still change the result.
    void AddPart(std::string_view bytes) {
        Add(fmt::format("{}:", bytes.size()));
        Add(bytes);
    }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::string LevelFingerprintOf(const std::string& level, const std::string& entities, const std::string& settings) {
    Fnv1a64 hash;
    hash.AddPart(level);
    hash.AddPart(entities);
    hash.AddPart(settings);
    return fmt::format("{:016x}", hash.Value());
}

Result<std::string> LevelFingerprint(const std::string& levelFile, const std::string& entitiesFile,
                                     const std::string& settingsFile) {
    auto level = ReadWholeFile(levelFile);
    if (!level) return Fail(level.error());
    auto entities = ReadWholeFile(entitiesFile);
    if (!entities) return Fail(entities.error());
    auto settings = ReadWholeFile(settingsFile);
    if (!settings) return Fail(settings.error());
    return LevelFingerprintOf(*level, *entities, *settings);
}

}  // namespace cloudhop
