#pragma once
// The pieces an equation is laid out into: glyph runs with their math
// metrics, finished frames with theirs, horizontal spaces and tags.
#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "morla_layout/link_hidden.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_syntax/math_class.hpp"

namespace morla_layout::math {

namespace lib = morla_library;
using lib::foundations::styles::StyleChain;
using lib::layout::Abs;
using lib::layout::Point;
using lib::layout::Size;
using lib::layout::frame::Frame;
using lib::layout::frame::TextItem;
using lib::math::equation::MathSize;
using morla_syntax::MathClass;

inline double finite_or_zero(double v) noexcept { return std::isfinite(v) ? v : 0.0; }
inline Abs finite_abs(double v) noexcept { return Abs::raw(finite_or_zero(v)); }

// Where script placement asks for kerns, as math layout counts corners.
enum class Corner : std::uint8_t { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3 };

struct GlyphFragment {
    std::optional<Abs> baseline;
    LinkHidden link;
    Size size;
    std::array<Abs, 2> accent_attach{};  // top, bottom
    TextItem item;
    Abs italics_correction;
    Abs shift;
    Abs align;
    bool extended_shape = false;
    MathSize math_size = MathSize::Text;
    MathClass class_ = MathClass::Normal;

    Abs ascent() const noexcept { return baseline ? *baseline : size.y; }
    Abs descent() const noexcept { return size.y - ascent(); }
    Abs font_size() const noexcept { return item.size(); }
    std::uint16_t first_id() const noexcept { return item.glyphs.empty() ? 0 : item.glyphs.front().id; }
};

struct FrameFragment {
    Frame frame;
    Abs font_size;
    Abs base_ascent;
    Abs base_descent;
    Abs italics_correction;
    std::array<Abs, 2> accent_attach{};
    bool text_like = false;
    MathSize math_size = MathSize::Text;
    MathClass class_ = MathClass::Normal;

    // A finished frame with the link and hide state of the styles applied.
    static FrameFragment from_frame(Frame frame, const StyleChain& styles, MathSize size,
                                    std::optional<MathClass> class_);
};

struct SpaceFragment {
    Abs width;
};

struct TagFragment {
    lib::introspection::tag::Tag tag;
};

class MathFragment {
public:
    MathFragment(GlyphFragment g) noexcept : v_(std::move(g)) {}
    MathFragment(FrameFragment f) noexcept : v_(std::move(f)) {}
    MathFragment(SpaceFragment s) noexcept : v_(s) {}
    MathFragment(TagFragment t) noexcept : v_(std::move(t)) {}

    template <class T>
    T* get_if() noexcept {
        return std::get_if<T>(&v_);
    }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&v_);
    }
    bool is_space() const noexcept { return std::holds_alternative<SpaceFragment>(v_); }
    bool is_tag() const noexcept { return std::holds_alternative<TagFragment>(v_); }

    Abs width() const noexcept;
    Abs ascent() const noexcept;
    Abs descent() const noexcept;
    Abs height() const noexcept;
    // Spaces are of class space, tags special.
    MathClass class_() const noexcept;
    Abs italics_correction() const noexcept;
    std::array<Abs, 2> accent_attach() const noexcept;
    bool is_text_like() const noexcept;
    // The glyph's size, a frame's own; for others the styles' size.
    Abs font_size(const StyleChain& styles) const;

    // The kern at a corner for a height (script placement).
    Abs kern_at_height(Corner corner, Abs height) const;

private:
    std::variant<GlyphFragment, FrameFragment, SpaceFragment, TagFragment> v_;
};

// What a fragment that wraps another keeps of it, so that scripts and
// accents meet the wrapper as they would the body.
struct WrappedMetrics {
    Abs italics_correction;
    std::array<Abs, 2> accent_attach{};
    bool text_like = false;

    explicit WrappedMetrics(const MathFragment& body) noexcept
        : italics_correction(body.italics_correction()),
          accent_attach(body.accent_attach()),
          text_like(body.is_text_like()) {}
    void apply_to(FrameFragment& f) const noexcept {
        f.italics_correction = italics_correction;
        f.accent_attach = accent_attach;
        f.text_like = text_like;
    }
};

// The fragment as a frame; consumes it.
Frame math_fragment_into_frame(MathFragment fragment);
Frame glyph_fragment_into_frame(GlyphFragment glyph);

}  // namespace morla_layout::math
