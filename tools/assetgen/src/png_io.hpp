#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image.hpp"

namespace cloudhop::assetgen {

// 8-bit RGBA PNG with fixed compression settings, so equal images give equal bytes.
std::vector<std::uint8_t> encode_png(const Image& img);
std::optional<Image> decode_png(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

}  // namespace cloudhop::assetgen
