#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cloudhop::assetgen {

// Just enough JSON to read the level and settings files back.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string string;
    std::vector<Json> array;
    std::vector<std::pair<std::string, Json>> object;

    const Json* get(const std::string& key) const;
};

std::optional<Json> parse_json(const std::string& text, std::string* error = nullptr);

}  // namespace cloudhop::assetgen
