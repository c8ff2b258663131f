/*
 * Builds errors that carry a message, an optional kind and an optional cause, using a small
 * printf-style formatter in the manner of Go's fmt. ErrorfArgs keeps a copy of the first %w
 * argument that is an Error as the cause, then GoFormat writes the message, so Is can later find a
 * kind anywhere along the cause chain. Quote escapes text for %q and keeps valid UTF-8 as it is.
 */
#include "engine/error.hpp"

#include <fmt/format.h>

namespace cloudhop {

Error::Error(std::string message, ErrorKind kind) : message_(std::move(message)), kind_(kind) {}

Error::Error(std::string message, std::shared_ptr<const Error> cause)
    : message_(std::move(message)), cause_(std::move(cause)) {}

// This walks from this error through each cause, so a wrapped NotFound still answers true.
bool Error::Is(ErrorKind kind) const {
    for (const Error* e = this; e != nullptr; e = e->Cause()) {
        if (e->kind_ == kind) return true;
    }
    return false;
}

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 if invalid.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    std::uint32_t cp = 0;
    // Lead bytes C0, C1 and F5 and above can only start overlong or out-of-range sequences, so
    // they are rejected here, and so are stray continuation bytes 80 to BF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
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
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Two-byte overlongs are already excluded by the lead-byte range. For E2 82 AC, cp starts at
    // 2, becomes 0x82, then 0x20AC, which passes as a three-byte sequence.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) return 0;
    return len;
}

std::string PlainValue(const FormatArg& arg) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Error>) {
                return v.Message();
            } else if constexpr (std::is_same_v<V, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else {
                return fmt::format("{}", v);
            }
        },
        arg);
}

}  // namespace

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // An invalid byte is escaped alone and the scan resumes at the next byte, so one bad byte
        // does not swallow the valid text after it.
        if (c >= 0x80) {
            const size_t len = Utf8Length(s, i);
            if (len == 0) {
                out += fmt::format("\\x{:02x}", c);
                ++i;
            } else {
                out.append(s.substr(i, len));
                i += len;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\v': out += "\\v"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += fmt::format("\\x{:02x}", c);
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string GoFormat(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        const char verb = format[++i];
        if (verb == '%') {
            out += '%';
            continue;
        }
        // Each verb other than %% takes the next argument. Extra arguments are ignored, and a
        // short list prints %!verb(MISSING); a lone % at the very end was copied above.
        if (next >= args.size()) {
            out += fmt::format("%!{}(MISSING)", verb);
            continue;
        }
        const FormatArg& arg = args[next++];
        if (verb == 'q') {
            out += Quote(PlainValue(arg));
        } else {
            out += PlainValue(arg);
        }
    }
    return out;
}

Error ErrorfArgs(std::string_view format, std::vector<FormatArg> args) {
    std::shared_ptr<const Error> cause;
    size_t argIndex = 0;
    // Verbs are counted the same way GoFormat consumes arguments, so argIndex lines up with the
    // argument each verb will print.
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') continue;
        const char verb = format[++i];
        if (verb == '%') continue;
        // Only the first %w whose argument is an Error becomes the cause; a later %w is just
        // formatted.
        if (verb == 'w' && argIndex < args.size() && !cause) {
            if (const auto* e = std::get_if<Error>(&args[argIndex])) {
                cause = std::make_shared<const Error>(*e);
            }
        }
        ++argIndex;
    }
    std::string message = GoFormat(format, args);
    if (cause) return Error(std::move(message), std::move(cause));
    return Error(std::move(message));
}

}  // namespace cloudhop
