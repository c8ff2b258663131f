#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cloudhop::assetgen {

// Just enough JSON to read the level and settings files back.
struct JsonMember;

struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string string;
    std::vector<Json> array;
    std::vector<JsonMember> object;

    const Json* get(const std::string& key) const;
};

// A named pair rather than std::pair: clang cannot instantiate a pair of a
// type that is still being defined.
struct JsonMember {
    std::string key;
    Json value;
};

std::optional<Json> parse_json(const std::string& text, std::string* error = nullptr);

}  // namespace cloudhop::assetgen
