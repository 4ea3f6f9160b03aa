/*
 * Pins the numbers and lookups that conversion relies on: page sizes in points, the picker list,
 * the paper chosen for a locale, page count estimates and encoding names. Most tests walk a table
 * of inputs and expected values. The estimates follow one path: page size less margins gives the
 * content area, body size turns it into characters and lines per page, and the count is rounded up
 * to whole pages and then to two significant digits.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "dorvex_core/encodings.hpp"
#include "dorvex_core/limits.hpp"
#include "dorvex_core/locale.hpp"
#include "test_support.hpp"

namespace {

using namespace dorvex_core;
using page::PageSize;
using page::Unit;

TEST(Page, NamedSizesInPoints) {
    struct Case {
        PageSize::Kind size;
        double w, h;
    };
    // The doubles exactly: millimetres times the double of 72 / 25.4.
    const Case cases[] = {
        {PageSize::Letter, 612, 792},
        {PageSize::A4, 595.2755905511812, 841.8897637795277},
        {PageSize::Legal, 612, 1008},
        {PageSize::A3, 841.8897637795277, 1190.5511811023623},
        {PageSize::A5, 419.52755905511816, 595.2755905511812},
        {PageSize::Tabloid, 792, 1224},
        {PageSize::Executive, 522, 756},
        {PageSize::B5, 498.8976377952756, 708.6614173228347},
    };
    // Compared for exact equality, not nearness, so a change in the order of the arithmetic shows
    // up.
    for (const Case& c : cases) {
        const page::Dimensions d = page::dimensions(c.size);
        EXPECT_EQ(d.w, c.w) << variant_name(c.size);
        EXPECT_EQ(d.h, c.h) << variant_name(c.size);
    }
    // Multiplying by 72 first and dividing afterwards rounds differently in the last bits, so the
    // scale has to be worked out once as 72 / 25.4 and then applied.
    EXPECT_NE(297 * 72 / 25.4, 841.8897637795277);
    const page::Dimensions custom = page::dimensions(PageSize::custom(100, 200));
    EXPECT_EQ(custom.w, 100);
    EXPECT_EQ(custom.h, 200);
}

TEST(Page, PickerList) {
    const auto& list = page::page_size_choices();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[4].size, PageSize::A5);
    EXPECT_EQ(list[4].w, 148);
    EXPECT_EQ(list[4].h, 210);
    EXPECT_EQ(list[4].unit, Unit::Mm);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // An entry's position doubles as its enum value, so list and enum have to stay in the same
        // order.
        EXPECT_EQ(static_cast<std::size_t>(list[i].size), i);
        // Each entry shows its size's points in its own unit.
        const page::Dimensions d = page::dimensions(list[i].size);
        // The scale is points per unit: Executive's 7.25 in × 72 = 522. A tiny tolerance absorbs
        // rounding in the millimetre sizes.
        EXPECT_NEAR(list[i].w * page::unit_scale(list[i].unit), d.w, 1e-9);
        EXPECT_NEAR(list[i].h * page::unit_scale(list[i].unit), d.h, 1e-9);
    }
    EXPECT_EQ(list[6].w, 7.25);
    EXPECT_EQ(list[0].unit, Unit::Inch);
}

TEST(Locale, LanguageAndRegion) {
    struct Case {
        std::string_view locale;
        std::optional<std::string> language, region;
    };
    // Hyphen and underscore both separate, and anything from "." or "@" on is ignored. A region is
    // two letters or three digits, so the script in "zh-Hant-TW" is passed over and "12" is no
    // region. Empty parts are skipped, and case is evened out to "en" and "GB". The C and POSIX
    // locales have no language.
    const Case cases[] = {
        {"en-US", "en", "US"},
        {"es_MX.UTF-8", "es", "MX"},
        {"en_US.UTF-8", "en", "US"},
        {"pt-br", "pt", "BR"},
        {"en-001", "en", "001"},
        {"es-419", "es", "419"},
        {"zh-Hans", "zh", std::nullopt},
        {"zh-Hant-TW", "zh", "TW"},
        {"en", "en", std::nullopt},
        {"en-x-abc", "en", std::nullopt},
        {"de_DE@euro", "de", "DE"},
        {"sr_RS@latin", "sr", "RS"},
        {"ca-ES-valencia", "ca", "ES"},
        {"en--GB", "en", "GB"},
        {"en-12", "en", std::nullopt},
        {"C", std::nullopt, std::nullopt},
        {"POSIX", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"EN-gb", "en", "GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locale_language(c.locale), c.language) << c.locale;
        EXPECT_EQ(locale_region(c.locale), c.region) << c.locale;
    }
}

// Without a region the answer is Letter, as for "en", "C" and no locale at all. "es-419" does have
// one, but it is not among the Letter regions, so it gets A4.
TEST(Locale, RegionPageSize) {
    for (std::string_view l : {"en-US", "es-MX", "en", "es_co", "fr-CA", "C"})
        EXPECT_EQ(region_page_size(l), PageSize::Letter) << l;
    for (std::string_view l : {"en-GB", "es-ES", "de_DE.UTF-8", "es-419"})
        EXPECT_EQ(region_page_size(l), PageSize::A4) << l;
    EXPECT_EQ(region_page_size(std::nullopt), PageSize::Letter);
}

TEST(Limits, TextPages) {
    const options::ConvertOptions letter;
    // 85 characters by 43 lines: 3655 a page, 274 pages, shown as 270.
    EXPECT_EQ(limits::estimate_text_pages(1'000'000, letter, false), 270u);
    // An exact fill stays at 99 pages, and one more character opens the hundredth. Both survive
    // the rounding to two digits unchanged.
    EXPECT_EQ(limits::estimate_text_pages(3655 * 99, letter, false), 99u);
    EXPECT_EQ(limits::estimate_text_pages(3655 * 99 + 1, letter, false), 100u);
    // Empty input still counts as one page.
    EXPECT_EQ(limits::estimate_text_pages(0, letter, false), 1u);
    EXPECT_EQ(limits::estimate_line_pages(0, letter), 1u);
    EXPECT_EQ(limits::estimate_line_pages_tall(0, letter), 1u);
    // Monospace: 468 / 5.94 = 78 characters, 648 / 13.068 = 49 lines.
    EXPECT_EQ(limits::estimate_text_pages(78 * 49 * 50, letter, true), 50u);
    EXPECT_EQ(limits::estimate_text_pages(78 * 49 * 50 + 1, letter, true), 51u);
    // Lines: 648 / 17.6 = 36 a page; tall 648 / 20.9 = 31.
    EXPECT_EQ(limits::estimate_line_pages(36 * 10, letter), 10u);
    EXPECT_EQ(limits::estimate_line_pages_tall(31 * 10 + 1, letter), 11u);
    // The largest count must not overflow while being rounded up: 18446744073709551615 / 3655 is
    // about 5.047e15, shown as 5.0e15.
    EXPECT_EQ(limits::estimate_text_pages(std::numeric_limits<std::uint64_t>::max(), letter, false),
              5000000000000000u);

    options::ConvertOptions wide = letter;
    wide.orientation = page::Orientation::Landscape;
    // 648 / 5.5 = 117 by 468 / 14.96 = 31: 3627 a page.
    EXPECT_EQ(limits::estimate_text_pages(3627 * 3, wide, false), 3u);

    // Margins that leave nothing still give a page per character, not a failure.
    options::ConvertOptions broken;
    // Margins of 1000 pt in total exceed both sides of Letter, so the content area is negative and
    // each page falls back to one line of one character.
    broken.margins = page::Margins::custom(500, 500, 500, 500);
    EXPECT_EQ(limits::estimate_text_pages(42, broken, false), 42u);
    EXPECT_EQ(limits::estimate_text_pages(std::numeric_limits<std::uint64_t>::max(), broken, false),
              18000000000000000000u);
    // NaN must not reach the conversion to an integer, which is undefined for it in C++; the same
    // fallback of one line a page applies.
    broken.body_size_pt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(limits::estimate_line_pages(42, broken), 42u);
    broken.page_size = PageSize::custom(std::numeric_limits<double>::quiet_NaN(), 1000);
    EXPECT_EQ(limits::estimate_line_pages(5, broken), 5u);
}

TEST(Limits, RoundingToTwoDigits) {
    // Pages as counted, from lines at one line a page (margins leave no room).
    options::ConvertOptions one_a_page;
    // The bottom margin equals Letter's full height of 792 pt, so lines and pages are the same
    // number and only the rounding is under test.
    one_a_page.margins = page::Margins::custom(0, 0, 792, 0);
    // Halves go up, as 155 to 160 and 1250 to 1300, and 995 carries over to 1000. Rounding happens
    // once: 1249 gives 1200, where going through 1250 would give 1300.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {99, 99}, {100, 100}, {123, 120}, {150, 150}, {155, 160}, {995, 1000}, {1250, 1300}, {1249, 1200},
    };
    for (const auto& [lines, pages] : cases) EXPECT_EQ(limits::estimate_line_pages(lines, one_a_page), pages);
}

TEST(Encodings, KeysChoicesAndDisplay) {
    EXPECT_EQ(encoding_key("UTF-8"), "utf_8");
    EXPECT_EQ(encoding_key("Shift_JIS"), "shift_jis");
    EXPECT_EQ(encoding_key("windows-1252"), "windows_1252");
    EXPECT_EQ(encoding_key("ISO-8859-15"), "iso_8859_15");
    // The accented letter is two bytes in UTF-8 but becomes a single underscore.
    EXPECT_EQ(encoding_key("a\u00e9b"), "a_b");
    const auto choices = encoding_choices();
    EXPECT_EQ(choices[0].id, "UTF-8");
    EXPECT_EQ(choices[20].id, "IBM866");
    EXPECT_EQ(choices[15].key, "shift_jis");
    EXPECT_TRUE(is_encoding_label("macintosh"));
    // Labels are matched with their exact case.
    EXPECT_FALSE(is_encoding_label("Windows-1252"));

    const Texts texts = test_support::fake_texts();
    EXPECT_EQ(encoding_display(texts, "UTF-16LE"), "UTF-16 LE");
    EXPECT_EQ(encoding_display(texts, "windows-1252"), "Windows-1252");
    // The fake catalogue answers a missing key with the key itself, so this shows that an encoding
    // without a text falls back to its own name, not to a catalogue key.
    EXPECT_EQ(encoding_display(texts, "x-custom"), "x-custom");
}

}  // namespace
