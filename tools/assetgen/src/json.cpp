/*
 * Parses JSON text by recursive descent into the Json tree. parse_json runs one Parser over the
 * whole string. value dispatches on the first non-space character and recurses for members and
 * items. The first failure unwinds every level and leaves a message with its byte offset.
 */
#include "json.hpp"

#include <cctype>
#include <cstdlib>

namespace cloudhop::assetgen {

// Linear scan in source order, so for a duplicated key the first occurrence wins.
const Json* Json::get(const std::string& key) const {
    for (const auto& [k, v] : object)
        if (k == key) return &v;
    return nullptr;
}

namespace {

struct Parser {
    const std::string& s;
    std::size_t i = 0;
    std::string error;

    void ws() {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    bool fail(const std::string& why) {
        // Only the first message is kept, so the offset of the original failure is what gets
        // reported.
        if (error.empty()) error = why + " at offset " + std::to_string(i);
        return false;
    }
    bool literal(const char* word) {
        const std::string w(word);
        if (s.compare(i, w.size(), w) != 0) return fail("unexpected token");
        i += w.size();
        return true;
    }
    bool string(std::string& out) {
        if (i >= s.size() || s[i] != '"') return fail("expected a string");
        ++i;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c == '\\') {
                if (i >= s.size()) return fail("bad escape");
                const char e = s[i++];
                switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'u': {
                    if (i + 4 > s.size()) return fail("bad unicode escape");
                    const long code = std::strtol(s.substr(i, 4).c_str(), nullptr, 16);
                    i += 4;
                    if (code >= 0x80) return fail("non-ASCII escape not supported");
                    c = static_cast<char>(code);
                    break;
                }
                default: c = e;
                }
            }
            out += c;
        }
        if (i >= s.size()) return fail("unterminated string");
        ++i;
        return true;
    }
    bool value(Json& v) {
        ws();
        if (i >= s.size()) return fail("unexpected end");
        const char c = s[i];
        if (c == '{') {
            v.type = Json::Type::Object;
            ++i;
            ws();
            // The comma expression consumes the closing brace and reports success for an empty
            // object.
            if (i < s.size() && s[i] == '}') return ++i, true;
            for (;;) {
                ws();
                std::string key;
                if (!string(key)) return false;
                ws();
                if (i >= s.size() || s[i] != ':') return fail("expected ':'");
                ++i;
                Json member;
                if (!value(member)) return false;
                v.object.emplace_back(std::move(key), std::move(member));
                ws();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s[i] == '}') return ++i, true;
                return fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            v.type = Json::Type::Array;
            ++i;
            ws();
            if (i < s.size() && s[i] == ']') return ++i, true;
            for (;;) {
                Json item;
                if (!value(item)) return false;
                v.array.push_back(std::move(item));
                ws();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s[i] == ']') return ++i, true;
                return fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            v.type = Json::Type::String;
            return string(v.string);
        }
        // Type and flag are set first; the result is whether the whole word matches, so "tru"
        // fails at this offset.
        if (c == 't') return v.type = Json::Type::Bool, v.boolean = true, literal("true");
        if (c == 'f') return v.type = Json::Type::Bool, v.boolean = false, literal("false");
        if (c == 'n') return v.type = Json::Type::Null, literal("null");
        char* end = nullptr;
        // Anything else goes to strtod, which stops at the first unusable character; if it
        // consumed nothing, the character is rejected.
        v.number = std::strtod(s.c_str() + i, &end);
        if (end == s.c_str() + i) return fail("unexpected character");
        v.type = Json::Type::Number;
        i = static_cast<std::size_t>(end - s.c_str());
        return true;
    }
};

}  // namespace

std::optional<Json> parse_json(const std::string& text, std::string* error) {
    Parser p{text, 0, {}};
    Json v;
    if (!p.value(v)) {
        if (error) *error = p.error;
        return std::nullopt;
    }
    p.ws();
    // Only whitespace may follow the value; "1 2" parses 1 and then fails here.
    if (p.i != text.size()) {
        if (error) *error = "trailing characters after the document";
        return std::nullopt;
    }
    return v;
}

}  // namespace cloudhop::assetgen
