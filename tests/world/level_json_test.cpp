/*
 * Tests the level JSON writer and reader and the tile and entity loaders built on them. Writer
 * cases check that floats print in a shortest form that round-trips through strtof, and that
 * strings are quoted with HTML-sensitive and invalid bytes escaped. Reader cases cover
 * case-insensitive key matching in ForEachField, range checks in ReadInt64 and ReadFloat32, and
 * refusal of broken or over-deep input. They also check that feeding a ByteSource a few bytes at a
 * time yields the same Value tree, streamed "tiles" items and error text as parsing the whole
 * string. The last test writes files into a TempDir and checks the path:line:column prefix of
 * TileMap and EntityMap load errors.
 */
#include "world/base/level_json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "world/level/entity.hpp"
#include "world/level/tile.hpp"
#include "support/fixtures.hpp"

namespace cloudhop {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// The cases show plain notation for magnitudes from 1e-6 up to below 1e21, with exponents outside
// that. 123456789.0f is stored as 123456792, because floats there are 8 apart; 123456790 is the
// shortest text that rounds back to it.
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
        auto got = leveljson::FormatFloat32(c.value, "x");
        ASSERT_TRUE(got) << c.want;
        EXPECT_EQ(*got, c.want);
        // Parsing the text back must give exactly the same float. -0 and 0 compare equal here, so
        // the sign of zero is checked only by the expected string.
        EXPECT_EQ(std::strtof(got->c_str(), nullptr), c.value) << *got;
    }
}

// NaN and infinity have no JSON number form, so FormatFloat32 returns an error result rather than
// text.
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
    auto root = leveljson::Parse(json);
    EXPECT_TRUE(root) << json;
    std::vector<std::pair<size_t, std::string>> seen;
    // The field index passed to the callback is the name's position in this list: tiles is 0,
    // grid_x is 1, CameraX is 2. Values that are not strings are recorded as "?".
    auto r = leveljson::ForEachField(*root, {"tiles", "grid_x", "CameraX"},
                                     [&](size_t field, const leveljson::Value& v) -> Result<> {
                                         seen.emplace_back(field, v.kind == leveljson::Value::Kind::String
                                                                      ? v.text
                                                                      : std::string("?"));
                                         // An empty Result lets ForEachField go on to the next
                                         // member.
                                         return {};
                                     });
    EXPECT_TRUE(r);
    return seen;
}

TEST(LevelJsonReader, KeysMatchExactlyOrIgnoringCaseInDocumentOrder) {
    using V = std::vector<std::pair<size_t, std::string>>;
    EXPECT_EQ(Visits(R"({"TILES":"a","Grid_X":"b","camerax":"c","other":"d"})"), (V{{0, "a"}, {1, "b"}, {2, "c"}}));
    // Repeated keys are all handed over in order, so the last one wins.
    EXPECT_EQ(Visits(R"({"tiles":"a","Tiles":"b","tiles":"c"})"), (V{{0, "a"}, {0, "b"}, {0, "c"}}));
    // The long s and the Kelvin sign fold to ASCII letters.
    EXPECT_EQ(Visits("{\"tile\xc5\xbf\":\"a\"}"), (V{{0, "a"}}));
    // Only case is folded, so a space or a dropped underscore is not a match.
    EXPECT_EQ(Visits(R"({"grid x":"a","gridx":"b"})"), V{});
}

// Only integer literals are accepted. 2.0 and 1e2 are refused although their values are whole, and
// one past either int64 bound is refused. A refusal's message must name the field.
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

// Values too small for a float become zero and are accepted; 1e39 is above the float maximum of
// about 3.4e38 and is refused. The signbit check against +0 shows that -0, -0.0 and -1e-60 are all
// read as positive zero.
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

TEST(LevelJsonReader, RefusesBrokenAndAbsurdlyDeepDocuments) {
    // These are an empty text, an unclosed object, two top-level values, a member with no value,
    // and 20000 unclosed arrays.
    for (const std::string& bad : {std::string(""), std::string("{"), std::string("{} {}"),
                                   std::string("{\"a\":}"), std::string(20000, '[')}) {
        EXPECT_FALSE(leveljson::Parse(bad)) << bad.substr(0, 10);
    }
    // A text with no bytes behind it at all, as a reader of nothing gives.
    EXPECT_FALSE(leveljson::Parse(std::string_view()));
    // Nesting 9000 deep parses, so the depth limit lies between 9000 and 20000.
    std::string deep = std::string(9000, '[') + std::string(9000, ']');
    EXPECT_TRUE(leveljson::Parse(deep));
}

// A file is read a stretch at a time and never held whole: whatever the
// stretch, every value, position, huge number and error is as read at once.
void ExpectSameValue(const leveljson::Value& a, const leveljson::Value& b, const std::string& at) {
    SCOPED_TRACE(at);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.boolean, b.boolean);
    EXPECT_EQ(a.integer, b.integer);
    EXPECT_EQ(a.unsignedInteger, b.unsignedInteger);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.line, b.line);
    EXPECT_EQ(a.column, b.column);
    // The sizes are asserted, not just expected, so the loops below never index past the shorter
    // list; a failed ASSERT returns from this function.
    ASSERT_EQ(a.items.size(), b.items.size());
    ASSERT_EQ(a.members.size(), b.members.size());
    for (size_t i = 0; i < a.items.size(); ++i) ExpectSameValue(a.items[i], b.items[i], at + "/" + std::to_string(i));
    for (size_t i = 0; i < a.members.size(); ++i) {
        EXPECT_EQ(a.members[i].key, b.members[i].key);
        ExpectSameValue(a.members[i].value, b.members[i].value, at + "/" + a.members[i].key);
    }
}

TEST(LevelJsonReader, AStretchAtATimeReadsAsTheWholeText) {
    // At 401 digits this is far outside int64 and uint64, so the reader must handle a number it
    // cannot store as an integer.
    const std::string manyDigits = "1" + std::string(400, '7');
    const std::string documents[] = {
        "{\n  \"tiles\": [\n    {\"name\": \"a\", \"grid_x\": 64.0}\n  ]\n}",
        "{\"tiles\": [{\"grid_y\": 1.5\n}, {\"name\": \"b\", \"grid_x\": -12, \"grid_y\": 3}]}",
        "{\"CameraX\": 1e999, \"note\": [1e999, -2E+400, " + manyDigits + ", -" + manyDigits + "], \"tiles\": []}",
        R"({"entities": [{"type": "say \"hi\" \\", "flipped_h": "yes"}], "t\u00e9": "\u2028"})",
        "\n\n  [1, 22, 333, 4444, -5.5e-5, true, false, null]",
        "12345678901234567890",
        "{\n  \"tiles\": [,]\n}",
        "{\"tiles\": nul}",
        "{\"tiles\": [{\"name\": \"cut",
        "[1e999",
        "",
        ReadText(std::string(CLOUDHOP_SOURCE_DIR) + "/data/level.json"),
        ReadText(std::string(CLOUDHOP_SOURCE_DIR) + "/data/settings.json"),
    };
    for (const std::string& text : documents) {
        SCOPED_TRACE(text.substr(0, 40));
        std::vector<leveljson::Value> wholeTiles;
        // The StreamedArray hands each element of the "tiles" array to the callback. The
        // whole-text run records them as the reference for the stretched runs.
        const leveljson::StreamedArray wholeList{"tiles", [&](size_t, leveljson::Value v) { wholeTiles.push_back(std::move(v)); }};
        const auto whole = leveljson::Parse(text, "what: ", wholeList);
        // A stretch of 1 splits every token, escape and UTF-8 sequence, and the other sizes move
        // the cuts to other offsets.
        for (size_t stretch : {1, 2, 3, 7, 64}) {
            SCOPED_TRACE(stretch);
            std::string_view rest = text;
            const leveljson::ByteSource source = [&](char* into, size_t room) -> Result<size_t> {
                // Each call gives at most the smallest of room, stretch and what is left. With
                // stretch 7 and 20 bytes left, successive calls return 7, 7, 6 and then 0.
                const size_t n = std::min({room, stretch, rest.size()});
                std::copy_n(rest.data(), n, into);
                rest.remove_prefix(n);
                return n;
            };
            std::vector<leveljson::Value> tiles;
            const leveljson::StreamedArray list{"tiles", [&](size_t, leveljson::Value v) { tiles.push_back(std::move(v)); }};
            const auto read = leveljson::Parse(source, "what: ", list);
            ASSERT_EQ(bool(read), bool(whole));
            if (!whole) {
                // For broken documents the messages must match exactly, positions included,
                // however the bytes arrived.
                EXPECT_EQ(read.error().Message(), whole.error().Message());
                continue;
            }
            ExpectSameValue(*read, *whole, "");
            ASSERT_EQ(tiles.size(), wholeTiles.size());
            for (size_t i = 0; i < tiles.size(); ++i) ExpectSameValue(tiles[i], wholeTiles[i], "tiles");
        }
    }
}

// Room for a list is made by counting its objects first: braces in
// strings are no objects, however the text is cut.
TEST(LevelJsonReader, ObjectsAreCountedOutsideStrings) {
    // The count is 4: the outer object, the two named objects and {}. Braces inside strings are
    // skipped, including after an escaped quote, and "a\\" closes at the quote that follows its
    // escaped backslash.
    const std::string text = R"({"tiles": [{"name": "{{\"{"}, {"name": "a\\"}, {}], "note": "{"})";
    for (size_t stretch : {1, 2, 3, 100}) {
        leveljson::ObjectCounter counter;
        // The last piece is shorter whenever stretch does not divide the text length.
        for (size_t at = 0; at < text.size(); at += stretch) counter.Add(std::string_view(text).substr(at, stretch));
        EXPECT_EQ(counter.Count(), 4u) << stretch;
    }
}

TEST(LevelJsonReader, ASourceThatFailsIsTheError) {
    int calls = 0;
    const leveljson::ByteSource source = [&](char* into, size_t) -> Result<size_t> {
        // The first call sees 0 and supplies one byte. Every later call fails, so the parse stops
        // mid-object on the source's error.
        if (calls++ > 0) return Fail(Error("read level.json: Input/output error"));
        into[0] = '{';
        return size_t{1};
    };
    const auto read = leveljson::Parse(source, "", leveljson::StreamedArray{"tiles", [](size_t, leveljson::Value) {}});
    ASSERT_FALSE(read);
    // The source's message comes back unchanged, with no position or prefix added.
    EXPECT_EQ(read.error().Message(), "read level.json: Input/output error");
}

// Errors from the level files start with the file's path, then the line and
// column of the value at fault, then the reader's message.
TEST(LevelJsonFiles, ErrorsNameTheFileTheLineAndTheColumn) {
    struct Case {
        const char* what;
        bool entities;
        std::string text;
        std::string want;  // after the path; "" loads
    };
    // Columns point at the start of the faulty value. In the first case the line is "    {"name":
    // "a", "grid_x": 64.0}", and the 6 of 64.0 is at column 29.
    const Case cases[] = {
        {"fraction in an integer", false, "{\n  \"tiles\": [\n    {\"name\": \"a\", \"grid_x\": 64.0}\n  ]\n}",
         ":3:29: json: cannot unmarshal number 64.0 into \"grid_x\" of type int64"},
        {"number before a line break", false, "{\"tiles\": [{\"grid_y\": 1.5\n}]}",
         ":1:23: json: cannot unmarshal number 1.5 into \"grid_y\" of type int64"},
        {"beyond a double", false, "{\"CameraX\": 1e999}",
         ":1:13: json: cannot unmarshal number 1e999 into \"CameraX\" of type float32"},
        {"beyond a double where nobody reads it", false, "{\"note\": [1e999, -2E+400], \"tiles\": []}", ""},
        {"after escaped quotes", true, R"({"entities": [{"type": "say \"hi\"", "flipped_h": "yes"}]})",
         ":1:51: json: cannot unmarshal string into \"flipped_h\" of type bool"},
        {"not an object", true, "\n\n  [1]", ":3:3: json: cannot unmarshal a non-object into the entity map"},
        {"malformed", false, "{\n  \"tiles\": [,]\n}",
         ":2:13: json: syntax error while parsing value - unexpected ','; expected '[', '{', or a literal"},
        {"an empty file", false, "", ":1:1: json: syntax error while parsing value - unexpected end of input; "
                                      "expected '[', '{', or a literal"},
        {"a literal cut short, one position", false, "{\"tiles\": nul}",
         ":1:14: json: syntax error while parsing value - invalid literal; last read: '\"tiles\": nul}'"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both maps are built on the same path, but only the one chosen by the entities flag is
        // loaded.
        const std::string path = dir.File(c.entities ? "entities.json" : "level.json");
        WriteText(path, c.text);
        TileMap tiles(path);
        EntityMap entities(path);
        const auto loaded = c.entities ? entities.Load() : tiles.Load();
        if (c.want.empty()) {
            EXPECT_TRUE(loaded) << loaded.error().Message();
            continue;
        }
        ASSERT_FALSE(loaded);
        // The error must be the file path followed by the expected text.
        EXPECT_EQ(loaded.error().Message(), path + c.want);
    }
}

}  // namespace
}  // namespace cloudhop
