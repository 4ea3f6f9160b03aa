// Font metadata: name records, the exception table, the typographic family
// rule and the FontInfo of a face.
#include "morla_library/text/font/info.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "cmap.hpp"
#include "morla_utils/utf8.hpp"
#include "sfnt.hpp"

namespace morla_library::text::font {

namespace {

using sfnt::Bytes;

// ---- name records ------------------------------------------------------------------

// Mac OS Roman, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kMacRoman{
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Decodes strictly: an odd byte count or an unpaired surrogate gives nullopt, never partial text,
// so font_name_record can move on to a later record. Empty input is valid and gives an empty
// string.
std::optional<std::string> decode_utf16be(Bytes b) {
    if (b.size() % 2 != 0) return std::nullopt;
    std::string out;
    // One byte per code unit is exact for ASCII names; other text makes the string grow while
    // appending.
    out.reserve(b.size() / 2);
    for (std::size_t i = 0; i < b.size(); i += 2) {
        char32_t c = char32_t(b[i] << 8 | b[i + 1]);
        if (c >= 0xD800 && c <= 0xDBFF) {
            // The low half of a pair occupies bytes i + 2 and i + 3, so a high surrogate in the
            // last unit is rejected before the read below can leave the span.
            if (i + 3 >= b.size()) return std::nullopt;
            const char32_t lo = char32_t(b[i + 2] << 8 | b[i + 3]);
            if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
            // Each surrogate carries ten bits. For the units D83D DE00 this gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            // Skips the low half; together with the loop's own step, a pair advances four bytes.
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A valid low surrogate is consumed together with its high half above, so one met here
            // has no partner.
            return std::nullopt;
        }
        morla_utils::utf8::append(out, c);
    }
    return out;
}

// Cannot fail, unlike the UTF-16 decoder: bytes below 0x80 are ASCII and the 128 others each have
// a table entry. Byte 0x8E, for example, reads index 14 and gives U+00E9.
std::string decode_mac_roman(Bytes b) {
    std::string out;
    out.reserve(b.size());
    for (std::uint8_t byte : b) {
        morla_utils::utf8::append(out, byte < 0x80 ? char32_t(byte) : char32_t(kMacRoman[byte - 0x80]));
    }
    return out;
}

// ---- the exception table -------------------------------------------------------------

enum class Style : std::uint8_t { Keep, Normal, Italic, Oblique };

// One override, keyed by PostScript name. An empty family, a zero number or Style::Keep means "no
// override", and font_exception turns these into unset optionals, so a row cannot ask for an
// actual weight or stretch of zero.
struct ExceptionRow {
    std::string_view name;
    std::string_view family;  // empty: keep the font's own
    std::uint16_t weight;     // 0: keep
    std::uint16_t stretch;    // 0: keep
    Style style;
};

// Sorted by name in byte order, for binary search.
constexpr ExceptionRow kExceptions[] = {
    {"ArchivoNarrow-Bold", "Archivo Narrow", 0, 0, Style::Keep},
    {"ArchivoNarrow-BoldItalic", "Archivo Narrow", 0, 0, Style::Keep},
    {"ArchivoNarrow-Italic", "Archivo Narrow", 0, 0, Style::Keep},
    {"ArchivoNarrow-Regular", "Archivo Narrow", 0, 0, Style::Keep},
    {"Arial-Black", {}, 900, 0, Style::Keep},
    {"FandolHei-Bold", {}, 700, 0, Style::Keep},
    {"FandolSong-Bold", {}, 700, 0, Style::Keep},
    {"LMMono12-Regular", "Latin Modern Mono 12", 0, 0, Style::Keep},
    {"LMMono8-Regular", "Latin Modern Mono 8", 0, 0, Style::Keep},
    {"LMMono9-Regular", "Latin Modern Mono 9", 0, 0, Style::Keep},
    {"LMMonoLt10-BoldOblique", {}, 0, 0, Style::Oblique},
    {"LMMonoLt10-Oblique", {}, 300, 0, Style::Oblique},
    {"LMMonoLt10-Regular", {}, 300, 0, Style::Keep},
    {"LMMonoLtCond10-Oblique", {}, 300, 666, Style::Oblique},
    {"LMMonoLtCond10-Regular", {}, 300, 666, Style::Keep},
    {"LMMonoPropLt10-Oblique", {}, 300, 0, Style::Keep},
    {"LMMonoPropLt10-Regular", {}, 300, 0, Style::Keep},
    {"LMRoman12-Bold", "Latin Modern Roman 12", 0, 0, Style::Keep},
    {"LMRoman12-Italic", "Latin Modern Roman 12", 0, 0, Style::Keep},
    {"LMRoman12-Regular", "Latin Modern Roman 12", 0, 0, Style::Keep},
    {"LMRoman17-Regular", "Latin Modern Roman 17", 0, 0, Style::Keep},
    {"LMRoman5-Bold", "Latin Modern Roman 5", 0, 0, Style::Keep},
    {"LMRoman5-Regular", "Latin Modern Roman 5", 0, 0, Style::Keep},
    {"LMRoman6-Bold", "Latin Modern Roman 6", 0, 0, Style::Keep},
    {"LMRoman6-Regular", "Latin Modern Roman 6", 0, 0, Style::Keep},
    {"LMRoman7-Bold", "Latin Modern Roman 7", 0, 0, Style::Keep},
    {"LMRoman7-Italic", "Latin Modern Roman 7", 0, 0, Style::Keep},
    {"LMRoman7-Regular", "Latin Modern Roman 7", 0, 0, Style::Keep},
    {"LMRoman8-Bold", "Latin Modern Roman 8", 0, 0, Style::Keep},
    {"LMRoman8-Italic", "Latin Modern Roman 8", 0, 0, Style::Keep},
    {"LMRoman8-Regular", "Latin Modern Roman 8", 0, 0, Style::Keep},
    {"LMRoman9-Bold", "Latin Modern Roman 9", 0, 0, Style::Keep},
    {"LMRoman9-Italic", "Latin Modern Roman 9", 0, 0, Style::Keep},
    {"LMRoman9-Regular", "Latin Modern Roman 9", 0, 0, Style::Keep},
    {"LMRomanSlant12-Regular", "Latin Modern Roman 12", 0, 0, Style::Keep},
    {"LMRomanSlant17-Regular", "Latin Modern Roman 17", 0, 0, Style::Keep},
    {"LMRomanSlant8-Regular", "Latin Modern Roman 8", 0, 0, Style::Keep},
    {"LMRomanSlant9-Regular", "Latin Modern Roman 9", 0, 0, Style::Keep},
    {"LMSans12-Oblique", "Latin Modern Sans 12", 0, 0, Style::Keep},
    {"LMSans12-Regular", "Latin Modern Sans 12", 0, 0, Style::Keep},
    {"LMSans17-Oblique", "Latin Modern Sans 17", 0, 0, Style::Keep},
    {"LMSans17-Regular", "Latin Modern Sans 17", 0, 0, Style::Keep},
    {"LMSans8-Oblique", "Latin Modern Sans 8", 0, 0, Style::Keep},
    {"LMSans8-Regular", "Latin Modern Sans 8", 0, 0, Style::Keep},
    {"LMSans9-Oblique", "Latin Modern Sans 9", 0, 0, Style::Keep},
    {"LMSans9-Regular", "Latin Modern Sans 9", 0, 0, Style::Keep},
    {"NewCM08-Book", "New Computer Modern 08", 450, 0, Style::Keep},
    {"NewCM08-BookItalic", "New Computer Modern 08", 450, 0, Style::Keep},
    {"NewCM08-Italic", "New Computer Modern 08", 0, 0, Style::Keep},
    {"NewCM08-Regular", "New Computer Modern 08", 0, 0, Style::Keep},
    {"NewCM10-Bold", "New Computer Modern", 0, 0, Style::Keep},
    {"NewCM10-BoldItalic", "New Computer Modern", 0, 0, Style::Keep},
    {"NewCM10-Book", "New Computer Modern", 450, 0, Style::Keep},
    {"NewCM10-BookItalic", "New Computer Modern", 450, 0, Style::Keep},
    {"NewCM10-Italic", "New Computer Modern", 0, 0, Style::Keep},
    {"NewCM10-Regular", "New Computer Modern", 0, 0, Style::Keep},
    {"NewCMMath-Bold", "New Computer Modern Math", 0, 0, Style::Keep},
    {"NewCMMath-Book", "New Computer Modern Math", 450, 0, Style::Keep},
    {"NewCMMath-Regular", "New Computer Modern Math", 0, 0, Style::Keep},
    {"NewCMMono10-Bold", "New Computer Modern Mono", 0, 0, Style::Keep},
    {"NewCMMono10-BoldOblique", "New Computer Modern Mono", 0, 0, Style::Keep},
    {"NewCMMono10-Book", "New Computer Modern Mono", 450, 0, Style::Keep},
    {"NewCMMono10-BookItalic", "New Computer Modern Mono", 450, 0, Style::Keep},
    {"NewCMMono10-Italic", "New Computer Modern Mono", 0, 0, Style::Keep},
    {"NewCMMono10-Regular", "New Computer Modern Mono", 0, 0, Style::Keep},
    {"NewCMSans08-Book", "New Computer Modern Sans 08", 450, 0, Style::Keep},
    {"NewCMSans08-BookOblique", "New Computer Modern Sans 08", 450, 0, Style::Keep},
    {"NewCMSans08-Oblique", "New Computer Modern Sans 08", 0, 0, Style::Keep},
    {"NewCMSans08-Regular", "New Computer Modern Sans 08", 0, 0, Style::Keep},
    {"NewCMSans10-Bold", "New Computer Modern Sans", 0, 0, Style::Keep},
    {"NewCMSans10-BoldOblique", "New Computer Modern Sans", 0, 0, Style::Keep},
    {"NewCMSans10-Book", "New Computer Modern Sans", 450, 0, Style::Keep},
    {"NewCMSans10-BookOblique", "New Computer Modern Sans", 450, 0, Style::Oblique},
    {"NewCMSans10-Oblique", "New Computer Modern Sans", 0, 0, Style::Oblique},
    {"NewCMSans10-Regular", "New Computer Modern Sans", 0, 0, Style::Keep},
    {"NewCMSansMath-Regular", "New Computer Modern Sans Math", 0, 0, Style::Keep},
    {"NewCMUncial08-Bold", "New Computer Modern Uncial 08", 0, 0, Style::Keep},
    {"NewCMUncial08-Book", "New Computer Modern Uncial 08", 450, 0, Style::Keep},
    {"NewCMUncial08-Regular", "New Computer Modern Uncial 08", 0, 0, Style::Keep},
    {"NewCMUncial10-Bold", "New Computer Modern Uncial", 0, 0, Style::Keep},
    {"NewCMUncial10-Book", "New Computer Modern Uncial", 450, 0, Style::Keep},
    {"NewCMUncial10-Regular", "New Computer Modern Uncial", 0, 0, Style::Keep},
    {"NotoNaskhArabicUISemi-Bold", "Noto Naskh Arabic UI", 600, 0, Style::Keep},
    {"NotoSans-DisplayBlackItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayCondensedBlackItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayCondensedBold", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayCondensedBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayCondensedExtraBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayCondensedExtraLightItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayCondensedItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayCondensedLightItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayCondensedMediumItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayCondensedSemiBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayCondensedThinItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraCondensedBlackItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraCondensedBold", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraCondensedBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraCondensedExtraBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraCondensedExtraLightItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraCondensedItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraCondensedLightItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraCondensedMediumItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraCondensedSemiBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraCondensedThinItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayExtraLightItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayLightItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayMediumItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiCondensedBlackItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiCondensedBold", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiCondensedBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiCondensedExtraBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiCondensedExtraLightItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiCondensedItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiCondensedLightItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiCondensedMediumItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiCondensedSemiBoldItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplaySemiCondensedThinItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSans-DisplayThinItalic", "Noto Sans Display", 0, 0, Style::Keep},
    {"NotoSansSoraSompengSemi-Bold", "Noto Sans Sora Sompeng", 600, 0, Style::Keep},
    {"NotoSerif-DisplayCondensedBold", "Noto Serif Display", 0, 0, Style::Keep},
    {"NotoSerif-DisplayExtraCondensedBold", "Noto Serif Display", 0, 0, Style::Keep},
    {"NotoSerif-DisplaySemiCondensedBold", "Noto Serif Display", 0, 0, Style::Keep},
    {"STKaitiSC-Black", {}, 900, 0, Style::Keep},
    {"STKaitiSC-Bold", {}, 700, 0, Style::Keep},
    {"STKaitiSC-Regular", {}, 400, 0, Style::Keep},
    {"STKaitiTC-Black", {}, 900, 0, Style::Keep},
    {"STKaitiTC-Bold", {}, 700, 0, Style::Keep},
    {"STKaitiTC-Regular", {}, 400, 0, Style::Keep},
    {"SimSun-ExtB", "SimSun-ExtB", 0, 0, Style::Keep},
};

// ---- the typographic family rule --------------------------------------------------------

constexpr std::string_view kSuffixes[] = {
    "normal", "italic",  "oblique",    "slanted",  "thin",  "th",     "hairline",  "light",
    "lt",     "regular", "medium",     "med",      "md",    "bold",   "bd",        "demi",
    "extb",   "black",   "blk",        "bk",       "heavy", "narrow", "condensed", "cond",
    "cn",     "cd",      "compressed", "expanded", "exp",   "vf",     "var",       "variable"};
// Words that only qualify a following style word, such as "semi" in "SemiBold"; typographic_family
// looks for them only after it has removed a suffix. It stops at the first match, so "ex" has to
// stay ahead of "x": otherwise "Foo Ex Bold" would match "x", find "e" instead of a separator
// before it, and keep the modifier.
constexpr std::string_view kModifiers[] = {"extra", "ext", "ex",   "x",   "semi",
                                           "sem",   "sm",  "demi", "dem", "ultra"};

// Separators are what allow a style word to be cut off a family name; is_space below is used only
// for trimming the ends.
bool is_separator(char c) noexcept { return c == ' ' || c == '-' || c == '_'; }
// The range covers tab through carriage return. Plain comparisons keep the test independent of the
// locale and leave bytes of multi-byte UTF-8 characters alone.
bool is_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ---- OS/2 ------------------------------------------------------------------------------

struct Os2 {
    // read_os2 overwrites all four defaults. A face without a usable table has no Os2 at all, and
    // font_info_from_font then supplies its own fallbacks.
    std::uint16_t version = 0;
    std::uint16_t weight = 400;
    std::uint16_t width = 5;
    std::uint16_t selection = 0;
};

// The OS/2 fields the metadata needs; none when the table is missing or too
// short for its fixed part.
std::optional<Os2> read_os2(Bytes t) {
    // This check is what permits the unchecked dereferences below, the furthest of which reads
    // bytes 62 and 63. Anyone adding a field must keep it inside the first 78 bytes or raise the
    // limit.
    if (t.size() < 78) return std::nullopt;
    Os2 o;
    o.version = *sfnt::u16(t, 0);
    o.weight = *sfnt::u16(t, 4);
    o.width = *sfnt::u16(t, 6);
    o.selection = *sfnt::u16(t, 62);
    return o;
}

// Reads the axis records of an fvar table in file order. A missing table or an unusable header
// gives an empty list, and a truncated table gives the axes that were complete before the cut.
std::vector<FontAxis> read_axes(Bytes fvar) {
    std::vector<FontAxis> out;
    const auto array = sfnt::u16(fvar, 4);
    const auto count = sfnt::u16(fvar, 8);
    const auto size = sfnt::u16(fvar, 10);
    // An axis record has 20 bytes in its fixed layout. A smaller declared size would make records
    // overlap, so it is refused, while a larger one is accepted and the extra bytes are stepped
    // over.
    if (!array || !count || !size || *size < 20) return out;
    for (std::size_t i = 0; i < *count; ++i) {
        // The sum is formed in std::size_t, so large 16-bit offsets, counts and sizes do not wrap
        // at 65536.
        const std::size_t rec = *array + i * *size;
        const auto tag = sfnt::u32(fvar, rec);
        const auto lo = sfnt::fixed(fvar, rec + 4);
        const auto def = sfnt::fixed(fvar, rec + 8);
        const auto hi = sfnt::fixed(fvar, rec + 12);
        if (!tag || !lo || !def || !hi) break;
        FontAxis a;
        // The tag is stored big-endian, so the highest byte is its first character; 0x77676874
        // becomes "wght".
        a.tag = {char(*tag >> 24), char(*tag >> 16), char(*tag >> 8), char(*tag)};
        a.default_value = *def;
        // Widens the range where needed so that min <= default <= max holds for each axis
        // returned. A record with minimum 100, default 400 and maximum 300 comes out as 100 to
        // 400.
        a.min = std::min(*lo, *def);
        a.max = std::max(*hi, *def);
        out.push_back(a);
    }
    return out;
}

// The comparison is case-sensitive, so callers lower the haystack first and pass a lowercase
// needle.
bool contains_ascii(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

// Returns the first record in table order that has the wanted id and a supported encoding and that
// decodes. The language field at rec + 4 is not consulted, so for a name present in several
// languages the file's order decides.
std::optional<std::string> font_name_record(const FontFace& face, std::uint16_t name_id) {
    const Bytes t = face.table(font_tag("name"));
    const auto count = sfnt::u16(t, 2);
    const auto storage_offset = sfnt::u16(t, 4);
    if (!count || !storage_offset) return std::nullopt;
    // String offsets in the records are relative to this storage area, not to the start of the
    // table.
    const Bytes storage = sfnt::sub(t, *storage_offset);
    for (std::size_t i = 0; i < *count; ++i) {
        // Records of 12 bytes follow a 6-byte header, so record 3 starts at 6 + 36 = 42.
        const std::size_t rec = 6 + i * 12;
        const auto platform = sfnt::u16(t, rec);
        const auto encoding = sfnt::u16(t, rec + 2);
        const auto id = sfnt::u16(t, rec + 6);
        const auto length = sfnt::u16(t, rec + 8);
        const auto offset = sfnt::u16(t, rec + 10);
        if (!platform || !encoding || !id || !length || !offset) return std::nullopt;
        // Runs before the id is compared, so one malformed record ends the search even when it
        // belongs to another name. A matching record placed earlier has already been returned by
        // then.
        if (*platform > 4 || !sfnt::fits(storage, *offset, *length)) return std::nullopt;
        if (*id != name_id) continue;
        const Bytes text = storage.subspan(*offset, *length);
        // Accepts platform 0 with any encoding, and platform 3 with encodings 0 and 1, as
        // UTF-16BE. Other combinations, apart from Mac Roman below, are passed over and the search
        // continues.
        if (*platform == 0 || (*platform == 3 && *encoding <= 1)) {
            // Text that does not decode is not final: the loop goes on to the next record with the
            // same id.
            if (auto s = decode_utf16be(text)) return s;
        } else if (*platform == 1 && *encoding == 0) {
            return decode_mac_roman(text);
        }
    }
    return std::nullopt;
}

// Looks up the exact, case-sensitive PostScript name by binary search. A row inserted out of byte
// order in kExceptions can make itself or other rows unfindable without any error.
std::optional<FontException> font_exception(std::string_view postscript_name) {
    const auto* end = std::end(kExceptions);
    const auto* it = std::lower_bound(std::begin(kExceptions), end, postscript_name,
                                      [](const ExceptionRow& r, std::string_view n) { return r.name < n; });
    // lower_bound yields the first row not less than the name, which may be a different name or
    // the end, so equality has to be checked here.
    if (it == end || it->name != postscript_name) return std::nullopt;
    FontException e;
    e.postscript_name = it->name;
    // Only real overrides are set, and the caller reads an unset field as "use the font's own
    // data". "NewCM10-Book" yields a family and weight 450 but no stretch or style; "Arial-Black"
    // yields weight 900 alone.
    if (!it->family.empty()) e.family = it->family;
    if (it->weight != 0) e.weight = FontWeight::from_number(it->weight);
    // Table stretches are in thousandths of normal width, so 666 means about two thirds. OS/2
    // width classes use a different scale and go through from_number instead.
    if (it->stretch != 0) e.stretch = FontStretch::from_per_mille(it->stretch);
    switch (it->style) {
        case Style::Keep:
            break;
        case Style::Normal:
            e.style = FontStyle::Normal;
            break;
        case Style::Italic:
            e.style = FontStyle::Italic;
            break;
        case Style::Oblique:
            e.style = FontStyle::Oblique;
            break;
    }
    return e;
}

std::size_t font_exception_count() noexcept { return std::size(kExceptions); }

// Cuts trailing style words off a family name, so that "Noto Sans Semi Condensed Bold" becomes
// "Noto Sans". The first pass drops "bold" and its space (29 to 24 characters), the second drops
// "condensed" and then the modifier "semi" (24 to 9), and the third finds no suffix and stops.
std::string typographic_family(std::string_view name) {
    while (!name.empty() && is_space(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
    while (!name.empty() && name.front() == '.') name.remove_prefix(1);

    // Matching runs on a lowered copy. Only ASCII letters change, one byte for one byte, so a
    // length found in the copy is also the right place to cut the original.
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // kept is the length accepted so far, while t below is a trial view that may shrink further.
    // Stripping a suffix from t changes nothing in the result until a separator confirms the cut.
    std::size_t kept = lower.size();
    for (;;) {
        std::string_view t(lower.data(), kept);
        bool stripped = false;
        // Starts over after each hit because removing one word can expose another: "foo
        // bolditalic" loses "italic", then "bold", before any separator is looked for.
        for (bool again = true; again;) {
            again = false;
            for (std::string_view s : kSuffixes) {
                if (t.size() >= s.size() && t.substr(t.size() - s.size()) == s) {
                    t.remove_suffix(s.size());
                    stripped = again = true;
                    break;
                }
            }
        }
        // Ends when no suffix matched or when suffixes used up the whole remainder. In the second
        // case kept is untouched, so a family called just "Black" keeps its name instead of
        // becoming empty.
        if (!stripped || t.empty()) break;
        const std::size_t before = kept;
        // A style word counts only if it stands apart from the rest. "Smooth" ends in the suffix
        // "th", but "smoo" has no separator at its end, so the name stays whole.
        if (is_separator(t.back())) {
            t.remove_suffix(1);
            kept = t.size();
        }
        for (std::string_view m : kModifiers) {
            // The strict size comparison guarantees a character in front of the modifier, which
            // the separator test below reads. "Foo SemiBold" arrives here as "foo semi" and is cut
            // to "foo", although no separator stood directly before "bold".
            if (t.size() > m.size() && t.substr(t.size() - m.size()) == m) {
                if (is_separator(t[t.size() - m.size() - 1])) kept = t.size() - m.size() - 1;
                break;
            }
        }
        // Another pass needs a strictly shorter name, which guarantees that the loop ends.
        if (kept >= before) break;
    }
    // Cuts the trimmed original, so the result keeps its capitalisation.
    return std::string(name.substr(0, kept));
}

// Stores pointers into the caller's vector, so the result is usable only while that vector lives
// and its elements are not moved. If a tag occurs twice, the later axis wins; other tags are
// ignored.
StandardAxes font_variation_axes_pick(const std::vector<FontAxis>& axes) noexcept {
    StandardAxes out;
    for (const FontAxis& a : axes) {
        switch (font_tag_number(a.tag)) {
            case font_tag_number(font_tag("ital")):
                out.ital = &a;
                break;
            case font_tag_number(font_tag("opsz")):
                out.opsz = &a;
                break;
            case font_tag_number(font_tag("slnt")):
                out.slnt = &a;
                break;
            case font_tag_number(font_tag("wdth")):
                out.wdth = &a;
                break;
            case font_tag_number(font_tag("wght")):
                out.wght = &a;
                break;
            default:
                break;
        }
    }
    return out;
}

// Exposes the cmap lookup through this module's interface; math_constants_compute uses it to find
// the space glyph.
std::optional<std::uint16_t> font_glyph_index(const FontFace& face, std::uint32_t codepoint) {
    return cmap::glyph_index(face, codepoint);
}

// Assembles the metadata with a fixed precedence: the exception row first, then the font's tables,
// then defaults. Each property is decided separately, so a row that sets only the weight leaves
// family, style and stretch to the font. Only the lack of a family name makes the whole call fail.
std::optional<FontInfo> font_info_from_font(const FontFace& face) {
    std::optional<FontException> exception;
    // Name id 6 is the PostScript name, the key of the exception table. A font without one is
    // simply treated as having no exception.
    if (auto ps = font_name_record(face, 6)) exception = font_exception(*ps);

    FontInfo info;
    if (exception && exception->family) {
        // Taken verbatim, without typographic_family, which would strip "Narrow" from "Archivo
        // Narrow" and merge that family into "Archivo".
        info.family = std::string(*exception->family);
    } else if (auto family = font_name_record(face, 1)) {
        info.family = typographic_family(*family);
    } else {
        return std::nullopt;
    }

    const Bytes os2_table = face.table(font_tag("OS/2"));
    const std::optional<Os2> os2 = read_os2(os2_table);

    if (exception && exception->style) {
        info.variant.style = *exception->style;
    } else {
        // Name id 4 is the full name. It backs up the OS/2 bits, so a face called "Foo Italic" is
        // recognised even if its italic bit is clear or the table is unusable.
        std::string full = font_name_record(face, 4).value_or(std::string());
        for (char& c : full)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool italic = (os2 && (os2->selection & 1)) || contains_ascii(full, "italic");
        // Bit 9 of the selection field means oblique only from OS/2 version 4 on, hence the
        // version test; in earlier versions the bit is reserved.
        const bool oblique = (os2 && os2->version >= 4 && (os2->selection & (1 << 9))) ||
                             contains_ascii(full, "oblique") || contains_ascii(full, "slanted");
        // Italic takes priority when both signs are present.
        info.variant.style = italic ? FontStyle::Italic : oblique ? FontStyle::Oblique : FontStyle::Normal;
    }
    if (exception && exception->weight) {
        info.variant.weight = *exception->weight;
    } else {
        info.variant.weight = FontWeight::from_number(os2 ? os2->weight : 400);
    }
    if (exception && exception->stretch) {
        info.variant.stretch = *exception->stretch;
    } else {
        info.variant.stretch = os2 ? FontStretch::from_number(os2->width) : FontStretch();
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    cmap::unicode_ranges(face, ranges);
    info.coverage = Coverage::from_ranges(std::move(ranges));

    const Bytes post = face.table(font_tag("post"));
    // The 32 bytes are the fixed post header, and the field at offset 12 is its fixed-pitch
    // marker, where any non-zero value means monospaced. The size check must come first because
    // the read is dereferenced directly.
    if (post.size() >= 32 && *sfnt::u32(post, 12) != 0) info.flags.bits |= FontFlags::kMonospace;
    if (face.has_table(font_tag("MATH"))) info.flags.bits |= FontFlags::kMath;
    if (face.has_table(font_tag("fvar"))) info.flags.bits |= FontFlags::kVariable;
    // The presence of one of these tables is enough; their contents are not examined. Tags have
    // four characters, so "SVG " needs its trailing space.
    for (const FontTag& tag : {font_tag("CBDT"), font_tag("sbix"), font_tag("COLR"), font_tag("SVG ")})
        if (face.has_table(tag)) info.flags.bits |= FontFlags::kColor;
    // Bytes 32 and 33 are the first two PANOSE digits: family kind 2 is Latin text, and serif
    // styles 2 to 10 are the serifed ones. The raw table is tested instead of os2, so a table of
    // 45 to 77 bytes, which read_os2 rejects, can still set this flag.
    if (os2_table.size() >= 45 && os2_table[32] == 2 && os2_table[33] >= 2 && os2_table[33] <= 10)
        info.flags.bits |= FontFlags::kSerif;

    info.axes = read_axes(face.table(font_tag("fvar")));
    return info;
}

}  // namespace morla_library::text::font
