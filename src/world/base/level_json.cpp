/*
 * Reads level JSON into a tree of Value nodes and writes such trees and grid lists back as
 * indented text. A ByteSource fills a Window, which holds only the stretch being read and swaps
 * numbers beyond double's range for same-length zeros, keeping their text by offset.
 * TrackingIterator hands the Window's bytes to nlohmann's SAX parser, and TreeBuilder turns its
 * events into Values that carry the line and column where each starts. TreeBuilder can instead
 * pass the elements of one top-level array to a callback rather than keep them. The Read* helpers
 * turn Values into typed fields with positioned errors, matching keys case-insensitively through
 * FoldKey, while Encode, Quote, FormatFloat32 and WriteGridItems produce text.
 */
#include "world/base/level_json.hpp"


#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <algorithm>
#include <utility>
#include <limits>
#include <optional>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "world/base/utf8.hpp"

namespace cloudhop::leveljson {
namespace {

// Deeper documents are refused rather than risking the stack.
constexpr size_t MaxDepth = 10000;

// Every byte that can appear in a JSON number. Tame uses it to find where a number ends and
// NumberStart to walk back to its start, so it accepts runs that are not valid numbers, such as
// "1-2".
bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// A JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view n) {
    // Walks the text once with i, each part moving i past what it matched, and the whole text must
    // be used up. "01" stops after the leading 0 with i=1 and fails the final check; "-.5" fails
    // because no digit follows the sign.
    size_t i = 0;
    // Consumes a run of digits and reports whether there was at least one.
    auto digits = [&] {
        const size_t from = i;
        while (i < n.size() && n[i] >= '0' && n[i] <= '9') ++i;
        return i > from;
    };
    if (i < n.size() && n[i] == '-') ++i;
    // A leading 0 stands alone, because JSON allows no more integer digits after it.
    if (i < n.size() && n[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    // The comma operator steps past the '.' before requiring digits, so "1." fails.
    if (i < n.size() && n[i] == '.' && (++i, !digits())) return false;
    if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
        ++i;
        if (i < n.size() && (n[i] == '+' || n[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n.size();
}

// A number the reader would refuse: valid JSON whose value overflows double to infinity. "1e400"
// has 5 bytes with 'e' at 1; 5-1=4 > 3 and strtod gives inf, so it counts as huge. "1e-400"
// underflows to 0 and is left to the reader. "1e99" gives 4-1=3 and is skipped without a look.
bool MayBeHugeNumber(std::string_view number) {
    // Only an exponent of three digits or some 300 digits reach beyond a
    // double; everything shorter is left alone without a look.
    const size_t exponent = number.find_first_of("eE");
    const bool mayBeHuge = number.size() > 300 || (exponent != std::string_view::npos && number.size() - exponent > 3);
    // strtod needs a terminated string, hence the std::string. IsJsonNumber runs first, so a run
    // like "1-2" found by Tame is never replaced.
    return mayBeHuge && IsJsonNumber(number) && std::isinf(std::strtod(std::string(number).c_str(), nullptr));
}

// The text as the reader sees it, a stretch at a time: a file is never held
// whole, only from the start of the token being read to as far as has been
// read. It counts bytes and lines as the reader takes them, so that every
// value can be given the line and column where it starts.
//
// The reader refuses numbers beyond double's range outright, even where a
// key that nobody reads holds them. They are handed to it as "0.0" padded to
// the same length (so positions stay), and put back by their offsets; a
// stretch therefore never ends inside a number.
class Window {
public:
    // cursor and readyEnd start out equal, so the reader's first look at the text goes through
    // Refill.
    explicit Window(const ByteSource& source) : source_(source) { cursor = readyEnd = bytes_.data(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Offsets count from the text's first byte.
    int line = 1;
    // Offset of the first byte of the current line; columns count from it.
    size_t lineStart = 0;
    // Kept so that a value whose look-ahead byte was a line break still gets a column on its own
    // line.
    size_t previousLineStart = 0;
    // The earliest byte a look back may still need.
    size_t keepFrom = 0;
    // Offsets of the numbers Tame replaced, mapped to their original text, which number_float puts
    // back.
    std::unordered_map<size_t, std::string> huge;
    std::optional<Error> failure;  // the source's own error, which ends the text

    // The reader's place: the next byte it takes, and the end of what it may
    // take before Refill, which alone moves the bytes.
    const char* cursor;
    // Equal to scanned_, so it never lies past a number that may go on in bytes not yet read.
    const char* readyEnd;

    // Offset of cursor counted from the text's first byte, including every stretch already
    // dropped.
    size_t Consumed() const { return start_ + static_cast<size_t>(cursor - bytes_.data()); }
    // Valid only for offsets from Start() up to what has been read; earlier bytes may already be
    // gone.
    char At(size_t offset) const { return bytes_[offset - start_]; }
    size_t Start() const { return start_; }
    // Called after the '\n' itself was taken, so the new line starts at the byte after it.
    void NewLine() {
        ++line;
        previousLineStart = lineStart;
        lineStart = Consumed();
    }

    // Whether a byte is there to take, reading on when needed.
    bool Refill() {
        // Loops because a read may add no byte the reader can take, for example when a stretch
        // ends inside a long number that Tame holds back. It reads on until a byte is ready, or
        // the source has ended and everything is scanned.
        for (;;) {
            if (cursor != readyEnd) return true;
            const size_t consumed = Consumed();
            if (ended_ && scanned_ == start_ + bytes_.size()) return false;
            // Drops the bytes before the earlier of keepFrom and the cursor, never going back
            // before start_. With start_ 0, 65536 bytes held, keepFrom 65530 and the cursor at
            // 65536, it drops 65530 bytes and start_ becomes 65530.
            const size_t drop = std::max(std::min(keepFrom, consumed), start_) - start_;
            bytes_.erase(0, drop);
            start_ += drop;
            if (!ended_) {
                const size_t had = bytes_.size();
                // Reads into the spare end of bytes_. Resizing may move the buffer, which is why
                // cursor and readyEnd are rebuilt from offsets below.
                bytes_.resize(had + Stretch);
                auto read = source_(bytes_.data() + had, Stretch);
                // A source error is kept, and the text ends as if nothing more came. ParseOf then
                // reports this error in place of whatever the reader says.
                if (!read) failure = read.error();
                // min guards against a source that reports more bytes than there was room for.
                const size_t got = read ? std::min(*read, Stretch) : 0;
                bytes_.resize(had + got);
                // A read of 0 bytes marks the end; from then on only the bytes already held are
                // scanned.
                ended_ = got == 0;
            }
            // Runs after the end too, so a number held back at the edge of the last stretch is now
            // scanned.
            Tame();
            cursor = bytes_.data() + (consumed - start_);
            readyEnd = bytes_.data() + (scanned_ - start_);
        }
    }

private:
    // Each read asks for 64 KiB. bytes_ grows beyond that only by the bytes that keepFrom or a
    // held-back number keep.
    static constexpr size_t Stretch = 64 * 1024;

    // Marks what the reader may take: up to the last number seen whole.
    void Tame() {
        char* const first = bytes_.data();
        char* const end = first + bytes_.size();
        // Resumes where the last call stopped. inString_ and escaped_ carry over, so a string
        // split across two stretches is still skipped.
        char* p = first + (scanned_ - start_);
        while (p < end) {
            const char c = *p;
            // Digits inside strings, whether keys or text, are never taken as numbers.
            if (inString_) {
                if (escaped_) {
                    escaped_ = false;
                } else if (c == '\\') {
                    escaped_ = true;
                } else if (c == '"') {
                    inString_ = false;
                }
                ++p;
                continue;
            }
            // The opening quote itself is passed over by the branch below, since it is not a
            // digit.
            if (c == '"') inString_ = true;
            // A number starts at '-' or at a digit outside a string; the letters of true, false
            // and null are passed over.
            if (c != '-' && (c < '0' || c > '9')) {
                ++p;
                continue;
            }
            char* stop = p;
            while (stop < end && IsNumberByte(*stop)) ++stop;
            // scanned_ stays before this number, so the reader cannot take it until the next
            // stretch or the end shows where it stops.
            if (stop == end && !ended_) break;  // it may go on in the next stretch
            const std::string_view number(p, static_cast<size_t>(stop - p));
            // The same length keeps every later offset and column, and "0.0" followed by spaces
            // reads as a float, so the reader calls number_float. A huge number has at least five
            // bytes ("9e999", say), so the three bytes fit.
            if (MayBeHugeNumber(number)) {
                huge.emplace(start_ + static_cast<size_t>(p - first), std::string(number));
                std::copy_n("0.0", 3, p);
                std::fill(p + 3, stop, ' ');
            }
            p = stop;
        }
        // The reader may take every byte before this offset.
        scanned_ = start_ + static_cast<size_t>(p - first);
    }

    // Held by reference, so the source must outlive the Window.
    const ByteSource& source_;
    std::string bytes_;
    size_t start_ = 0;  // the offset of bytes_[0]
    // Offset up to which Tame has looked.
    size_t scanned_ = 0;
    // State of Tame's string scan, carried from one stretch to the next.
    bool inString_ = false;
    bool escaped_ = false;
    // Set once the source has returned no bytes or has failed.
    bool ended_ = false;
};

// Hands the text to the reader a byte at a time; the default one is the end.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    // The end iterator; comparisons only ask whether each side is at the end.
    TrackingIterator() = default;
    explicit TrackingIterator(Window* window) : window_(window) {}
    // Valid only after a comparison with the end has returned false, which makes sure a byte is
    // ready.
    char operator*() const { return *window_->cursor; }
    TrackingIterator& operator++() {
        // Lines are counted here, as the reader takes each byte, so line and lineStart always
        // match the reader's position.
        if (*window_->cursor++ == '\n') window_->NewLine();
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++*this;
        return before;
    }
    // Two iterators are equal when both are at the end or neither is, which is all the reader's
    // loop needs. Asking may read more text.
    bool operator==(const TrackingIterator& other) const { return AtEnd() == other.AtEnd(); }

private:
    bool AtEnd() const {
        // A null window means the end iterator; any other reaches the end only when Refill finds
        // no byte.
        return window_ == nullptr || (window_->cursor == window_->readyEnd && !window_->Refill());
    }
    Window* window_ = nullptr;
};

// The reader says "[json.exception.parse_error.101] parse error at line 2,
// column 13: syntax error ..."; our messages give the position first, once.
struct ReaderMessage {
    int line = 0;
    int column = 0;
    std::string text;
};

// Takes line, column and text out of the reader's message. It gives nullopt when any part of " at
// line N, column M: " is missing, and the whole message is then used instead.
std::optional<ReaderMessage> SplitReaderMessage(std::string_view what) {
    constexpr std::string_view At = " at line ";
    const size_t at = what.find(At);
    if (at == std::string_view::npos) return std::nullopt;
    ReaderMessage said;
    const char* p = what.data() + at + At.size();
    const char* end = what.data() + what.size();
    // from_chars stops at the first byte that is not a digit, which leaves afterLine on the ",
    // column " part.
    auto [afterLine, lineError] = std::from_chars(p, end, said.line);
    if (lineError != std::errc{}) return std::nullopt;
    std::string_view rest(afterLine, static_cast<size_t>(end - afterLine));
    constexpr std::string_view Column = ", column ";
    if (!rest.starts_with(Column)) return std::nullopt;
    rest.remove_prefix(Column.size());
    auto [afterColumn, columnError] = std::from_chars(rest.data(), rest.data() + rest.size(), said.column);
    if (columnError != std::errc{}) return std::nullopt;
    rest = std::string_view(afterColumn, static_cast<size_t>(rest.data() + rest.size() - afterColumn));
    if (!rest.starts_with(": ")) return std::nullopt;
    said.text = std::string(rest.substr(2));
    return said;
}

// Case folding for key matching. Field names are ASCII, so besides ASCII
// letters only the few runes whose simple fold is an ASCII letter matter
// (long s, Kelvin sign, dotted and dotless I).
std::string FoldKey(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (size_t i = 0; i < key.size();) {
        std::uint32_t rune = 0;
        size_t len = DecodeUtf8(key, i, rune);
        // An invalid byte counts as one byte. Since it is above ASCII and none of the special
        // runes, it is copied unchanged.
        if (len == 0) len = 1, rune = 0xFFFD;
        if (rune < 0x80) {
            // ASCII lower case goes to upper case, so "grid_x" and "Grid_X" both fold to "GRID_X".
            out += static_cast<char>(rune >= 'a' && rune <= 'z' ? rune - 'a' + 'A' : rune);
        } else if (rune == 0x17F) {
            out += 'S';
        } else if (rune == 0x212A) {
            out += 'K';
        } else if (rune == 0x130 || rune == 0x131) {
            out += 'I';
        } else {
            // Any other rune keeps its original bytes.
            out.append(key.substr(i, len));
        }
        i += len;
    }
    return out;
}

// Builds a Value tree from the reader's events.
class TreeBuilder {
public:
    using json = nlohmann::json;

    // The streamed field is folded once, so Open can compare keys against it without folding it
    // again.
    TreeBuilder(Window& window, const StreamedArray* streamed)
        : window_(window), streamed_(streamed),
          streamedKey_(streamed != nullptr ? FoldKey(streamed->field) : std::string()) {}

    // null, true and false are read exactly, with no look-ahead, so each starts 4 or 5 bytes back.
    bool null() { return Add(At(Value{}, window_.Consumed() - 4)); }
    bool boolean(bool b) {
        Value v;
        v.kind = Value::Kind::Bool;
        v.boolean = b;
        return Add(At(std::move(v), window_.Consumed() - (b ? 4 : 5)));
    }
    bool number_integer(json::number_integer_t n) {
        Value v;
        v.kind = Value::Kind::Integer;
        v.integer = n;
        return Add(At(std::move(v), NumberStart()));
    }
    bool number_unsigned(json::number_unsigned_t n) {
        Value v;
        v.kind = Value::Kind::Unsigned;
        v.unsignedInteger = n;
        return Add(At(std::move(v), NumberStart()));
    }
    // A float's start is the key into huge. A number that Tame replaced gets its original literal
    // back; any other keeps the reader's literal rather than the double, so Encode writes it as it
    // was written.
    bool number_float(json::number_float_t, const json::string_t& literal) {
        Value v;
        v.kind = Value::Kind::Float;
        const size_t start = NumberStart();
        const auto found = window_.huge.find(start);
        v.text = found != window_.huge.end() ? found->second : literal;
        return Add(At(std::move(v), start));
    }
    bool string(json::string_t& s) {
        Value v;
        v.kind = Value::Kind::String;
        v.text = std::move(s);
        // The reader has just taken the closing quote, which is where StringStart begins its walk
        // back.
        return Add(At(std::move(v), StringStart()));
    }
    bool binary(json::binary_t&) { return Refuse("json: binary values are not supported"); }
    bool start_object(std::size_t) { return Open(Value::Kind::Object); }
    // The key waits in keys_ until Add moves it into the member for the value that follows.
    bool key(json::string_t& k) {
        Keep();
        keys_.back() = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Value::Kind::Array); }
    bool end_array() { return Close(); }
    // Returning false stops the reader.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // The reader's own position is the one to give, and only once.
        if (!error_.empty()) return false;
        if (auto said = SplitReaderMessage(e.what())) {
            error_ = "json: " + said->text;
            errorLine_ = said->line;
            errorColumn_ = said->column;
            return false;
        }
        // A message without the usual position gets the current one through Refuse.
        return Refuse(e.what());
    }

    // Errors carry "line:column: " before the reader's message.
    Result<Value> Take(std::string_view what) {
        // The position comes from the reader's message, and `what` goes before the reader's text.
        if (!error_.empty()) return Fail(Error(Sprintf("%d:%d: %s%s", errorLine_, errorColumn_, what, error_)));
        // The reader stopped without an error but produced no whole root value.
        if (!done_) return Fail(Error(Sprintf("%d:%d: %sunexpected end of JSON input", window_.line,
                                              window_.Consumed() - window_.lineStart, what)));
        return std::move(root_);
    }

private:
    // The token just read ends at the reader's position, less the one byte
    // it reads past the end of a number.
    size_t NumberStart() const {
        // For "12\n" at the start of the text, Consumed is 3. The '\n' is the look-ahead byte and
        // is stepped over, and the walk back over the digits ends at offset 0.
        const size_t first = window_.Start();
        size_t at = window_.Consumed();
        // A number at the very end of the text has no look-ahead byte, so nothing is stepped over.
        if (at > first && !IsNumberByte(window_.At(at - 1))) --at;
        while (at > first && IsNumberByte(window_.At(at - 1))) --at;
        return at;
    }
    // Back from the closing quote to the first quote not escaped.
    size_t StringStart() const {
        const size_t first = window_.Start();
        size_t at = window_.Consumed() - 1;
        while (at > first) {
            --at;
            if (window_.At(at) != '"') continue;
            size_t backslashes = 0;
            while (at - backslashes > first && window_.At(at - 1 - backslashes) == '\\') ++backslashes;
            if (backslashes % 2 == 0) return at;
        }
        return at;
    }
    Value At(Value v, size_t start) const {
        // A number's look-ahead byte may have been a line break.
        const bool previousLine = start < window_.lineStart;
        v.line = previousLine ? window_.line - 1 : window_.line;
        v.column = static_cast<int>(start - (previousLine ? window_.previousLineStart : window_.lineStart)) + 1;
        return v;
    }
    // Only the first error is kept, with the position the reader has reached.
    bool Refuse(std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
            errorLine_ = window_.line;
            errorColumn_ = static_cast<int>(window_.Consumed() - window_.lineStart);
        }
        return false;
    }
    bool Open(Value::Kind kind) {
        Keep();
        // Refused before the push, so open_ never holds more than MaxDepth containers.
        if (open_.size() >= MaxDepth) return Refuse("json: exceeded max depth");
        // Streaming starts only for an array that is a direct member of a root object, named by
        // the field exactly or after folding. The same field deeper down stays in the tree.
        if (kind == Value::Kind::Array && open_.size() == 1 && open_[0].kind == Value::Kind::Object &&
            streamed_ != nullptr && (keys_.back() == streamed_->field || FoldKey(keys_.back()) == streamedKey_)) {
            streaming_ = true;
        }
        Value v;
        v.kind = kind;
        // Room for a tile's or a foe's fields at once rather than by doubling.
        if (kind == Value::Kind::Object) v.members.reserve(4);
        // The opening bracket has just been taken, so the value starts one byte back.
        open_.push_back(At(std::move(v), window_.Consumed() - 1));
        // A slot for the next key of an object; arrays leave it unused.
        keys_.emplace_back();
        return true;
    }
    bool Close() {
        Value v = std::move(open_.back());
        open_.pop_back();
        keys_.pop_back();
        // Closing the streamed array brings the parse back to the root's level. streamedArrays_
        // counts it, so a later array of the same name is told apart.
        if (streaming_ && open_.size() == 1) {
            streaming_ = false;
            ++streamedArrays_;
        }
        // The streamed array is then added to the root as a member, without its elements.
        return Add(std::move(v));
    }
    // The next token starts at most one byte back: a number's look-ahead.
    void Keep() { window_.keepFrom = window_.Consumed() > 0 ? window_.Consumed() - 1 : 0; }
    // Keep runs after every token, so Refill never drops the start of the next one, including the
    // opening quote that StringStart looks back to.
    bool Add(Value v) {
        Keep();
        // Values directly inside the streamed array go to the callback, along with the number of
        // streamed arrays closed before. Deeper values build up in open_ until their element
        // closes.
        if (streaming_ && open_.size() == 2) {
            streamed_->element(streamedArrays_, std::move(v));
            return true;
        }
        // A value with no open container is the whole document.
        if (open_.empty()) {
            root_ = std::move(v);
            done_ = true;
        } else if (open_.back().kind == Value::Kind::Array) {
            open_.back().items.push_back(std::move(v));
        } else {
            // Duplicate keys each become their own member, in document order.
            open_.back().members.push_back(Member{std::move(keys_.back()), std::move(v)});
        }
        return true;
    }

    Window& window_;
    const StreamedArray* streamed_;
    std::string streamedKey_;
    // Inside an array whose elements go to streamed_ rather than the tree.
    bool streaming_ = false;
    // How many streamed arrays have closed; passed to element as its first argument.
    size_t streamedArrays_ = 0;
    // The containers still open, innermost last. keys_ runs parallel to it, holding each
    // container's pending key.
    std::vector<Value> open_;
    std::vector<std::string> keys_;
    Value root_;
    bool done_ = false;
    std::string error_;
    int errorLine_ = 0;
    int errorColumn_ = 0;
};

// All three number kinds share one name, so messages do not show how a number was stored.
const char* KindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return "bool";
        case Value::Kind::Integer:
        case Value::Kind::Unsigned:
        case Value::Kind::Float: return "number";
        case Value::Kind::String: return "string";
        case Value::Kind::Array: return "array";
        case Value::Kind::Object: return "object";
    }
    // Reached only for a kind value outside the enum.
    return "value";
}

Error TypeError(const Value& value, std::string_view key, std::string_view want) {
    std::string what = KindName(value.kind);
    // A float shows its literal, such as "number 1.5", so the message names what was written.
    if (value.kind == Value::Kind::Float) what = "number " + value.text;
    return Errorf("%d:%d: json: cannot unmarshal %s into %q of type %s", value.line, value.column, what,
                  std::string(key), std::string(want));
}

// The Window, the builder and both iterators live in this call. The parse is strict, so text after
// the root value is an error.
Result<Value> ParseOf(const ByteSource& source, std::string_view what, const StreamedArray* streamed) {
    Window window(source);
    TreeBuilder builder(window, streamed);
    try {
        nlohmann::json::sax_parse(TrackingIterator(&window), TrackingIterator(), &builder,
                                  nlohmann::json::input_format_t::json, true);
    } catch (const std::exception& e) {
        // Exceptions from the reader or from the element callback end up here. A source failure
        // comes first, because the reader's complaint would only be its effect.
        if (window.failure) return Fail(*window.failure);
        return Fail(Error(Sprintf("%d:%d: %s%s", window.line, window.Consumed() - window.lineStart, what, e.what())));
    }
    // A source failure still wins when the bytes read before it formed a whole document.
    if (window.failure) return Fail(*window.failure);
    return builder.Take(what);
}

ByteSource MemorySource(std::string_view text) {
    // The view is captured by value and shortened as bytes are handed out, so the text it points
    // into must outlive the source.
    return [text](char* into, size_t room) mutable -> Result<size_t> {
        const size_t n = std::min(room, text.size());
        std::copy_n(text.data(), n, into);  // an empty text may have no bytes at all
        text.remove_prefix(n);
        return n;
    };
}

}  // namespace

// Without streaming, every value stays in the tree.
Result<Value> Parse(std::string_view text, std::string_view what) { return ParseOf(MemorySource(text), what, nullptr); }

Result<Value> Parse(std::string_view text, std::string_view what, const StreamedArray& streamed) {
    return ParseOf(MemorySource(text), what, &streamed);
}

Result<Value> Parse(const ByteSource& source, std::string_view what, const StreamedArray& streamed) {
    return ParseOf(source, what, &streamed);
}

// Counts each '{' outside strings over every stretch given. State carries from call to call, so a
// brace inside a string that is split over two stretches is still not counted.
void ObjectCounter::Add(std::string_view stretch) {
    for (const char c : stretch) {
        if (escaped_) {
            escaped_ = false;
        } else if (inString_) {
            if (c == '\\') escaped_ = true;
            if (c == '"') inString_ = false;
        } else if (c == '"') {
            inString_ = true;
        } else if (c == '{') {
            ++count_;
        }
    }
}

Error NotAnObject(const Value& value, std::string_view into) {
    return Errorf("%d:%d: json: cannot unmarshal a non-object into %s", value.line, value.column, std::string(into));
}

// Calls visit once for each member that matches a field, in the object's order, passing that
// field's index. Duplicate or differently cased keys each get their own call, and the first
// failing visit ends the walk.
Result<> ForEachField(const Value& object, std::initializer_list<std::string_view> fields,
                      const std::function<Result<>(size_t, const Value&)>& visit) {
    // Folded only when a key is not written as asked: a big list's elements
    // almost never need it.
    std::vector<std::string> folded;
    for (const auto& [key, value] : object.members) {
        // fields.size() stands for no match.
        size_t match = fields.size();
        size_t index = 0;
        for (std::string_view f : fields) {
            if (key == f) {
                match = index;
                break;
            }
            ++index;
        }
        if (match == fields.size()) {
            // The fields are folded once, and only when the first key that has no exact match
            // appears.
            if (folded.empty()) {
                for (std::string_view f : fields) folded.push_back(FoldKey(f));
            }
            const std::string k = FoldKey(key);
            for (size_t i = 0; i < folded.size(); ++i) {
                if (k == folded[i]) {
                    match = i;
                    break;
                }
            }
        }
        if (match == fields.size()) continue;
        if (auto r = visit(match, value); !r) return r;
    }
    return {};
}

// The last exact key wins; failing that, the last key that is equal after folding. With members
// "x" and "X" and the field "x", the value of "x" is returned.
const Value* FindMember(const Value& object, std::string_view field) {
    const Value* exact = nullptr;
    const Value* folded = nullptr;
    const std::string want = FoldKey(field);
    for (const Member& member : object.members) {
        if (member.key == field) exact = &member.value;
        if (FoldKey(member.key) == want) folded = &member.value;
    }
    return exact != nullptr ? exact : folded;
}

Value* FindMember(Value& object, std::string_view field) {
    return const_cast<Value*>(FindMember(std::as_const(object), field));
}

// A non-object is replaced by an empty object, and what it held is lost.
void SetMember(Value& object, std::string_view field, Value value) {
    if (object.kind != Value::Kind::Object) object = ObjectValue();
    // Every member that names the field takes the value, so whichever of
    // several a reader takes, it reads what was written.
    const std::string want = FoldKey(field);
    bool found = false;
    for (Member& member : object.members) {
        if (member.key != field && FoldKey(member.key) != want) continue;
        // Each matching member gets a copy; only a newly appended member takes the value by move.
        member.value = value;
        found = true;
    }
    if (!found) object.members.push_back(Member{std::string(field), std::move(value)});
}

// Builders for new Values; line and column keep Value's defaults, since no text is behind them.
Value ObjectValue() {
    Value v;
    v.kind = Value::Kind::Object;
    return v;
}

Value BoolValue(bool b) {
    Value v;
    v.kind = Value::Kind::Bool;
    v.boolean = b;
    return v;
}

Value IntegerValue(std::int64_t n) {
    Value v;
    v.kind = Value::Kind::Integer;
    v.integer = n;
    return v;
}

Value StringValue(std::string s) {
    Value v;
    v.kind = Value::Kind::String;
    v.text = std::move(s);
    return v;
}

Value ArrayValue(std::vector<Value> items) {
    Value v;
    v.kind = Value::Kind::Array;
    v.items = std::move(items);
    return v;
}

namespace {

// Two spaces per level, and empty containers stay on one line. {"a":[1]} becomes five lines: "{",
// then "a" indented two spaces before its "[", 1 at four spaces, "]" at two, and "}".
void EncodeInto(std::string& out, const Value& value, int indent) {
    const std::string pad(static_cast<size_t>(indent) + 2, ' ');
    switch (value.kind) {
        case Value::Kind::Null: out += "null"; return;
        case Value::Kind::Bool: out += value.boolean ? "true" : "false"; return;
        case Value::Kind::Integer: out += fmt::format("{}", value.integer); return;
        case Value::Kind::Unsigned: out += fmt::format("{}", value.unsignedInteger); return;
        // A float is written from its literal, so huge numbers and the original digits come back
        // unchanged.
        case Value::Kind::Float: out += value.text; return;
        case Value::Kind::String: out += Quote(value.text); return;
        case Value::Kind::Array:
            if (value.items.empty()) {
                out += "[]";
                return;
            }
            out += "[";
            for (size_t i = 0; i < value.items.size(); ++i) {
                out += i == 0 ? "\n" : ",\n";
                out += pad;
                EncodeInto(out, value.items[i], indent + 2);
            }
            out += "\n" + std::string(static_cast<size_t>(indent), ' ') + "]";
            return;
        case Value::Kind::Object:
            if (value.members.empty()) {
                out += "{}";
                return;
            }
            out += "{";
            for (size_t i = 0; i < value.members.size(); ++i) {
                out += i == 0 ? "\n" : ",\n";
                out += pad + Quote(value.members[i].key) + ": ";
                EncodeInto(out, value.members[i].value, indent + 2);
            }
            out += "\n" + std::string(static_cast<size_t>(indent), ' ') + "}";
            return;
    }
}

}  // namespace

std::string Encode(const Value& value) {
    std::string out;
    EncodeInto(out, value, 0);
    return out;
}

Result<std::int64_t> ReadInt64(const Value& value, std::string_view key) {
    if (value.kind == Value::Kind::Integer) return value.integer;
    // An unsigned value that fits int64 is accepted; one past int64's max is refused below, naming
    // its digits.
    if (value.kind == Value::Kind::Unsigned &&
        value.unsignedInteger <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value.unsignedInteger);
    }
    if (value.kind == Value::Kind::Unsigned) {
        return Fail(Errorf("%d:%d: json: cannot unmarshal number %s into %q of type int64", value.line,
                           value.column, fmt::format("{}", value.unsignedInteger), std::string(key)));
    }
    return Fail(TypeError(value, key, "int64"));
}

Result<float> ReadFloat32(const Value& value, std::string_view key) {
    switch (value.kind) {
        // Integers convert with float's rounding, so large ones may not come out exact.
        case Value::Kind::Integer: return static_cast<float>(value.integer);
        case Value::Kind::Unsigned: return static_cast<float>(value.unsignedInteger);
        case Value::Kind::Float: {
            // Straight from the literal to float: going through double
            // could round twice.
            errno = 0;
            const float f = std::strtof(value.text.c_str(), nullptr);
            // A literal too large for float, such as "1e39" or a huge number kept by Tame, is
            // refused rather than turned into infinity.
            if (std::isinf(f)) {
                return Fail(Errorf("%d:%d: json: cannot unmarshal number %s into %q of type float32",
                                   value.line, value.column, value.text, std::string(key)));
            }
            // "-0" reaches us as the integer 0 with its sign gone, so "-0.0"
            // and underflows like "-1e-60" must not keep theirs either, or a
            // saved map would not read back as it was.
            if (f == 0) return 0.0f;
            return f;
        }
        default: return Fail(TypeError(value, key, "float32"));
    }
}

Result<std::string> ReadString(const Value& value, std::string_view key) {
    if (value.kind != Value::Kind::String) return Fail(TypeError(value, key, "string"));
    return value.text;
}

Result<bool> ReadBool(const Value& value, std::string_view key) {
    if (value.kind != Value::Kind::Bool) return Fail(TypeError(value, key, "bool"));
    return value.boolean;
}

Result<GridItem> ReadGridItem(const Value& element, std::string_view listKey, std::string_view nameKey) {
    GridItem item;
    // A null element gives a default GridItem, because a null Value has no members to visit. Any
    // other non-object is a type error that names the list.
    if (element.kind != Value::Kind::Object && !element.IsNull()) return Fail(TypeError(element, listKey, "object"));
    auto r = ForEachField(element, {nameKey, "grid_x", "grid_y", "flipped_h"},
                          [&](size_t field, const Value& v) -> Result<> {
                              // A null field leaves the item's default in place.
                              if (v.IsNull()) return {};
                              // The indices follow the fields list: 0 is the name, 1 and 2 the
                              // coordinates, 3 flipped_h.
                              switch (field) {
                                  case 0: {
                                      auto s = ReadString(v, nameKey);
                                      if (!s) return Fail(s.error());
                                      item.Name = std::move(*s);
                                      return {};
                                  }
                                  case 1:
                                  case 2: {
                                      auto n = ReadInt64(v, field == 1 ? "grid_x" : "grid_y");
                                      if (!n) return Fail(n.error());
                                      (field == 1 ? item.GridX : item.GridY) = *n;
                                      return {};
                                  }
                                  default: {
                                      auto b = ReadBool(v, "flipped_h");
                                      if (!b) return Fail(b.error());
                                      item.FlippedH = *b;
                                      return {};
                                  }
                              }
                          });
    if (!r) return Fail(r.error());
    return item;
}

Result<std::vector<GridItem>> ReadGridItems(const Value& array, std::string_view listKey,
                                            std::string_view nameKey) {
    // The first bad element ends the read with its error, and no partial list is returned.
    if (array.kind != Value::Kind::Array) return Fail(TypeError(array, listKey, "array"));
    std::vector<GridItem> items;
    items.reserve(array.items.size());
    for (const Value& element : array.items) {
        auto item = ReadGridItem(element, listKey, nameKey);
        if (!item) return Fail(item.error());
        items.push_back(std::move(*item));
    }
    return items;
}

std::string Quote(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20 || c == '<' || c == '>' || c == '&') {
                        out += "\\u00";
                        out += hex[c >> 4];
                        out += hex[c & 0xF];
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        std::uint32_t rune = 0;
        const size_t len = DecodeUtf8(s, i, rune);
        if (len == 0) {
            out += "\\ufffd";
            ++i;
        } else if (rune == 0x2028 || rune == 0x2029) {
            out += rune == 0x2028 ? "\\u2028" : "\\u2029";
            i += len;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    out += '"';
    return out;
}

Result<std::string> FormatFloat32(float value, std::string_view key) {
    // NaN and infinities are refused, and the message names the key.
    if (!std::isfinite(value)) {
        return Fail(Errorf("json: unsupported value: %s (in %q)", fmt::format("{}", value),
                           std::string(key)));
    }
    // fmt gives the shortest round-trip digits; only the layout is ours.
    const std::string shortest = fmt::format("{}", value);
    std::string sign;
    std::string_view rest = shortest;
    if (rest.front() == '-') {
        sign = "-";
        rest.remove_prefix(1);
    }
    int exponent = 0;
    // When fmt gives an exponent, as in "1.5e+10", rest becomes "1.5" and exponent becomes 10.
    if (const size_t e = rest.find('e'); e != std::string_view::npos) {
        exponent = std::atoi(std::string(rest.substr(e + 1)).c_str());
        rest = rest.substr(0, e);
    }
    // digits d1 d2 ... with the value 0.d1d2... * 10^point
    std::string digits;
    int point = 0;
    bool seenPoint = false;
    // Leading zeros are skipped, and each one after the point lowers point. "0.00125" gives the
    // digits "125" and point -2, that is 0.125 times 10^-2.
    for (char c : rest) {
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (digits.empty() && c == '0') {
            if (seenPoint) --point;
            continue;
        }
        digits += c;
        if (!seenPoint) ++point;
    }
    // All zeros: 0 comes out as "0" and -0.0f as "-0".
    if (digits.empty()) return sign + "0";
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // For "1.5e+10" the digits are "15" and point is 1+10=11.
    point += exponent;

    const float magnitude = std::fabs(value);
    // Outside [1e-6, 1e21) the exponent form is used. 1e-7 gives the digits "1", point -6 and
    // exp10 -7, written "1e-7".
    if (magnitude < 1e-6f || magnitude >= 1e21f) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        const int exp10 = point - 1;
        // Two exponent digits for positive powers; negative ones lose a
        // leading zero (1e-7, not 1e-07), as the files have always had it.
        if (exp10 < 0) {
            out += fmt::format("e-{}", -exp10);
        } else {
            out += fmt::format("e+{:02}", exp10);
        }
        return out;
    }
    // For 0.00125, point -2 gives "0.", then two zeros, then "125".
    if (point <= 0) return sign + "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    // For 1.5e10, point 11 is at least the 2 digits, so the result is "15" followed by nine zeros.
    if (static_cast<size_t>(point) >= digits.size()) {
        return sign + digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    }
    // Otherwise the point falls inside the digits: the digits "125" with point 2 give "12.5".
    return sign + digits.substr(0, static_cast<size_t>(point)) + "." +
           digits.substr(static_cast<size_t>(point));
}

void WriteGridItems(std::string& out, const std::vector<GridItem>* items, std::string_view nameKey,
                    int indent) {
    // A null pointer and an empty list are told apart: "null" against "[]".
    if (items == nullptr) {
        out += "null";
        return;
    }
    if (items->empty()) {
        out += "[]";
        return;
    }
    // indent is the column of the closing bracket; items sit two spaces further in and their
    // fields four.
    const std::string pad(static_cast<size_t>(indent), ' ');
    out += "[\n";
    for (size_t i = 0; i < items->size(); ++i) {
        const GridItem& item = (*items)[i];
        out += pad + "  {\n";
        // nameKey is written as given, without Quote, while the name itself is quoted.
        out += pad + "    \"" + std::string(nameKey) + "\": " + Quote(item.Name) + ",\n";
        out += pad + "    \"grid_x\": " + fmt::format("{}", item.GridX) + ",\n";
        out += pad + "    \"grid_y\": " + fmt::format("{}", item.GridY);
        // flipped_h is written only when true; when absent, reading simply never visits it.
        if (item.FlippedH) out += ",\n" + pad + "    \"flipped_h\": true";
        out += "\n" + pad + "  }";
        out += i + 1 < items->size() ? ",\n" : "\n";
    }
    out += pad + "]";
}

}  // namespace cloudhop::leveljson
