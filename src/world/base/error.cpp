/*
 * Builds Error values and the messages inside them, with Go-style format verbs. ErrorfArgs finds
 * the cause, a copy of the first Error argument taken by %w, and has GoFormat write the message
 * text. GoFormat renders each argument through PlainValue and quotes it through Quote when the
 * verb is %q. Is walks the chain of causes that ErrorfArgs creates.
 */
#include "world/base/error.hpp"

#include <fmt/format.h>

#include "world/base/utf8.hpp"

namespace cloudhop {

Error::Error(std::string message, ErrorKind kind) : message_(std::move(message)), kind_(kind) {}

Error::Error(std::string message, std::shared_ptr<const Error> cause)
    : message_(std::move(message)), cause_(std::move(cause)) {}

bool Error::Is(ErrorKind kind) const {
    // An error built with a cause has kind Other, so a kind is found on the wrapped error further
    // down the chain.
    for (const Error* e = this; e != nullptr; e = e->Cause()) {
        if (e->kind_ == kind) return true;
    }
    return false;
}

namespace {

// Characters that print as nothing or move text around: escaped by %q so a
// quoted name shows what it really holds.
bool Invisible(std::uint32_t r) {
    return (r >= 0x80 && r <= 0xA0) || r == 0xAD || (r >= 0x2000 && r <= 0x200F) ||
           (r >= 0x2028 && r <= 0x202F) || (r >= 0x205F && r <= 0x206F) || r == 0x3000 ||
           r == 0xFEFF || (r >= 0xFFF9 && r <= 0xFFFB) || (r >= 0xE000 && r <= 0xF8FF) ||
           r >= 0xF0000;
}

// Errors print their message and bools print as true or false. Strings pass through unchanged, and
// numbers use fmt's default form, so the double 0.5 prints as "0.5".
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
        if (c >= 0x80) {
            std::uint32_t rune = 0;
            const size_t len = DecodeUtf8(s, i, rune);
            // A zero length is taken as an invalid byte: that one byte is escaped and the next is
            // tried.
            if (len == 0) {
                out += fmt::format("\\x{:02x}", c);
                ++i;
            } else if (Invisible(rune)) {
                out += rune > 0xFFFF ? fmt::format("\\U{:08x}", rune) : fmt::format("\\u{:04x}", rune);
                i += len;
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
                // Other control bytes and DEL become \x escapes, so 0x1b prints as "\x1b".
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
        // A lone % at the very end of the format is copied as it is.
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        // Every verb except %% takes the next argument, and only q changes how it prints, so %d
        // given a string prints the string.
        const char verb = format[++i];
        if (verb == '%') {
            out += '%';
            continue;
        }
        if (next >= args.size()) {
            // Too few arguments gives, for "%s", the text "%!s(MISSING)". Arguments left over are
            // ignored.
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
    // The scan counts arguments exactly as GoFormat does, including skipping %% and a trailing %,
    // so argIndex points at the argument each verb receives.
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') continue;
        const char verb = format[++i];
        if (verb == '%') continue;
        // Only the first %w that lands on an Error becomes the cause. A %w given a non-Error still
        // uses up its argument.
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
