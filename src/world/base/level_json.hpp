#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world/base/error.hpp"

// Reading and writing of the level files: a JSON reader with the lenient key
// rules the files have always had, an exact writer, and file access that
// never leaves a half-written level behind.
namespace cloudhop::leveljson {

struct Member;

// A parsed JSON value. Objects keep every member in document order,
// duplicates included, so that the last of several matching keys wins.
struct Value {
    enum class Kind { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    std::string text;  // a string's contents, or a float literal as written
    std::vector<Value> items;
    std::vector<Member> members;
    int line = 0;  // where the value starts, from 1
    int column = 0;

    bool IsNull() const { return kind == Kind::Null; }
};

// A named pair rather than std::pair: clang cannot instantiate a pair of a
// type that is still being defined.
struct Member {
    std::string key;
    Value value;
};

// Errors begin "line:column: " and then what, then the reader's message;
// numbers too large for a double are kept as their text.
Result<Value> Parse(std::string_view text, std::string_view what = "");

// For files too big for a whole tree (a level's million tiles): the
// elements of each array that is the value of a root member whose key names
// `field` (by the key rule below) go to `element` as each is read, with the
// array's ordinal among such arrays, and are not kept; the member stays in
// the tree as an empty array. A syntax error anywhere is still the error,
// so the caller judges the elements it was given only once Parse succeeded.
struct StreamedArray {
    std::string_view field;
    std::function<void(size_t array, Value element)> element;
};
Result<Value> Parse(std::string_view text, std::string_view what, const StreamedArray& streamed);

// Where a text too big to hold whole comes from: at most room bytes into
// `into`, how many (0 at the end), or the error that ends the reading and
// is Parse's error.
using ByteSource = std::function<Result<size_t>(char* into, size_t room)>;
Result<Value> Parse(const ByteSource& source, std::string_view what, const StreamedArray& streamed);

// Counts a text's objects (its '{' outside strings), a stretch at a time:
// room for a list before it is read, never more than the text can make.
class ObjectCounter {
public:
    void Add(std::string_view stretch);
    size_t Count() const { return count_; }

private:
    size_t count_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
};

// "json: cannot unmarshal a non-object into <into>", at the value.
Error NotAnObject(const Value& value, std::string_view into);

// The key rule of every file the game reads: a key names a field when it is
// the field's name exactly or, failing that, the same under simple case
// folding ("Grid_X", "GRID_X" for "grid_x"). ForEachField and FindMember
// both follow it.

// The member a lookup by field takes: the last exact match, else the last
// key that matches by the key rule. Null when none does.
const Value* FindMember(const Value& object, std::string_view field);
Value* FindMember(Value& object, std::string_view field);

// For rewriting a file the game does not wholly own: the field's value
// changes in every member that names it by the key rule (the object made
// first if it is none), every other member stays as and where it was; a
// field not there is added at the end.
void SetMember(Value& object, std::string_view field, Value value);

Value ObjectValue();
Value BoolValue(bool b);
Value IntegerValue(std::int64_t n);
Value StringValue(std::string s);
Value ArrayValue(std::vector<Value> items);

// Writes a value the way the game's small files look: two spaces of indent
// a level, a member or item a line, [] and {} when empty, numbers as they
// were read, strings quoted as Quote does. Ends without a newline.
std::string Encode(const Value& value);

// Calls visit(field index, value) for every member whose key names one of
// the fields, in document order. A key matches its field exactly or, when
// no field matches exactly, regardless of letter case. Stops at the first
// error that visit returns.
Result<> ForEachField(const Value& object, std::initializer_list<std::string_view> fields,
                      const std::function<Result<>(size_t, const Value&)>& visit);

// Typed reads for one field; null is handled by the caller (it means
// "absent"). Each names the key and the value's line and column in its
// error.
Result<std::int64_t> ReadInt64(const Value& value, std::string_view key);
Result<float> ReadFloat32(const Value& value, std::string_view key);
Result<std::string> ReadString(const Value& value, std::string_view key);
Result<bool> ReadBool(const Value& value, std::string_view key);

// One grid placement as both files hold it.
struct GridItem {
    std::string Name;
    std::int64_t GridX = 0;
    std::int64_t GridY = 0;
    bool FlippedH = false;
};

// Reads one element of a placement array (an object or null).
Result<GridItem> ReadGridItem(const Value& element, std::string_view listKey, std::string_view nameKey);

// Reads the items of a placement array; nameKey is "name" or "type".
Result<std::vector<GridItem>> ReadGridItems(const Value& array, std::string_view listKey,
                                            std::string_view nameKey);

// A JSON string with the HTML-safe escapes (\u003c \u003e \u0026, and
// \u2028 \u2029); invalid UTF-8 bytes become \ufffd.
std::string Quote(std::string_view s);

// The shortest decimal that reads back as the same float, in plain form
// for magnitudes in [1e-6, 1e21) and exponent form outside. NaN and the
// infinities have no JSON form and are an error.
Result<std::string> FormatFloat32(float value, std::string_view key);

// Appends a placement array ("null" when never created) at the given
// indentation of its key.
void WriteGridItems(std::string& out, const std::vector<GridItem>* items, std::string_view nameKey,
                    int indent);

}  // namespace cloudhop::leveljson
