/*
 * Decodes one UTF-8 sequence by its lead byte, gathering six bits from each continuation byte and
 * returning 0 for truncated, overlong, surrogate or out-of-range forms.
 */
#include "world/base/utf8.hpp"

namespace cloudhop {

size_t DecodeUtf8(std::string_view s, size_t i, std::uint32_t& rune) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    std::uint32_t cp = 0;
    if (b0 < 0x80) {
        rune = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07u;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0u) != 0x80u) return 0;
        // For E2 82 AC the value grows 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) return 0;
    rune = cp;
    return len;
}

}  // namespace cloudhop
