/*
 * Checks conversion options against their limits, for two kinds of caller. `validate_options`
 * stops at the first failure and returns one message with the values in it; `field_issues` goes
 * through its fields and collects a code with variables for each problem. They share the small
 * range tests and `text_overruns`, so a changed limit reaches both. The encoding label, the
 * contact sheet and the notebook line limit are checked by `validate_options` alone.
 */
#include "dorvex_core/options_check.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "dorvex_core/encodings.hpp"
#include "dorvex_core/unicode_text.hpp"

namespace dorvex_core::options_check {
namespace {

using options::ConvertOptions;

// The shortest decimal that reads back as the value, never in exponent form:
// 72, 595.2755905511812, NaN, inf.
std::string shortest(double v) {
    // NaN and the infinities are spelled here, before `to_chars` gets to write them its own way.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Fixed form can run to 309 digits before the point, or over 320 after it for the smallest
    // values; 400 bytes hold both, so the result's error code isn't read.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// NaN fails both comparisons and infinity fails the upper one, so no test for finite values is
// needed.
bool page_side_ok(double side) { return side >= PAGE_SIDE_MIN && side <= PAGE_SIDE_MAX; }
// With no upper bound here, infinity has to be ruled out by name.
bool margin_ok(double m) { return std::isfinite(m) && m >= 0; }
bool body_size_ok(double s) { return s >= BODY_SIZE_MIN && s <= BODY_SIZE_MAX; }
template <class T, std::size_t N>
bool one_of(const T (&set)[N], T v) {
    return std::find(std::begin(set), std::end(set), v) != std::end(set);
}
bool tab_width_ok(std::uint8_t w) { return one_of(TAB_WIDTHS, w); }
bool stanza_gap_ok(std::uint8_t g) { return one_of(LRC_STANZA_GAPS, g); }
bool output_lines_ok(std::uint32_t n) { return one_of(NB_OUTPUT_LINES, n); }
// The column and row counts of other layouts are ignored. For a contact sheet both must match the
// same entry, in that order.
bool contact_sheet_ok(const options::ImageLayout& l) {
    if (l.kind != options::ImageLayout::ContactSheet) return true;
    for (const ContactSheet& s : CONTACT_SHEETS)
        if (s.cols == l.cols && s.rows == l.rows) return true;
    return false;
}

std::string_view unit_suffix(page::Unit unit) { return unit == page::Unit::Inch ? "in" : "mm"; }

}  // namespace

// Indexed by the enumerator's value, so the names must stay in the order of `OptionField`; an
// enumerator added there needs its name at the same place here.
std::string_view wire_name(OptionField field) {
    static constexpr std::string_view NAMES[] = {
        "page_width",  "page_height",   "margin_top",   "margin_right", "margin_bottom", "margin_left",
        "body_size",   "tab_width",     "watermark",    "header_left",  "header_center", "header_right",
        "footer_left", "footer_center", "footer_right", "title",        "author",        "lrc_stanza_gap"};
    return NAMES[static_cast<std::size_t>(field)];
}

// Rounds to two decimals, then drops the zeros and the point they leave: "25.40" becomes "25.4"
// and "100.00" becomes "100". The point stops the loop, so zeros of the whole part stay.
std::string length_in_unit(double pt, page::Unit unit) {
    const double v = pt / page::unit_scale(unit);
    if (!std::isfinite(v)) return shortest(v);
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    std::string s(buf, r.ptr);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Lengths are in characters, not bytes, and a text exactly at its limit passes. The order of the
// checks matters, as `validate_options` reports the first entry.
std::vector<std::pair<OptionField, std::size_t>> text_overruns(const ConvertOptions& o) {
    std::vector<std::pair<OptionField, std::size_t>> out;
    auto check = [&](OptionField f, std::string_view text, std::size_t limit) {
        if (unicode_text::char_count(text) > limit) out.emplace_back(f, limit);
    };
    // Custom text left over under another kind of watermark isn't measured.
    if (o.watermark.kind == options::Watermark::Custom)
        check(OptionField::Watermark, o.watermark.custom_text, WATERMARK_LIMIT);
    check(OptionField::HeaderLeft, o.header.left, SLOT_LIMIT);
    check(OptionField::HeaderCenter, o.header.center, SLOT_LIMIT);
    check(OptionField::HeaderRight, o.header.right, SLOT_LIMIT);
    check(OptionField::FooterLeft, o.footer.left, SLOT_LIMIT);
    check(OptionField::FooterCenter, o.footer.center, SLOT_LIMIT);
    check(OptionField::FooterRight, o.footer.right, SLOT_LIMIT);
    if (o.title) check(OptionField::Title, *o.title, TITLE_LIMIT);
    if (o.author) check(OptionField::Author, *o.author, AUTHOR_LIMIT);
    return out;
}

morla_utils::Result<void, std::string> validate_options(const ConvertOptions& o) {
    using morla_utils::err;
    const page::Dimensions d = page::dimensions(o.page_size);
    if (!page_side_ok(d.w) || !page_side_ok(d.h))
        return err(fmt::format("custom page size {} × {} pt is outside {}–{} pt", shortest(d.w),
                               shortest(d.h), shortest(PAGE_SIDE_MIN), shortest(PAGE_SIDE_MAX)));

    const page::Sides m = o.margins.sides();
    // Margins stay put while the page is turned, so they must fit both ways. On a 400 × 800 page,
    // top and bottom margins of 500 in all leave 300 upright but -100 turned, and are refused.
    for (const auto& [w, h] : {std::pair{d.w, d.h}, std::pair{d.h, d.w}}) {
        // Must come before the subtraction: a NaN margin would make both room comparisons false
        // and so pass.
        if (!margin_ok(m.top) || !margin_ok(m.right) || !margin_ok(m.bottom) || !margin_ok(m.left))
            return err(std::string("margins must be 0 pt or more"));
        if (w - m.left - m.right < CONTENT_ROOM_MIN || h - m.top - m.bottom < CONTENT_ROOM_MIN)
            return err(std::string("margins leave less than 1 in for content"));
    }

    if (!body_size_ok(o.body_size_pt))
        return err(fmt::format("body size {} pt is outside 9–14 pt", shortest(o.body_size_pt)));
    // The other kinds of encoding choice carry no label to look up.
    if (o.encoding.kind == options::EncodingChoice::Named && !is_encoding_label(o.encoding.label))
        return err(fmt::format("unknown encoding {}", o.encoding.label));
    if (!tab_width_ok(o.tab_width)) return err(fmt::format("tab width {} is not 2, 4 or 8", o.tab_width));
    if (!contact_sheet_ok(o.image_layout))
        return err(fmt::format("contact sheet {}×{} is not 2×2, 2×3 or 3×4", o.image_layout.cols,
                               o.image_layout.rows));
    // Several texts may be too long; the message names the first.
    if (const auto over = text_overruns(o); !over.empty())
        return err(
            fmt::format("{} is longer than {} characters", variant_name(over[0].first), over[0].second));
    if (!stanza_gap_ok(o.lrc_stanza_gap_s))
        return err(fmt::format("stanza gap {} s is not 0, 2, 4 or 8", o.lrc_stanza_gap_s));
    if (!output_lines_ok(o.nb_output_max_lines))
        return err(
            fmt::format("long outputs {} is not all (0), 50, 200 or 1000 lines", o.nb_output_max_lines));
    return morla_utils::ok;
}

std::vector<OptionIssue> field_issues(const ConvertOptions& o, page::Unit unit) {
    std::vector<OptionIssue> issues;
    auto add = [&](OptionField f, std::string code, std::map<std::string, std::string> vars = {}) {
        issues.push_back({f, std::move(code), std::move(vars)});
    };
    const page::Dimensions d = page::dimensions(o.page_size);
    // The presets have no size fields to correct, so sides are checked for a custom size alone.
    if (o.page_size.kind == page::PageSize::Custom) {
        for (const auto& [field, side] :
             {std::pair{OptionField::PageWidth, d.w}, {OptionField::PageHeight, d.h}}) {
            // Tested before the range, so NaN and infinity get a code of their own instead of the
            // message about limits.
            if (!std::isfinite(side))
                add(field, "not_a_number");
            else if (!page_side_ok(side))
                add(field, fmt::format("page_side_{}", unit_suffix(unit)),
                    {{"max", length_in_unit(PAGE_SIDE_MAX, unit)},
                     {"min", length_in_unit(PAGE_SIDE_MIN, unit)}});
        }
    }
    const page::Sides m = o.margins.sides();
    for (const auto& [field, side] : {std::pair{OptionField::MarginTop, m.top},
                                      {OptionField::MarginRight, m.right},
                                      {OptionField::MarginBottom, m.bottom},
                                      {OptionField::MarginLeft, m.left}}) {
        if (!std::isfinite(side))
            add(field, "not_a_number");
        else if (side < 0)
            add(field, "margin_negative");
    }
    // At this point the list holds page and margin problems only. Any of them would make the sums
    // below meaningless, so this block must stay ahead of the body size and later checks.
    if (issues.empty()) {
        // The shorter side stands for both ways of turning the page, the case `validate_options`
        // covers with two passes.
        const double room = std::fmin(d.w, d.h) - CONTENT_ROOM_MIN;
        const std::string code = fmt::format("margin_room_{}", unit_suffix(unit));
        const std::map<std::string, std::string> vars{{"min", length_in_unit(CONTENT_ROOM_MIN, unit)}};
        // The sum of a pair is what fails, so both of its fields are marked.
        if (room < m.left + m.right) {
            add(OptionField::MarginLeft, code, vars);
            add(OptionField::MarginRight, code, vars);
        }
        if (room < m.top + m.bottom) {
            add(OptionField::MarginTop, code, vars);
            add(OptionField::MarginBottom, code, vars);
        }
    }
    if (!std::isfinite(o.body_size_pt))
        add(OptionField::BodySize, "not_a_number");
    else if (!body_size_ok(o.body_size_pt))
        add(OptionField::BodySize, "body_size");
    if (!tab_width_ok(o.tab_width)) add(OptionField::TabWidth, "tab_width");
    if (!stanza_gap_ok(o.lrc_stanza_gap_s)) add(OptionField::LrcStanzaGap, "lrc_stanza_gap");
    // A limit goes out as text, since the variables of an issue are strings.
    for (const auto& [field, limit] : text_overruns(o))
        add(field, "too_long", {{"max", std::to_string(limit)}});
    return issues;
}

}  // namespace dorvex_core::options_check
