// Small services of the EPUB reader: the reading order, the references of
// the contents, entry text and paths inside the book.
#include <unordered_map>

#include "dorvex_emit/formats/epub.hpp"
#include "morla_utils/utf8.hpp"
#include "markdown/md_image.hpp"

namespace dorvex_emit::formats::epub {

// Holds the helpers that put the spine in order, find the first link below a contents entry, turn
// entry bytes into UTF-8 and resolve references to paths inside the book. They keep no state
// between calls. The results of reading_order point into the given package's manifest, so the
// package must outlive them.
std::vector<ReadingEntry> reading_order(const Package& package) {
    std::unordered_map<std::string_view, const ManifestItem*> by_id;
    by_id.reserve(package.manifest.size());
    // The first item with a given id wins. The keys are views into the items' ids.
    for (const ManifestItem& item : package.manifest) by_id.try_emplace(item.id, &item);
    std::vector<ReadingEntry> out;
    // Two passes put the linear entries first: a spine of a, b (not linear), c is read as a, c, b.
    // An idref without an item is passed over.
    for (bool linear : {true, false})
        for (const SpineEntry& s : package.spine) {
            if (s.linear != linear) continue;
            const auto it = by_id.find(s.idref);
            if (it != by_id.end()) out.push_back({it->second, linear});
        }
    return out;
}

std::optional<TocHref> first_toc_href(const TocEntry& entry) {
    // Depth first, without recursion: contents may nest as deep as they like.
    std::vector<const TocEntry*> stack{&entry};
    while (!stack.empty()) {
        const TocEntry* e = stack.back();
        stack.pop_back();
        // An entry with a path of its own wins over its children.
        if (e->path) return TocHref{*e->path, e->fragment};
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) stack.push_back(&*it);
    }
    return std::nullopt;
}

std::string decode_utf16(bool big_endian, std::string_view bytes) {
    // An odd last byte makes no full unit and is dropped.
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]),
                   b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return big_endian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
    };
    std::string out;
    out.reserve(units * 3 / 2);
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                morla_utils::utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner becomes the replacement character, since it has no valid
        // UTF-8 form.
        morla_utils::utf8::append(out, u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : u);
    }
    return out;
}

ReadError zip_damaged(std::string_view entry, std::string_view error) {
    std::string detail(entry);
    detail += ": ";
    detail += error;
    return ReadError::with_text(ReadError::ZipDamaged, std::move(detail));
}

// The byte order mark picks the decoding and is removed. Without one the bytes pass through
// unchanged, with no check that they are UTF-8.
std::string entry_text(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return decode_utf16(false, bytes.substr(2));
    if (bytes.starts_with("\xFE\xFF")) return decode_utf16(true, bytes.substr(2));
    return std::string(bytes);
}

std::optional<std::string> resolve_in_book(std::string_view folder, std::string_view href) {
    // Decoded before the split, so an escaped slash or dot acts like a plain one. The parts are
    // views into this string and the folder.
    const std::string decoded = markdown::percent_decode(href);
    std::vector<std::string_view> parts;
    auto push = [&](std::string_view path) {
        std::size_t from = 0;
        while (from <= path.size()) {
            std::size_t slash = path.find('/', from);
            if (slash == std::string_view::npos) slash = path.size();
            const std::string_view part = path.substr(from, slash - from);
            from = slash + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                // A step above the top of the book makes the whole reference fail.
                if (parts.empty()) return false;
                parts.pop_back();
                continue;
            }
            parts.push_back(part);
        }
        return true;
    };
    // A leading slash starts from the top of the book. Otherwise folder "OEBPS/text" with
    // "../img/a%20b.png" gives "OEBPS/img/a b.png".
    if (!decoded.starts_with('/') && !push(folder)) return std::nullopt;
    if (!push(decoded)) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    return out;
}

}  // namespace dorvex_emit::formats::epub
