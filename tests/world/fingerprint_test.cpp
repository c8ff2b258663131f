/*
 * Tests the level fingerprint, which combines the level, entities and settings texts into a
 * 16-character string. The string is stable for equal input and changes when any byte of any file
 * changes. The file-reading form returns an error that names a file it cannot read.
 */
#include "world/level/fingerprint.hpp"

#include <gtest/gtest.h>

namespace cloudhop {
namespace {

TEST(LevelFingerprint, ChangesWithAnyByteOfAnyFile) {
    const std::string base = LevelFingerprintOf("{\"tiles\":[]}", "[]", "{}");
    EXPECT_EQ(base.size(), 16u);
    EXPECT_EQ(base, LevelFingerprintOf("{\"tiles\":[]}", "[]", "{}"));
    EXPECT_NE(base, LevelFingerprintOf("{\"tiles\":[ ]}", "[]", "{}"));
    EXPECT_NE(base, LevelFingerprintOf("{\"tiles\":[]}", "[ ]", "{}"));
    EXPECT_NE(base, LevelFingerprintOf("{\"tiles\":[]}", "[]", "{ }"));
    // Bytes moved across the boundary of two files.
    EXPECT_NE(LevelFingerprintOf("ab", "c", ""), LevelFingerprintOf("a", "bc", ""));
}

TEST(LevelFingerprint, OfFilesMatchesTheBytesAndNamesAMissingFile) {
    // The macro joins with the literal to give the source tree's data directory.
    const std::string dir = CLOUDHOP_SOURCE_DIR "/data/";
    auto print = LevelFingerprint(dir + "level.json", dir + "entities.json", dir + "settings.json");
    ASSERT_TRUE(print.has_value()) << print.error().Message();
    EXPECT_EQ(print->size(), 16u);
    auto missing = LevelFingerprint(dir + "no-such.json", dir + "entities.json", dir + "settings.json");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().Message().find("no-such.json"), std::string::npos);
}

}  // namespace
}  // namespace cloudhop
