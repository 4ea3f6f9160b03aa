// The embedded blob (packer/pack.cpp writes it): an index of named files, each
// compressed on its own, so a lookup unpacks only the file it asks for.
#include "platform_csl/catalogue.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <vector>

#include <zlib.h>

#include "morla_utils/panic.hpp"

// These two symbols mark the start and one past the end of the blob; its length is known only as
// their difference.
extern "C" const unsigned char platform_csl_builtin[];
extern "C" const unsigned char platform_csl_builtin_end[];

namespace platform_csl {

namespace {

constexpr std::string_view kMagic = "DVXCSL1\n";

// One index entry. The offset counts from the first byte after the index, not from the start of
// the blob; packed is the compressed length and size the length after unpacking.
struct Packed {
    std::size_t offset = 0, packed = 0, size = 0;
};

// Reads leading decimal digits and stops at the first other character. With no digits, or a value
// too large for size_t, n stays 0.
std::size_t number(std::string_view s) noexcept {
    std::size_t n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

// Splits off the text up to `sep` (all of it when there is none).
std::string_view take(std::string_view& rest, char sep) noexcept {
    const std::size_t at = rest.find(sep);
    const std::string_view head = rest.substr(0, at);
    // Without a separator rest becomes empty, which is what ends the loops that run until nothing
    // is left.
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    return head;
}

// The parsed index. Keys and locale codes are views into the embedded bytes, so they need no
// storage of their own and stay valid for the whole run.
struct Blob {
    std::string_view data;
    std::unordered_map<std::string_view, Packed> files;
    std::vector<std::string_view> locales;

    std::string unpack(const Packed& p) const {
        // The offset is tested first so that the subtraction cannot wrap. With 100 bytes of data,
        // offset 90 and packed 20, the second test compares 20 with 10 and panics.
        if (p.offset > data.size() || p.packed > data.size() - p.offset) panic_broken();
        std::string out(p.size, '\0');
        uLongf size = static_cast<uLongf>(p.size);
        const int r =
            uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(data.data() + p.offset), static_cast<uLong>(p.packed));
        // uncompress sets size to the bytes it really wrote, so a file shorter than its index
        // entry is caught here; a longer one fails with an error code because the buffer is full.
        if (r != Z_OK || size != p.size) panic_broken();
        return out;
    }

    [[noreturn]] static void panic_broken() { morla_utils::panic("the embedded CSL data is damaged"); }
};

const Blob& blob() {
    // Built once, on first use, under the language's guarantee for static locals. The object is
    // never deleted, so references and views taken from it hold until the process ends.
    static const Blob* b = [] {
        auto* out = new Blob;
        std::string_view rest(reinterpret_cast<const char*>(platform_csl_builtin),
                              static_cast<std::size_t>(platform_csl_builtin_end - platform_csl_builtin));
        if (!rest.starts_with(kMagic)) Blob::panic_broken();
        rest.remove_prefix(kMagic.size());
        for (;;) {
            // The index must end with a blank line; running out of text before that line means the
            // blob is cut short.
            if (rest.empty()) Blob::panic_broken();
            std::string_view line = take(rest, '\n');
            if (line.empty()) break;
            const std::string_view name = take(line, '\t');
            Packed p;
            p.offset = number(take(line, '\t'));
            p.packed = number(take(line, '\t'));
            p.size = number(line);
            out->files.emplace(name, p);
            // 7 is the length of "locale/", so "locale/en-US" is listed as "en-US".
            if (name.starts_with("locale/")) out->locales.push_back(name.substr(7));
        }
        // Set only after the blank line has been taken, since the offsets count from here.
        out->data = rest;
        std::sort(out->locales.begin(), out->locales.end());
        return out;
    }();
    return *b;
}

struct Catalogue {
    std::string text;  // the table's own bytes, which the views below point into
    std::vector<std::vector<std::string_view>> names;
    std::vector<BuiltinStyleRow> rows;
    std::unordered_map<std::string_view, std::size_t> by_name;
};

// Rows are "index\tfile\ttitle\tname name ..."; lines starting with '#' are notes.
const Catalogue& catalogue() {
    static const Catalogue* c = [] {
        auto* out = new Catalogue;
        const Blob& b = blob();
        const auto it = b.files.find("catalogue");
        if (it == b.files.end()) Blob::panic_broken();
        out->text = b.unpack(it->second);
        std::vector<std::string_view> titles;
        // The views cut here point into out->text, which must therefore not change once this loop
        // starts.
        for (std::string_view rest = out->text; !rest.empty();) {
            std::string_view line = take(rest, '\n');
            if (line.empty() || line.front() == '#') continue;
            // The index column must equal the row's position, 0 for the first row, 1 for the next;
            // notes and blank lines do not count. Styles are later fetched by this number.
            if (number(take(line, '\t')) != titles.size()) Blob::panic_broken();
            take(line, '\t');
            titles.push_back(take(line, '\t'));
            std::vector<std::string_view>& names = out->names.emplace_back();
            while (!line.empty()) names.push_back(take(line, ' '));
            if (names.empty()) Blob::panic_broken();
        }
        if (titles.size() != kBuiltinStyleCount) Blob::panic_broken();
        // A second pass, made when names has stopped growing, so nothing a row refers to in it can
        // still move.
        for (std::size_t i = 0; i < titles.size(); ++i) {
            out->rows.push_back(BuiltinStyleRow{titles[i], out->names[i]});
            // emplace keeps the first entry, so a name listed under rows 2 and 5 leads to 2.
            for (std::string_view n : out->names[i]) out->by_name.emplace(n, i);
        }
        return out;
    }();
    return *c;
}

}  // namespace

std::span<const BuiltinStyleRow> builtin_styles() { return catalogue().rows; }

std::optional<std::size_t> builtin_style_by_name(std::string_view name) {
    const Catalogue& c = catalogue();
    const auto it = c.by_name.find(name);
    if (it == c.by_name.end()) return std::nullopt;
    return it->second;
}

// An index out of range is a caller's mistake and panics, unlike an unknown name or locale code,
// which gives nullopt.
std::string builtin_style_source(std::size_t index) {
    if (index >= kBuiltinStyleCount) morla_utils::panic("built-in CSL style index out of range");
    const Blob& b = blob();
    const auto it = b.files.find("style/" + std::to_string(index));
    if (it == b.files.end()) Blob::panic_broken();
    return b.unpack(it->second);
}

std::span<const std::string_view> builtin_locale_codes() { return blob().locales; }

// The code must match exactly: asking for "en" does not find "en-US".
std::optional<std::string> builtin_locale_source(std::string_view code) {
    const Blob& b = blob();
    const auto it = b.files.find("locale/" + std::string(code));
    if (it == b.files.end()) return std::nullopt;
    return b.unpack(it->second);
}

}  // namespace platform_csl
