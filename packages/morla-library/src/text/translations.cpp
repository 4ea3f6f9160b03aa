// The built-in translations and the lookup of localized terms.
#include "morla_library/text/translations.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include "morla_utils/panic.hpp"
#include "text/translation_files.hpp"

namespace morla_library::text {

namespace {

using Entries = std::vector<std::pair<std::string_view, std::string_view>>;

// Returns a view into `s`, not a copy, so the result lives only as long as the text behind it. The
// npos test has to come first, because a string of whitespace alone has no first or last character
// to measure between.
std::string_view trim(std::string_view s) noexcept {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const std::size_t first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// Each file parsed on its first request, then shared.
struct ParsedFile {
    // A once_flag can be neither copied nor moved, so these records must stay where they were
    // built.
    std::once_flag once;
    morla_utils::Result<Entries, std::string_view> result{Entries()};
};

// Built on the first call and never freed, with one slot per file in the same order, so an index
// into translation_files() is also an index here.
std::span<ParsedFile> parsed_files() {
    static ParsedFile* const kParsed = new ParsedFile[detail::translation_files().size()];
    return {kParsed, detail::translation_files().size()};
}

}  // namespace

// Reads lines of the form `key = value`, so ` page = Seite` gives the pair `page` and `Seite`. The
// entries are views into `text`, which must outlive them.
morla_utils::Result<Entries, std::string_view> parse_translation_file(std::string_view text) {
    Entries out;
    // Trimming the whole text first drops trailing newlines. A blank line left inside the text has
    // no `=` and fails the parse.
    text = trim(text);
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // On a last line without a newline, `nl + 1` would wrap round to 0 and the loop would
        // never end, hence the npos case.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (trim(line).starts_with('#')) continue;
        // The split is at the first `=`, so a value may itself contain further ones.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return morla_utils::err(std::string_view("malformed translation file: line without \"=\""));
        const std::string_view key = trim(line.substr(0, eq));
        const std::string_view value = trim(line.substr(eq + 1));
        if (value.empty())
            return morla_utils::err(std::string_view("malformed translation file: empty translation value"));
        for (const auto& [k, v] : out) {
            if (k == key)
                return morla_utils::err(std::string_view("malformed translation file: duplicate key"));
        }
        out.emplace_back(key, value);
    }
    return out;
}

morla_utils::Result<TranslationBundle, std::string_view> translation_bundle(
    lang::Lang lang, std::optional<lang::Region> region) {
    // Language, hyphen and region must fit in these eight bytes: `de` and `AT` give `de-AT`, which
    // is five.
    char buf[8];
    std::size_t n = 0;
    for (char c : lang.as_str()) buf[n++] = c;
    if (region) {
        buf[n++] = '-';
        for (char c : region->as_str()) buf[n++] = c;
    }
    const std::string_view tag(buf, n);
    const auto files = detail::translation_files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].tag != tag) continue;
        ParsedFile& parsed = parsed_files()[i];
        // A parse error is stored like a success, so later requests get the same error without
        // parsing again.
        std::call_once(parsed.once, [&] { parsed.result = parse_translation_file(files[i].text); });
        if (parsed.result.is_err()) return morla_utils::err(parsed.result.error());
        return TranslationBundle(parsed.result.value());
    }
    // A tag with no file is not an error; the empty bundle lets localized_term go on to its next
    // fallback.
    return TranslationBundle();
}

// The fallback is decided per key: language with region, then the language alone, then English. A
// regional file therefore needs only the terms that differ. A malformed file on this path panics
// instead of being passed over.
std::string_view localized_term(lang::Lang lang, std::optional<lang::Region> region, std::string_view key) {
    auto find = [&](lang::Lang l, std::optional<lang::Region> r) -> std::optional<std::string_view> {
        auto bundle = translation_bundle(l, r);
        if (bundle.is_err()) morla_utils::panic(std::string(bundle.error()));
        for (const auto& [k, v] : bundle.value()) {
            if (k == key) return v;
        }
        return std::nullopt;
    };
    if (auto v = find(lang, region)) return *v;
    if (region) {
        if (auto v = find(lang, std::nullopt)) return *v;
    }
    if (auto v = find(lang::Lang::english(), std::nullopt)) return *v;
    morla_utils::panic("no translation for the term " + std::string(key));
}

morla_utils::CompactStr local_name_term(std::string_view lang, std::string_view region,
                                        std::string_view key) {
    // The sizes count bytes, so a single three-byte UTF-8 character passes the length test and is
    // stopped only by the ASCII test; such input is looked up as English.
    const bool code =
        (lang.size() == 2 || lang.size() == 3) &&
        std::all_of(lang.begin(), lang.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const lang::Lang l = code ? lang::Lang::from_code(lang) : lang::Lang::english();
    std::optional<lang::Region> r;
    // A region that is not exactly two bytes long is dropped, and the lookup uses the language
    // alone.
    if (region.size() == 2) r = lang::Region{{region[0], region[1]}};
    return morla_utils::CompactStr(localized_term(l, r, key));
}

}  // namespace morla_library::text
