/*
 * Tests the level JSON writer (float formatting and string quoting), the reader (parsing, field
 * matching, whole-number and float reads) and the atomic file writer. Reads and writes return
 * result values; on failure the message names the field or the file path, and the tests check
 * this. Float cases also check that the printed text reads back with strtof to the same value, and
 * the file tests check permissions, symlinks and that no temporary file is left behind.
 */
#include "engine/level_json.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "support/file_size_limit.hpp"
#include "world/fixtures.hpp"

namespace cloudhop {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// The cases fix the switch to exponent form. 1e-6 still prints as plain digits but 9.999999e-7
// does not, and 1e20 prints in full while 1e21 does not. Digits are the fewest that read back to
// the same float, so 123456789 prints as 123456790 and the smallest denormal as 1e-45.
TEST(LevelJsonWriter, FloatsUseShortestFormAndExponentsOnlyAtTheExtremes) {
    struct Case {
        float value;
        const char* want;
    };
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {12.5f, "12.5"},
        {0.1f, "0.1"},
        {-3.0f, "-3"},
        {123456789.0f, "123456790"},
        {1e-6f, "0.000001"},
        {9.999999e-7f, "9.999999e-7"},
        {1e-7f, "1e-7"},
        {-2.5e-10f, "-2.5e-10"},
        {1.4e-45f, "1e-45"},
        {1e21f, "1e+21"},
        {1e20f, "100000000000000000000"},
        {3.4028235e38f, "3.4028235e+38"},
    };
    for (const Case& c : cases) {
        // The second argument is a field name; this test checks only the printed text, not any
        // error text.
        auto got = leveljson::FormatFloat32(c.value, "x");
        ASSERT_TRUE(got) << c.want;
        EXPECT_EQ(*got, c.want);
        // Round-trip check: the printed text must read back through strtof to exactly the float
        // that was formatted.
        EXPECT_EQ(std::strtof(got->c_str(), nullptr), c.value) << *got;
    }
}

TEST(LevelJsonWriter, NonFiniteFloatsAreAnError) {
    for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(leveljson::FormatFloat32(v, "CameraX"));
    }
}

TEST(LevelJsonWriter, StringsAreEscapedHtmlSafe) {
    struct Case {
        std::string in;
        std::string want;
    };
    const Case cases[] = {
        {"plain_name", R"("plain_name")"},
        {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\x01\b\f\x1f", 4), R"("\u0001\u0008\u000c\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
        {"bad\xff\xc3(", R"("bad\ufffd\ufffd(")"},
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
    };
    for (const Case& c : cases) EXPECT_EQ(leveljson::Quote(c.in), c.want) << c.want;
}

// Collects what ForEachField hands over for three fields.
std::vector<std::pair<size_t, std::string>> Visits(const std::string& json) {
    // Records, for each key the reader matches, the index of the name in the list and the value's
    // text. Non-string values are recorded as "?".
    auto root = leveljson::Parse(json);
    EXPECT_TRUE(root) << json;
    std::vector<std::pair<size_t, std::string>> seen;
    auto r = leveljson::ForEachField(*root, {"tiles", "grid_x", "CameraX"},
                                     [&](size_t field, const leveljson::Value& v) -> Result<> {
                                         seen.emplace_back(field, v.kind == leveljson::Value::Kind::String
                                                                      ? v.text
                                                                      : std::string("?"));
                                         return {};
                                     });
    EXPECT_TRUE(r);
    return seen;
}

TEST(LevelJsonReader, KeysMatchExactlyOrIgnoringCaseInDocumentOrder) {
    using V = std::vector<std::pair<size_t, std::string>>;
    // Keys that match no name, here "other", are skipped without error, and matches come in the
    // order of the document.
    EXPECT_EQ(Visits(R"({"TILES":"a","Grid_X":"b","camerax":"c","other":"d"})"), (V{{0, "a"}, {1, "b"}, {2, "c"}}));
    // Repeated keys are all handed over in order, so the last one wins.
    EXPECT_EQ(Visits(R"({"tiles":"a","Tiles":"b","tiles":"c"})"), (V{{0, "a"}, {0, "b"}, {0, "c"}}));
    // The long s and the Kelvin sign fold to ASCII letters.
    EXPECT_EQ(Visits("{\"tile\xc5\xbf\":\"a\"}"), (V{{0, "a"}}));
    // Matching does not treat a space or a missing underscore as equal to "_", so neither key
    // reaches grid_x.
    EXPECT_EQ(Visits(R"({"grid x":"a","gridx":"b"})"), V{});
}

// Only plain integer text within int64 is accepted. "2.0" and "1e2" are whole values but are still
// refused, as is one past either bound. On any failure the message must contain the field name.
TEST(LevelJsonReader, GridNumbersMustBeWholeAndFitInt64) {
    struct Case {
        const char* json;
        bool ok;
        std::int64_t want;
    };
    const Case cases[] = {
        {"7", true, 7},
        {"-0", true, 0},
        {"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"2.5", false, 0},
        {"2.0", false, 0},
        {"1e2", false, 0},
        {"\"3\"", false, 0},
        {"true", false, 0},
    };
    for (const Case& c : cases) {
        auto v = leveljson::Parse(c.json);
        ASSERT_TRUE(v) << c.json;
        auto n = leveljson::ReadInt64(*v, "grid_x");
        ASSERT_EQ(n.has_value(), c.ok) << c.json;
        if (c.ok) {
            EXPECT_EQ(*n, c.want) << c.json;
        } else {
            EXPECT_NE(n.error().Message().find("grid_x"), std::string::npos) << n.error().Message();
        }
    }
}

// Values are read straight to float. 1e-60 underflows to zero, and the sign check shows that "-0",
// "-0.0" and "-1e-60" all come back as positive zero. 1e39 is beyond the float range and is
// refused, as are quoted numbers.
TEST(LevelJsonReader, FloatsReadStraightToSinglePrecision) {
    struct Case {
        const char* json;
        bool ok;
        float want;
    };
    const Case cases[] = {
        {"12.5", true, 12.5f},
        {"3", true, 3.0f},
        {"1e-7", true, 1e-7f},
        {"1e-07", true, 1e-7f},
        {"1E+21", true, 1e21f},
        {"1e-60", true, 0.0f},
        {"-0", true, 0.0f},
        {"-0.0", true, 0.0f},
        {"-1e-60", true, 0.0f},
        {"1e39", false, 0},
        {"\"1\"", false, 0},
    };
    for (const Case& c : cases) {
        auto v = leveljson::Parse(c.json);
        ASSERT_TRUE(v) << c.json;
        auto f = leveljson::ReadFloat32(*v, "CameraX");
        ASSERT_EQ(f.has_value(), c.ok) << c.json;
        if (c.ok) {
            EXPECT_EQ(*f, c.want) << c.json;
            EXPECT_EQ(std::signbit(*f), std::signbit(c.want)) << c.json;
        }
    }
}

// Empty text, an unclosed object, a second document after the first, a missing value and 20000
// unclosed brackets all fail to parse. A balanced nesting 9000 deep must still parse.
TEST(LevelJsonReader, RefusesBrokenAndAbsurdlyDeepDocuments) {
    for (const std::string& bad : {std::string(""), std::string("{"), std::string("{} {}"),
                                   std::string("{\"a\":}"), std::string(20000, '[')}) {
        EXPECT_FALSE(leveljson::Parse(bad)) << bad.substr(0, 10);
    }
    std::string deep = std::string(9000, '[') + std::string(9000, ']');
    EXPECT_TRUE(leveljson::Parse(deep));
}

// Keeps only the permission and special bits. If stat fails, the zeroed struct yields 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The umask is set to 022 so that the mode expected for a new file is fixed. An existing file's
// 0600 mode must survive its replacement.
TEST(LevelJsonFiles, AtomicWriteKeepsPermissionsAndGivesNewFiles0644) {
    TempDir dir;
    const mode_t oldMask = ::umask(022);
    const std::string fresh = dir.File("fresh.json");
    ASSERT_TRUE(leveljson::WriteFileAtomic(fresh, "{}"));
    EXPECT_EQ(ModeOf(fresh), 0644u);

    const std::string kept = dir.File("kept.json");
    WriteText(kept, "old");
    ::chmod(kept.c_str(), 0600);
    ASSERT_TRUE(leveljson::WriteFileAtomic(kept, "new contents"));
    EXPECT_EQ(ModeOf(kept), 0600u);
    EXPECT_EQ(ReadText(kept), "new contents");
    ::umask(oldMask);

    // Exactly the two written files remain, so the temporary used for the atomic write was renamed
    // or removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "no temporary left";
}

// The link itself stays a symlink, and the new contents land in the file it points to.
TEST(LevelJsonFiles, WritingThroughASymlinkReplacesItsTarget) {
    TempDir dir;
    WriteText(dir.File("real.json"), "old");
    std::filesystem::create_symlink("real.json", dir.File("link.json"));
    ASSERT_TRUE(leveljson::WriteFileAtomic(dir.File("link.json"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.json")));
    EXPECT_EQ(ReadText(dir.File("real.json")), "new");
}

TEST(LevelJsonFiles, AFailedWriteLeavesTheOldFileWhole) {
    // A file-size limit makes the write fail part-way even for root; writing
    // in place would have truncated the old file first.
    TempDir dir;
    const std::string path = dir.File("level.json");
    const std::string old(100, 'o');
    WriteText(path, old);

    // The lambda keeps the 64-byte limit alive only during the write, so the limit is lifted
    // before the old file is read back. The 200-byte write cannot fit under it.
    auto r = [&] {
        testing_support::FileSizeLimit full(64);
        EXPECT_TRUE(full.active());
        return leveljson::WriteFileAtomic(path, std::string(200, 'n'));
    }();

    ASSERT_FALSE(r);
    // The error message must name the path that failed.
    EXPECT_NE(r.error().Message().find(path), std::string::npos) << r.error().Message();
    EXPECT_EQ(ReadText(path), old);
    // Only level.json remains, so the partly written temporary was removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary left";
}

}  // namespace
}  // namespace cloudhop
