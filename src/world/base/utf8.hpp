#pragma once

#include <cstdint>
#include <string_view>

namespace cloudhop {

// Decodes the UTF-8 sequence at s[i]; returns its length, or 0 when the
// bytes there are not valid UTF-8 (overlong forms and surrogates included).
size_t DecodeUtf8(std::string_view s, size_t i, std::uint32_t& rune);

}  // namespace cloudhop
