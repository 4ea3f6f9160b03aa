// The font model: styles, weights, stretches, coverage and the hashing of
// the font types.
#include "morla_library/text/font/model.hpp"

#include <algorithm>
#include <cmath>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace morla_library::text::font {

std::string_view font_style_name(FontStyle style) noexcept {
    switch (style) {
        case FontStyle::Normal:
            return "normal";
        case FontStyle::Italic:
            return "italic";
        case FontStyle::Oblique:
            return "oblique";
    }
    return "normal";
}

std::uint16_t font_style_distance(FontStyle a, FontStyle b) noexcept {
    if (a == b) return 0;
    if (a != FontStyle::Normal && b != FontStyle::Normal) return 1;
    return 2;
}

const std::array<NamedWeight, 9> kNamedWeights{{
    {"thin", 100, "Thin weight (100)."},
    {"extralight", 200, "Extra light weight (200)."},
    {"light", 300, "Light weight (300)."},
    {"regular", 400, "Regular weight (400)."},
    {"medium", 500, "Medium weight (500)."},
    {"semibold", 600, "Semibold weight (600)."},
    {"bold", 700, "Bold weight (700)."},
    {"extrabold", 800, "Extrabold weight (800)."},
    {"black", 900, "Black weight (900)."},
}};

FontStretch FontStretch::from_ratio(double ratio) noexcept {
    // NaN clamps to the lower end: comparisons with NaN fail, so guard first.
    if (!(ratio >= 0.5)) ratio = 0.5;
    if (ratio > 2.0) ratio = 2.0;
    return FontStretch(static_cast<std::uint16_t>(ratio * 1000.0));
}

FontStretch FontStretch::from_number(std::uint16_t n) noexcept {
    static constexpr std::uint16_t kClasses[9] = {500, 625, 750, 875, 1000, 1125, 1250, 1500, 2000};
    if (n >= 1 && n <= 9) return FontStretch(kClasses[n - 1]);
    return FontStretch();
}

double FontStretch::distance(FontStretch o) const noexcept {
    const double d = std::fabs(to_ratio() - o.to_ratio());
    return std::isnan(d) ? 0.0 : d;
}

void FontVariant::hash_into(morla_utils::Hasher& h) const {
    h.write_variant(static_cast<std::size_t>(style));
    h.write_u16(weight.to_number());
    h.write_u16(stretch.to_per_mille());
}

// ---- coverage ------------------------------------------------------------------

Coverage Coverage::from_codepoints(std::vector<std::uint32_t> codepoints) {
    std::sort(codepoints.begin(), codepoints.end());
    codepoints.erase(std::unique(codepoints.begin(), codepoints.end()), codepoints.end());
    Coverage out;
    std::uint32_t cursor = 0;
    for (std::uint32_t c : codepoints) {
        if (c == cursor && !out.runs_.empty()) {
            ++out.runs_.back();
        } else {
            out.runs_.push_back(c - cursor);
            out.runs_.push_back(1);
        }
        cursor = c + 1;
    }
    out.index();
    return out;
}

Coverage Coverage::from_ranges(std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges) {
    // Code points end at U+10FFFF; clamping also keeps every run within 32 bits.
    for (auto& r : ranges) r.second = std::min<std::uint32_t>(r.second, 0x10FFFF);
    std::erase_if(ranges, [](const auto& r) { return r.first > r.second; });
    // Each cmap subtable lists its ranges in order, so the list is mostly a
    // few ascending runs: merging them costs a pass each where a sort of a
    // large face costs many. Equal ranges are equal values, so any sorted
    // order is the same list.
    std::vector<std::size_t> bounds;
    for (std::size_t i = 1; i < ranges.size() && bounds.size() <= 8; ++i)
        if (ranges[i] < ranges[i - 1]) bounds.push_back(i);
    if (bounds.size() > 8) {
        std::sort(ranges.begin(), ranges.end());
    } else {
        bounds.push_back(ranges.size());
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k)
            std::inplace_merge(ranges.begin(), ranges.begin() + std::ptrdiff_t(bounds[k]),
                               ranges.begin() + std::ptrdiff_t(bounds[k + 1]));
    }
    Coverage out;
    // 64-bit cursor: a range may end at the last 32-bit code.
    std::uint64_t cursor = 0;
    for (const auto& [lo, hi] : ranges) {
        const std::uint64_t start = std::max<std::uint64_t>(lo, cursor);
        if (start > hi) continue;  // inside what is covered already
        const std::uint64_t len = std::uint64_t(hi) + 1 - start;
        if (start == cursor && !out.runs_.empty()) {
            out.runs_.back() += static_cast<std::uint32_t>(len);
        } else {
            out.runs_.push_back(static_cast<std::uint32_t>(start - cursor));
            out.runs_.push_back(static_cast<std::uint32_t>(len));
        }
        cursor = std::uint64_t(hi) + 1;
    }
    out.index();
    return out;
}

Coverage Coverage::from_runs(std::vector<std::uint32_t> runs) {
    Coverage out;
    out.runs_ = std::move(runs);
    out.index();
    return out;
}

void Coverage::index() {
    ends_.clear();
    ends_.reserve(runs_.size());
    std::uint64_t sum = 0;
    for (std::uint32_t r : runs_) {
        sum += r;
        // Past the code space nothing can be asked for; saturate.
        ends_.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xFFFFFFFFu)));
    }
}

bool Coverage::contains(std::uint32_t c) const noexcept {
    // The first run that ends after c holds it; odd runs are covered.
    const auto it = std::upper_bound(ends_.begin(), ends_.end(), c);
    if (it == ends_.end()) return false;
    return ((it - ends_.begin()) & 1) == 1;
}

std::uint64_t Coverage::count() const noexcept {
    std::uint64_t n = 0;
    for (std::size_t i = 1; i < runs_.size(); i += 2) n += runs_[i];
    return n;
}

// ---- info and families -----------------------------------------------------------

void FontInfo::hash_into(morla_utils::Hasher& h) const {
    h.write_str(family);
    variant.hash_into(h);
    h.write_u32(flags.bits);
    h.write_usize(axes.size());
    for (const FontAxis& a : axes) {
        h.write(a.tag.data(), 4);
        h.write_f64(a.min);
        h.write_f64(a.max);
        h.write_f64(a.default_value);
    }
    h.write_usize(coverage.runs().size());
    h.write(coverage.runs().data(), coverage.runs().size() * sizeof(std::uint32_t));
}

void FontFamily::hash_into(morla_utils::Hasher& h) const {
    h.write_str(name);
    h.write_usize(covers ? 1 : 0);
    if (!covers) return;
    h.write_variant(covers->index());
    if (const auto* re = std::get_if<foundations::str::Regex>(&*covers)) re->hash_into(h);
}

std::string font_family_key(std::string_view name) {
    bool ascii = true;
    for (char c : name) ascii &= static_cast<unsigned char>(c) < 0x80;
    std::string out;
    if (ascii) {
        out.assign(name);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
    u.toLower(icu::Locale::getRoot());
    u.toUTF8String(out);
    return out;
}

FontFamily font_family_from_name(std::string_view name, std::optional<Covers> covers) {
    return FontFamily{font_family_key(name), std::move(covers)};
}

}  // namespace morla_library::text::font
