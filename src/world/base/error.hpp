#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cloudhop {

// What callers may need to tell apart; everything else is Other.
enum class ErrorKind { Other, NotFound, UnexpectedEof, Eof };

// An error message with an optional wrapped cause. The message already holds
// the cause's text (put there by %w); the cause stays reachable for Is().
class Error {
public:
    Error() = default;
    explicit Error(std::string message, ErrorKind kind = ErrorKind::Other);
    Error(std::string message, std::shared_ptr<const Error> cause);

    const std::string& Message() const { return message_; }
    ErrorKind Kind() const { return kind_; }
    const Error* Cause() const { return cause_.get(); }

    // True when this error or any error it wraps has the given kind.
    bool Is(ErrorKind kind) const;

private:
    std::string message_;
    ErrorKind kind_ = ErrorKind::Other;
    std::shared_ptr<const Error> cause_;
};

// A value or the error that stopped it. Dropping one unread is a warning:
// an error ignored by accident is a failure reported as success.
template <typename T = void>
class [[nodiscard]] Result : public std::expected<T, Error> {
public:
    using std::expected<T, Error>::expected;
    Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};

inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }

// One argument of a message format: %d %s %v %q %w.
using FormatArg = std::variant<std::int64_t, std::uint64_t, double, bool, std::string, Error>;

namespace detail {
template <typename T>
FormatArg ToFormatArg(T&& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        return FormatArg(static_cast<bool>(value));
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
        return FormatArg(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_integral_v<V>) {
        return FormatArg(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_floating_point_v<V>) {
        return FormatArg(static_cast<double>(value));
    } else if constexpr (std::is_same_v<V, Error>) {
        return FormatArg(std::forward<T>(value));
    } else {
        return FormatArg(std::string(std::string_view(value)));
    }
}
}  // namespace detail

// Formats a message: %d a decimal integer, %s a string, %v any value in its
// plain form, %q a string quoted by Quote, %w an Error's message, %% a
// percent sign. A verb that does not fit its value prints the value plainly.
std::string GoFormat(std::string_view format, const std::vector<FormatArg>& args);

template <typename... Args>
std::string Sprintf(std::string_view format, Args&&... args) {
    return GoFormat(format, {detail::ToFormatArg(std::forward<Args>(args))...});
}

// Builds an Error; the first Error argument taken by %w becomes the cause.
Error ErrorfArgs(std::string_view format, std::vector<FormatArg> args);

template <typename... Args>
Error Errorf(std::string_view format, Args&&... args) {
    return ErrorfArgs(format, {detail::ToFormatArg(std::forward<Args>(args))...});
}

// The string in double quotes, with backslash escapes for quotes,
// backslashes, control and invisible characters and invalid UTF-8 bytes.
std::string Quote(std::string_view s);

}  // namespace cloudhop
