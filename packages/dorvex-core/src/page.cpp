/*
 * Turns page-size and margin choices into measurements in points, and picks a default paper size
 * from a locale string. The two halves meet in region_page_size, whose result is a kind that
 * dimensions can measure. Locale strings are cut up by hand, and one that yields no region falls
 * back to Letter.
 */
#include "dorvex_core/page.hpp"

#include "ascii.hpp"
#include "dorvex_core/locale.hpp"

namespace dorvex_core::page {

Dimensions dimensions(const PageSize& size) {
    switch (size.kind) {
        case PageSize::Letter:
            return {612, 792};
        case PageSize::A4:
            return {210 * MM_PT, 297 * MM_PT};
        case PageSize::Legal:
            return {612, 1008};
        case PageSize::A3:
            return {297 * MM_PT, 420 * MM_PT};
        case PageSize::A5:
            return {148 * MM_PT, 210 * MM_PT};
        case PageSize::Tabloid:
            return {792, 1224};
        case PageSize::Executive:
            return {522, 756};
        case PageSize::B5:
            return {176 * MM_PT, 250 * MM_PT};
        case PageSize::Custom:
            return {size.w_pt, size.h_pt};
    }
    // Reached only when kind holds a value outside the cases above, so a new kind needs its own
    // case.
    morla_utils::panic("page size out of range");
}

Sides Margins::sides() const {
    switch (kind) {
        case Narrow:
            return {36, 36, 36, 36};
        case Normal:
            return {72, 72, 72, 72};
        case Wide:
            return {108, 108, 108, 108};
        case Custom:
            return custom_sides;
    }
    morla_utils::panic("margins out of range");
}

bool operator==(const Margins& a, const Margins& b) {
    if (a.kind != b.kind) return false;
    // The custom sides count only when both are Custom: two Narrow margins are equal whatever
    // theirs hold, while Custom with 36 all round still differs from Narrow.
    if (a.kind != Margins::Custom) return true;
    const Sides &x = a.custom_sides, &y = b.custom_sides;
    return x.top == y.top && x.right == y.right && x.bottom == y.bottom && x.left == y.left;
}

const std::array<PageSizeChoice, 8>& page_size_choices() {
    static const std::array<PageSizeChoice, 8> list{{
        {PageSize::Letter, 8.5, 11, Unit::Inch},
        {PageSize::A4, 210, 297, Unit::Mm},
        {PageSize::Legal, 8.5, 14, Unit::Inch},
        {PageSize::A3, 297, 420, Unit::Mm},
        {PageSize::A5, 148, 210, Unit::Mm},
        {PageSize::Tabloid, 11, 17, Unit::Inch},
        {PageSize::Executive, 7.25, 10.5, Unit::Inch},
        {PageSize::B5, 176, 250, Unit::Mm},
    }};
    return list;
}

}  // namespace dorvex_core::page

namespace dorvex_core {
namespace {

bool ascii_letters(std::string_view s) {
    for (char c : s)
        if (!ascii::is_letter(c)) return false;
    return true;
}

bool ascii_digits(std::string_view s) {
    for (char c : s)
        if (!ascii::is_digit(c)) return false;
    return true;
}

constexpr std::string_view LETTER_REGIONS[] = {"US", "CA", "MX", "PH", "BZ", "CL", "CO",
                                               "CR", "DO", "GT", "PA", "PR", "SV", "VE"};

}  // namespace

// "en_US.UTF-8" gives "en"; "C" is too short and gives nothing.
std::optional<std::string> locale_language(std::string_view locale) {
    std::string_view lang = locale.substr(0, locale.find_first_of("-_.@"));
    if (lang.size() < 2 || lang.size() > 3 || !ascii_letters(lang)) return std::nullopt;
    return ascii::to_lower(lang);
}

std::optional<std::string> locale_region(std::string_view locale) {
    // The encoding and modifier are cut first, so "sr_RS@latin" is searched as "sr_RS".
    std::string_view rest = locale.substr(0, locale.find_first_of("@."));
    std::size_t cut = rest.find_first_of("-_");
    if (cut == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(cut + 1);
    while (true) {
        std::size_t end = rest.find_first_of("-_");
        std::string_view part = rest.substr(0, end);
        // Longer subtags are passed over: "zh-Hant-TW" skips "Hant" and returns "TW".
        if (part.size() == 2 && ascii_letters(part)) return ascii::to_upper(part);
        if (part.size() == 3 && ascii_digits(part)) return std::string(part);
        // A one-character subtag starts an extension, so the search stops; otherwise the "ca" in
        // "en-u-ca-gregory" would pass for a region.
        if (part.size() == 1) return std::nullopt;
        if (end == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(end + 1);
    }
}

// A region that is not listed means A4, but no region means Letter: "es-419" gets A4 and plain
// "es" gets Letter.
page::PageSize::Kind region_page_size(std::optional<std::string_view> locale) {
    if (!locale) return page::PageSize::Letter;
    std::optional<std::string> region = locale_region(*locale);
    if (!region) return page::PageSize::Letter;
    for (std::string_view r : LETTER_REGIONS)
        if (r == *region) return page::PageSize::Letter;
    return page::PageSize::A4;
}

}  // namespace dorvex_core
