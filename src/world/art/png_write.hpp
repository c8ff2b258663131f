#pragma once

#include <string>

#include "world/art/sprite.hpp"
#include "world/base/error.hpp"

namespace cloudhop {

// The image as a PNG file's bytes: 8-bit RGBA, straight (not
// premultiplied) alpha, the same bytes for the same pixels.
Result<std::string> EncodePNG(const RGBAImage& image);

}  // namespace cloudhop
