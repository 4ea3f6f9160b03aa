#pragma once
// CSS text of lengths, numbers and colours, appended to a caller's text.
// Numbers are the shortest decimal text that reads back as the same 64-bit
// float, never with an exponent.
#include <cstddef>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_utils/compact_str.hpp"

namespace morla_html::css {

using morla_utils::CompactStr;

// Appends the shortest round-trip decimal text of `v` ("-0", "inf").
void write_decimal(CompactStr& out, double v);

// A CSS sum written term by term; `finish` wraps two or more terms in
// "calc(...)" and writes "0" for none.
class TermSum {
public:
    explicit TermSum(CompactStr& out) noexcept : out_(out), start_(out.size()) {}
    // The first term, written as it is with its own sign (a percentage).
    TermSum& ratio(double ratio);
    TermSum& em(double em);
    // An absolute value in raw units of 1/127 pt, written in points.
    TermSum& pt(double raw);
    void finish();

private:
    void term(double v, const char* unit);
    CompactStr& out_;
    std::size_t start_;
    std::size_t count_ = 0;
};

// The components of a colour function: " " between them, " / " before the
// alpha.
class ComponentList {
public:
    explicit ComponentList(CompactStr& out) noexcept : out_(out) {}
    ComponentList& number(float v, bool alpha = false);
    ComponentList& percent(double v, bool alpha = false);
    ComponentList& angle(double radians, bool alpha = false);
    ComponentList& keyword(const char* word);

private:
    void separate(bool alpha);
    CompactStr& out_;
    std::size_t count_ = 0;
};

void write_rel_length(CompactStr& out, const morla_library::layout::Rel& rel);
// "0", one term, or a calc sum of em and pt.
CompactStr write_length(const morla_library::layout::Length& length);

// A spot colour goes as its fallback lightened by 1 - tint.
void write_color(CompactStr& out, const morla_library::visualize::Color& color);
void write_rgb(CompactStr& out, float r, float g, float b, float a);
void write_oklab(CompactStr& out, float l, float a, float b, float alpha);
void write_oklch(CompactStr& out, float l, float c, float h, float alpha);
void write_linear_rgb(CompactStr& out, float r, float g, float b, float a);
void write_hsl(CompactStr& out, float h, float s, float l, float a);

}  // namespace morla_html::css
