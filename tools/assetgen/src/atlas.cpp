/*
 * Packs named sprite images into one sheet image, row by row, and writes the sheet's rectangles as
 * TextureAtlas XML. It can also read that XML back. pack records one SubTexture per sprite in
 * input order, so subs[i] belongs to sprites[i], and the copy pass depends on that pairing. find
 * and sprite look rectangles up by name. The parser is a plain string scan, not an XML parser, and
 * it only understands the double-quoted attribute form that atlas_xml writes.
 */
#include "atlas.hpp"

#include <algorithm>
#include <charconv>

namespace cloudhop::assetgen {

// Linear scan; when names repeat, the first entry wins.
const SubTexture* Sheet::find(const std::string& name) const {
    for (const auto& s : subs)
        if (s.name == name) return &s;
    return nullptr;
}

std::optional<Image> Sheet::sprite(const std::string& name) const {
    const SubTexture* s = find(name);
    if (!s) return std::nullopt;
    return image.crop(s->x, s->y, s->w, s->h);
}

Sheet pack(const std::string& base, const std::vector<Sprite>& sprites, int max_width, int pad) {
    Sheet sheet{base, {}, {}};
    int x = 0, y = 0, row_h = 0, used_w = 0;
    for (const auto& s : sprites) {
        // A sprite wraps only when it would cross max_width and the row already holds something,
        // so a sprite wider than max_width still gets a row of its own and widens the sheet.
        // Example: max_width 100, pad 2, widths 60 then 50; the second would start at x 62 and end
        // at 112, so it moves to x 0, y 60's height + 2.
        if (x > 0 && x + s.img.w > max_width) {
            x = 0;
            y += row_h + pad;
            row_h = 0;
        }
        sheet.subs.push_back({s.name, x, y, s.img.w, s.img.h});
        // used_w is measured before pad is added, so the trailing pad of each row is not part of
        // the sheet width.
        used_w = std::max(used_w, x + s.img.w);
        row_h = std::max(row_h, s.img.h);
        x += s.img.w + pad;
    }
    // The sheet is exactly as wide as the widest row end and as tall as the bottom of the last
    // row.
    sheet.image = Image(used_w, y + row_h);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const auto& st = sheet.subs[i];
        const Image& img = sprites[i].img;
        for (int yy = 0; yy < img.h; ++yy)
            for (int xx = 0; xx < img.w; ++xx) sheet.image.set(st.x + xx, st.y + yy, img.get(xx, yy));
    }
    return sheet;
}

namespace {
// Only the four characters that could break a double-quoted attribute or a tag are escaped.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> attribute(const std::string& tag, const std::string& key) {
    // The leading space keeps key "x" from matching the end of another attribute name, and the
    // `="` suffix keeps it from matching a longer name. The value runs to the next double quote
    // and is returned exactly as written between the quotes.
    const std::string needle = " " + key + "=\"";
    const auto at = tag.find(needle);
    if (at == std::string::npos) return std::nullopt;
    const auto start = at + needle.size();
    const auto end = tag.find('"', start);
    if (end == std::string::npos) return std::nullopt;
    return tag.substr(start, end - start);
}

bool integer(const std::string& s, int& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole string must be consumed, so "12px" and "" fail. std::from_chars accepts a leading
    // '-' but rejects '+' and whitespace.
    return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}
}  // namespace

std::string atlas_xml(const Sheet& sheet) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<TextureAtlas imagePath=\"" + escape(sheet.png_name()) + "\">\n";
    for (const auto& s : sheet.subs)
        out += "\t<SubTexture name=\"" + escape(s.name) + "\" x=\"" + std::to_string(s.x) + "\" y=\"" +
               std::to_string(s.y) + "\" width=\"" + std::to_string(s.w) + "\" height=\"" + std::to_string(s.h) +
               "\"/>\n";
    out += "</TextureAtlas>\n";
    return out;
}

std::optional<ParsedAtlas> parse_atlas(const std::string& xml, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ParsedAtlas> {
        // The message is stored only when the caller passed somewhere to put it.
        if (error) *error = why;
        return std::nullopt;
    };
    // Only the first TextureAtlas tag is read, and it is taken to end at its first '>'.
    const auto root = xml.find("<TextureAtlas");
    if (root == std::string::npos) return fail("no TextureAtlas root element");
    const auto root_end = xml.find('>', root);
    if (root_end == std::string::npos) return fail("unterminated TextureAtlas tag");
    ParsedAtlas atlas;
    auto path = attribute(xml.substr(root, root_end - root), "imagePath");
    if (!path) return fail("TextureAtlas without imagePath");
    atlas.image_path = *path;
    // Scanning resumes one past each match. Any bad SubTexture aborts the whole parse, so no
    // partial atlas is ever returned.
    for (auto pos = xml.find("<SubTexture", root_end); pos != std::string::npos;
         pos = xml.find("<SubTexture", pos + 1)) {
        const auto end = xml.find('>', pos);
        if (end == std::string::npos) return fail("unterminated SubTexture tag");
        const std::string tag = xml.substr(pos, end - pos);
        SubTexture st;
        auto name = attribute(tag, "name");
        auto x = attribute(tag, "x"), y = attribute(tag, "y"), w = attribute(tag, "width"), h = attribute(tag, "height");
        if (!name || !x || !y || !w || !h) return fail("SubTexture with a missing attribute");
        st.name = *name;
        if (!integer(*x, st.x) || !integer(*y, st.y) || !integer(*w, st.w) || !integer(*h, st.h))
            return fail("SubTexture " + st.name + " has a non-integer rectangle");
        atlas.subs.push_back(st);
    }
    return atlas;
}

}  // namespace cloudhop::assetgen
