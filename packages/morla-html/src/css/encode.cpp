// CSS text of lengths and colours.
#include "morla_html/css/encode.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "morla_utils/panic.hpp"

namespace morla_html::css {

namespace col = morla_library::visualize;

namespace {

// Writes lengths and colours as CSS text, appending to a string. Lengths go through TermSum, which
// writes and counts the nonzero ratio, em and pt terms; its finish step then adds a lone 0 or a
// calc() wrapper and so has to come last. Colours that do not fit the hex form go through
// ComponentList, which puts the separators between components, and write_color picks the notation
// from the colour space. Numbers on both paths are limited to two or four decimals by
// write_rounded.
constexpr double kRadPerDeg = 0.017453292519943295;
// The tolerance within which an alpha counts as 1 and an rgb component counts as an exact multiple
// of 1/255.
constexpr double kEpsilon = 1.0 / 8192.0;  // 2^-13

// The TermSum steps call this before they compare with zero: NaN != 0.0 is true, so a NaN would
// otherwise be written as a term.
void check_nan(double v) {
    if (std::isnan(v)) morla_utils::panic("float is NaN");
}

double nan_as_zero(double v) noexcept { return std::isnan(v) ? 0.0 : v; }

// Folds a hue in degrees into (-180, 180] and gives it in radians.
double normal_hue(float h) noexcept {
    // The ceil puts 180 inside the range and -180 outside it: 180 gives ceil(0) = 0 and stays,
    // -180 gives ceil(-1) = -1 and becomes 180, and 270 gives ceil(0.25) = 1 and becomes -90.
    const float folded = h - 360.0f * std::ceil((h + 180.0f) / 360.0f - 1.0f);
    const double rad = static_cast<double>(folded) * kRadPerDeg;
    // An infinite hue ends up as infinity minus infinity above, which is NaN, so it also comes out
    // as 0.
    return std::isnan(rad) ? 0.0 : rad;
}

void write_alpha(ComponentList& list, float alpha) {
    const double a = static_cast<double>(alpha);
    // An alpha this close to 1 is left out, since CSS takes a missing alpha as opaque. NaN fails
    // the comparison and goes on to be written as 0%.
    if (std::fabs(a - 1.0) < kEpsilon) return;
    list.percent(nan_as_zero(a), true);
}

// The value rounded to `digits` decimals (halves away from zero, as
// `round_to_digits` does), as its shortest decimal text. Below 10^15 units
// the rounded value's shortest text is the integer of units with the point
// put in: no two decimals of at most 15 digits share a float.
void write_rounded(CompactStr& out, double x, int digits) {
    // Only 2 and 4 are supported: any value other than 2 takes the scale for 4.
    const double scale = digits == 2 ? 100.0 : 10000.0;
    // From this magnitude on a double holds whole numbers only, so there is nothing to round.
    // Infinity and NaN must not reach the integer conversion below.
    if (!std::isfinite(x) || std::fabs(x) >= 9007199254740992.0) {
        write_decimal(out, x);
        return;
    }
    const double units = std::round(x * scale);
    if (std::fabs(units) >= 1e15) {
        write_decimal(out, units / scale);
        return;
    }
    auto n = static_cast<std::uint64_t>(std::fabs(units));
    char buf[32];
    char* end = buf + sizeof buf;
    // The text is built backwards from the end of the buffer, lowest digit first. 12.5 at two
    // digits is 1250 units; one trailing zero is dropped, then 5, the point, 2 and 1 are put in.
    // Dropping stops when the fraction is used up, so 100 keeps its own zeros.
    char* p = end;
    int fraction = digits;
    // Trailing zeros of the fraction are not written.
    while (fraction > 0 && n % 10 == 0) {
        n /= 10;
        --fraction;
    }
    for (int i = 0; i < fraction; ++i) {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    if (fraction > 0) *--p = '.';
    // The loop body runs at least once, so a whole part of zero still gets its digit, as in 0.5.
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    // signbit also sees negative zero: -0.00001 at four digits rounds to -0.0 units and is written
    // as -0.
    if (std::signbit(units)) *--p = '-';
    out.append(p, static_cast<std::size_t>(end - p));
}

}  // namespace

void write_decimal(CompactStr& out, double v) {
    // Fixed notation without a precision is the shortest round trip; the
    // largest doubles take 309 digits.
    char buf[400];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) morla_utils::panic("decimal text did not fit");
    // to_chars writes no terminator, so the length is taken from r.ptr.
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// Writes no joining sign of its own, so it has to be called before em and pt. As with those, a
// zero is neither written nor counted.
TermSum& TermSum::ratio(double ratio) {
    check_nan(ratio);
    if (ratio != 0.0) {
        write_rounded(out_, ratio * 100.0, 2);
        out_.push('%');
        ++count_;
    }
    return *this;
}

// The first term carries its own sign; a later one is joined by its sign and followed by its
// magnitude, so 50% and then -2em read 50% - 2em. The spaces matter, because calc() requires them
// around + and -.
void TermSum::term(double v, const char* unit) {
    if (count_ == 0) {
        write_rounded(out_, v, 4);
    } else if (v > 0) {
        out_.append(" + ");
        write_rounded(out_, v, 4);
    } else {
        out_.append(" - ");
        write_rounded(out_, -v, 4);
    }
    out_.append(unit);
    ++count_;
}

TermSum& TermSum::em(double em) {
    check_nan(em);
    if (em != 0.0) term(em, "em");
    return *this;
}

TermSum& TermSum::pt(double raw) {
    check_nan(raw);
    // The test is on the raw amount, so a tiny nonzero one still counts as a term even if it
    // rounds to 0pt.
    if (raw != 0.0) term(raw / morla_library::layout::Abs::kRawPerPt, "pt");
    return *this;
}

// No term gives a bare 0, a single term stays as it is, and several are wrapped, as in calc(50% -
// 2em). Text before start_ is left alone.
void TermSum::finish() {
    if (count_ == 0) {
        out_.push('0');
    } else if (count_ >= 2) {
        // The sum moves back by the five bytes of "calc(" in its own buffer.
        const std::string_view text = out_.view().substr(start_);
        // text is a view into the buffer of out_, which the calls below rewrite, so the sum is
        // copied aside first. Up to 128 bytes this needs no heap string.
        char small[128];
        std::string large;
        std::string_view sum;
        if (text.size() <= sizeof small) {
            std::memcpy(small, text.data(), text.size());
            sum = std::string_view(small, text.size());
        } else {
            large.assign(text);
            sum = large;
        }
        out_.reserve(6);
        out_.truncate(start_);
        out_.append("calc(");
        out_.append(sum);
        out_.push(')');
    }
}

// Raises count_ itself, so each component must call it once, before its own text. The first
// component goes without a separator and an alpha after others is set off by a slash.
void ComponentList::separate(bool alpha) {
    if (count_ > 0) out_.append(alpha ? " / " : " ");
    ++count_;
}

ComponentList& ComponentList::number(float v, bool alpha) {
    separate(alpha);
    write_rounded(out_, static_cast<double>(v), 4);
    return *this;
}

ComponentList& ComponentList::percent(double v, bool alpha) {
    separate(alpha);
    write_rounded(out_, v * 100.0, 2);
    out_.push('%');
    return *this;
}

// Takes radians, as normal_hue returns them, and writes degrees.
ComponentList& ComponentList::angle(double radians, bool alpha) {
    separate(alpha);
    write_rounded(out_, radians / kRadPerDeg, 4);
    out_.append("deg");
    return *this;
}

ComponentList& ComponentList::keyword(const char* word) {
    separate(false);
    out_.append(word);
    return *this;
}

void write_rel_length(CompactStr& out, const morla_library::layout::Rel& rel) {
    TermSum sum(out);
    sum.ratio(rel.rel.get()).em(rel.abs.em.get()).pt(rel.abs.abs.to_raw());
    sum.finish();
}

CompactStr write_length(const morla_library::layout::Length& length) {
    CompactStr out;
    TermSum sum(out);
    sum.em(length.em.get()).pt(length.abs.to_raw());
    sum.finish();
    return out;
}

// Uses hex digits only if all four components lie within kEpsilon of a multiple of 1/255. A
// component of 0.5 scales to 127.5 and rounds to 128, but 128/255 is about 0.502, which is too far
// off, so the colour is written with percentages and 0.5 becomes 50%.
void write_rgb(CompactStr& out, float r, float g, float b, float a) {
    const float comps[4] = {r, g, b, a};
    std::uint8_t k[4];
    bool exact = true;
    constexpr float kStep = 1.0f / 255.0f;
    for (int i = 0; i < 4; ++i) {
        const float c = comps[i];
        if (std::isnan(c)) {
            // The value is never written: the comparison below is false for NaN, which clears
            // exact.
            k[i] = 255;
        } else {
            // The limits keep the cast within a byte. A component well outside 0 to 1, such as
            // 1.5, is clamped to 255 here but then fails the comparison, so its own value is
            // written as 150%.
            const float scaled = std::fmin(c * 255.0f, 255.0f);
            k[i] = scaled < 0.0f ? 0 : static_cast<std::uint8_t>(std::nearbyint(scaled));
        }
        const float step = static_cast<float>(k[i]) * kStep;
        if (!(std::fabs(static_cast<double>(c) - static_cast<double>(step)) < kEpsilon)) exact = false;
    }
    if (exact) {
        static constexpr char kHex[] = "0123456789abcdef";
        char buf[9];
        std::size_t n = 0;
        buf[n++] = '#';
        // Alpha is added only below 255: opaque black gives #000000 and fully transparent black
        // #00000000.
        for (int i = 0; i < (k[3] == 255 ? 3 : 4); ++i) {
            buf[n++] = kHex[k[i] >> 4];
            buf[n++] = kHex[k[i] & 15];
        }
        out.append(buf, n);
        return;
    }
    out.append("rgb");
    out.append("(");
    ComponentList list(out);
    list.percent(nan_as_zero(r)).percent(nan_as_zero(g)).percent(nan_as_zero(b));
    write_alpha(list, a);
    out.append(")");
}

void write_oklab(CompactStr& out, float l, float a, float b, float alpha) {
    out.append("oklab");
    out.append("(");
    ComponentList list(out);
    list.percent(nan_as_zero(l)).number(a).number(b);
    write_alpha(list, alpha);
    out.append(")");
}

void write_oklch(CompactStr& out, float l, float c, float h, float alpha) {
    out.append("oklch");
    out.append("(");
    ComponentList list(out);
    list.percent(nan_as_zero(l)).number(c).angle(normal_hue(h));
    write_alpha(list, alpha);
    out.append(")");
}

void write_linear_rgb(CompactStr& out, float r, float g, float b, float a) {
    out.append("color");
    out.append("(");
    ComponentList list(out);
    // The name of the colour space counts as the first component, which puts a space before the
    // first percentage.
    list.keyword("srgb-linear").percent(nan_as_zero(r)).percent(nan_as_zero(g)).percent(nan_as_zero(b));
    write_alpha(list, a);
    out.append(")");
}

void write_hsl(CompactStr& out, float h, float s, float l, float a) {
    out.append("hsl");
    out.append("(");
    ComponentList list(out);
    list.angle(normal_hue(h)).percent(nan_as_zero(s)).percent(nan_as_zero(l));
    write_alpha(list, a);
    out.append(")");
}

void write_color(CompactStr& out, const col::Color& color) {
    // A spot colour is replaced by its process equivalent first, so the switch below sees the
    // space of that colour.
    const col::Color c = color.is_spot() ? col::process_equivalent(color) : color;
    switch (c.space()) {
        case col::ColorSpace::D65Gray:
        case col::ColorSpace::Srgb:
        case col::ColorSpace::Cmyk: {
            // Copied by value because the converted colour is a temporary; the cases that bind a
            // reference read from c, which lives until the return.
            const auto v = col::color_to_rgba(c).components();
            write_rgb(out, v[0], v[1], v[2], v[3]);
            return;
        }
        case col::ColorSpace::Oklab: {
            const auto& v = c.components();
            write_oklab(out, v[0], v[1], v[2], v[3]);
            return;
        }
        case col::ColorSpace::Oklch: {
            const auto& v = c.components();
            write_oklch(out, v[0], v[1], v[2], v[3]);
            return;
        }
        case col::ColorSpace::LinearRgb: {
            const auto& v = c.components();
            write_linear_rgb(out, v[0], v[1], v[2], v[3]);
            return;
        }
        case col::ColorSpace::Hsl:
        case col::ColorSpace::Hsv: {
            const auto v = col::color_to_hsl(c).components();
            write_hsl(out, v[0], v[1], v[2], v[3]);
            return;
        }
    }
}

}  // namespace morla_html::css
