#pragma once
// The plain types with which the engine talks about fonts: what a face
// offers (`FontInfo`) and what text asks for (`FontVariant`, `FontFamily`,
// `FontList`). All are small, comparable and hashable, since they take part
// in the keys of memoised layout.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morla_library/foundations/str/regex.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::text::font {

enum class FontStyle : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

std::string_view font_style_name(FontStyle style) noexcept;
// 0 when equal, 1 between italic and oblique, 2 between normal and either.
std::uint16_t font_style_distance(FontStyle a, FontStyle b) noexcept;

// The OpenType weight class, always within 100..900.
class FontWeight {
public:
    static constexpr std::uint16_t kThin = 100, kExtraLight = 200, kLight = 300, kRegular = 400,
                                   kMedium = 500, kSemibold = 600, kBold = 700, kExtrabold = 800,
                                   kBlack = 900;

    constexpr FontWeight() noexcept = default;
    // Clamped to 100..900.
    static constexpr FontWeight from_number(std::uint16_t n) noexcept {
        return FontWeight(n < 100 ? 100 : n > 900 ? 900 : n);
    }
    constexpr std::uint16_t to_number() const noexcept { return v_; }
    // The absolute difference.
    constexpr std::uint16_t distance(FontWeight o) const noexcept {
        return static_cast<std::uint16_t>(v_ > o.v_ ? v_ - o.v_ : o.v_ - v_);
    }
    friend constexpr bool operator==(FontWeight, FontWeight) noexcept = default;
    friend constexpr auto operator<=>(FontWeight, FontWeight) noexcept = default;

private:
    constexpr explicit FontWeight(std::uint16_t v) noexcept : v_(v) {}
    std::uint16_t v_ = kRegular;
};

// The nine named weights in the order their descriptions list them.
struct NamedWeight {
    std::string_view name;
    std::uint16_t value;
    std::string_view docs;
};
extern const std::array<NamedWeight, 9> kNamedWeights;

// The width in per mille of the normal width, within 500..2000.
class FontStretch {
public:
    constexpr FontStretch() noexcept = default;
    // A ratio (1.0 = 100 %), clamped to 0.5..2.0, in per mille (truncated).
    static FontStretch from_ratio(double ratio) noexcept;
    // The OpenType width class 1..9; any other number is normal.
    static FontStretch from_number(std::uint16_t n) noexcept;
    // A value already known to be per mille within 500..2000.
    static constexpr FontStretch from_per_mille(std::uint16_t v) noexcept { return FontStretch(v); }
    constexpr std::uint16_t to_per_mille() const noexcept { return v_; }
    constexpr double to_ratio() const noexcept { return v_ / 1000.0; }
    // The absolute difference of the ratios; never NaN.
    double distance(FontStretch o) const noexcept;
    friend constexpr bool operator==(FontStretch, FontStretch) noexcept = default;
    friend constexpr auto operator<=>(FontStretch, FontStretch) noexcept = default;

private:
    constexpr explicit FontStretch(std::uint16_t v) noexcept : v_(v) {}
    std::uint16_t v_ = 1000;
};

struct FontVariant {
    FontStyle style = FontStyle::Normal;
    FontWeight weight;
    FontStretch stretch;

    friend constexpr bool operator==(const FontVariant&, const FontVariant&) noexcept = default;
    void hash_into(morla_utils::Hasher& h) const;
};

// What a face declares about itself. `color`: it draws glyphs in colour
// (a CBDT, sbix, COLR or SVG table), which fallback keeps for emoji.
struct FontFlags {
    static constexpr std::uint32_t kMonospace = 1, kSerif = 2, kMath = 4, kVariable = 8, kColor = 16;
    std::uint32_t bits = 0;

    constexpr bool has(std::uint32_t flag) const noexcept { return (bits & flag) != 0; }
    constexpr bool monospace() const noexcept { return has(kMonospace); }
    constexpr bool serif() const noexcept { return has(kSerif); }
    constexpr bool math() const noexcept { return has(kMath); }
    constexpr bool variable() const noexcept { return has(kVariable); }
    constexpr bool color() const noexcept { return has(kColor); }
    friend constexpr bool operator==(FontFlags, FontFlags) noexcept = default;
};

// A four-byte OpenType tag, its bytes in text order.
using FontTag = std::array<char, 4>;
constexpr FontTag font_tag(const char (&s)[5]) noexcept { return {s[0], s[1], s[2], s[3]}; }
// The tag as a big-endian number (the order in which tags sort).
constexpr std::uint32_t font_tag_number(FontTag t) noexcept {
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// One variation axis; min <= default <= max.
struct FontAxis {
    FontTag tag{};
    float min = 0;
    float max = 0;
    float default_value = 0;

    friend bool operator==(const FontAxis&, const FontAxis&) = default;
};

// The code points a face maps, as alternating run lengths: not covered,
// covered, not covered, ..., starting at code point 0.
class Coverage {
public:
    Coverage() = default;
    static Coverage from_codepoints(std::vector<std::uint32_t> codepoints);
    // Inclusive ranges in any order, overlapping or not, cut at U+10FFFF;
    // the same list as from_codepoints of every code point of every range,
    // without enumerating them.
    static Coverage from_ranges(std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges);
    static Coverage from_runs(std::vector<std::uint32_t> runs);

    bool contains(std::uint32_t c) const noexcept;
    const std::vector<std::uint32_t>& runs() const noexcept { return runs_; }
    // How many code points are covered.
    std::uint64_t count() const noexcept;

    friend bool operator==(const Coverage& a, const Coverage& b) noexcept { return a.runs_ == b.runs_; }

private:
    void index();
    std::vector<std::uint32_t> runs_;
    // The end (exclusive) of each run, for binary search.
    std::vector<std::uint32_t> ends_;
};

struct FontInfo {
    std::string family;
    FontVariant variant;
    FontFlags flags;
    std::vector<FontAxis> axes;
    Coverage coverage;

    friend bool operator==(const FontInfo&, const FontInfo&) = default;
    void hash_into(morla_utils::Hasher& h) const;
};

// A family's coverage restriction.
struct LatinInCjk {
    friend bool operator==(LatinInCjk, LatinInCjk) noexcept { return true; }
};
using Covers = std::variant<LatinInCjk, foundations::str::Regex>;

// One entry of a font list; the name is always lowercase.
struct FontFamily {
    std::string name;
    std::optional<Covers> covers;

    friend bool operator==(const FontFamily&, const FontFamily&) = default;
    void hash_into(morla_utils::Hasher& h) const;
};

// Lowercases the name (full Unicode lowercasing).
FontFamily font_family_from_name(std::string_view name, std::optional<Covers> covers = std::nullopt);
// Full Unicode lowercasing of a family name.
std::string font_family_key(std::string_view name);

// Non-empty, the preferred family first.
using FontList = std::vector<FontFamily>;

}  // namespace morla_library::text::font
