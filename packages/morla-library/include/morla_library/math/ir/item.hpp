#pragma once
// Math items: the tree an equation's body becomes before math layout (and
// the HTML target) read it. Runs of items are processed for classes and
// spaces, then grouped or split into rows and alignment cells.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/cast_func.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/matrix.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_syntax/math_class.hpp"
#include "morla_syntax/span.hpp"

namespace morla_library::math::ir {

using foundations::content::Content;
using foundations::styles::StyleChain;
using introspection::location::Location;
using morla_syntax::MathClass;
using morla_syntax::Span;
using MathSizeLevel = equation::MathSize;

// Where attachments go.
enum class LimitsMode : std::uint8_t { Never = 0, Display = 1, Always = 2 };

// The spaces of item processing, in em.
inline constexpr double kThinSpace = 3.0 / 18.0;
inline constexpr double kMediumSpace = 4.0 / 18.0;
inline constexpr double kThickSpace = 5.0 / 18.0;

// What every component carries besides its payload. An absent space is NaN,
// which keeps the record at 32 bytes.
struct MathItemProps {
    static constexpr double kNoSpace = std::numeric_limits<double>::quiet_NaN();

    double left_space = kNoSpace;
    double right_space = kNoSpace;
    Span span{};
    bool cramped = false;
    bool transparent = false;
    bool keeps_spaces = false;
    bool suppress_left_space = false;
    LimitsMode limits = LimitsMode::Never;
    MathSizeLevel size = MathSizeLevel::Text;
    std::optional<MathClass> class_;

    bool has_left_space() const noexcept { return !std::isnan(left_space); }
    bool has_right_space() const noexcept { return !std::isnan(right_space); }
};
static_assert(sizeof(MathItemProps) <= 32);

// The codes follow the order of the kinds.
enum class ComponentKind : std::uint8_t {
    Group,
    Lines,
    Radical,
    Fenced,
    Fraction,
    SkewedFraction,
    Table,
    Scripts,
    Accent,
    Cancel,
    Line,
    Primes,
    Text,
    Number,
    Glyph,
    Box,
    MathmlElement,
    External,
};

enum class MathItemVariant : std::uint8_t { Component, Spacing, Space, Tag, Linebreak, AlignPoint };

// A size as written: a ratio and a length whose em part is unresolved.
using layout::Rel;

// A stretch request of a glyph in one direction.
struct GlyphStretch {
    enum class State : std::uint8_t { None, Single, Composed };
    // Ratio and absolute part (raw units).
    struct Size {
        double ratio = 1.0;
        double abs = 0.0;
    };
    Size accumulated{};
    State state = State::None;
    Size target{};
    bool explicit_ = false;
    std::optional<Rel> requested_size;
    double short_fall = 0.0;
    std::optional<double> relative_to;
    std::optional<double> layout_hint;

    // The record a large operator in display size starts with.
    static GlyphStretch large_operator_default() noexcept {
        GlyphStretch s;
        s.state = State::Single;
        return s;
    }
};

struct GlyphItem {
    foundations::Str text;  // one grapheme cluster, already styled
    GlyphStretch horizontal_stretch;
    GlyphStretch vertical_stretch;
    std::uint8_t mid = 2;  // 2: no middle delimiter; 0: marked by `mid`; 1: claimed by `lr`
    bool flac = false;
    std::uint8_t glyph_class = 0;  // the class code plus one, 0 for none
};

class MathItem;

struct RadicalPayload;
struct FencedPayload;
struct FractionPayload;
struct SkewedFractionPayload;
struct TablePayload;
struct ScriptsPayload;
struct AccentPayload;
struct CancelPayload;
struct LinePayload;
struct MathmlPayload;

// The payloads held inside the item.
struct GroupPayload {
    std::vector<MathItem> items;
};
struct LinesPayload {
    std::vector<std::vector<MathItem>> rows;
    bool text_lines = false;
};
struct PrimesPayload {
    std::uint64_t count = 0;
};
struct TextPayload {
    Location location;
    foundations::Str text;
};
struct NumberPayload {
    foundations::Str text;
};
struct BoxPayload {
    Location location;
    const Content* content = nullptr;
};
struct ExternalPayload {
    Location location;
    const Content* content = nullptr;
};
struct SpacingPayload {
    layout::Length amount;
    double font_size = 0.0;  // raw units
    bool weak = false;
};
struct SpacePayload {};
struct TagPayload {
    std::unique_ptr<introspection::tag::Tag> tag;
};
struct LinebreakPayload {};
struct AlignPointPayload {};

// One alternative per component kind (the index is the kind's code), then
// the other five variants.
using MathPayload =
    std::variant<GroupPayload, LinesPayload, std::unique_ptr<RadicalPayload>, std::unique_ptr<FencedPayload>,
                 std::unique_ptr<FractionPayload>, std::unique_ptr<SkewedFractionPayload>,
                 std::unique_ptr<TablePayload>, std::unique_ptr<ScriptsPayload>,
                 std::unique_ptr<AccentPayload>, std::unique_ptr<CancelPayload>, std::unique_ptr<LinePayload>,
                 std::unique_ptr<PrimesPayload>, TextPayload, NumberPayload, std::unique_ptr<GlyphItem>,
                 BoxPayload, std::unique_ptr<MathmlPayload>, ExternalPayload, SpacingPayload, SpacePayload,
                 TagPayload, LinebreakPayload, AlignPointPayload>;
inline constexpr std::size_t kSpacingIndex = 18;

class MathItem {
public:
    MathItem(MathItemProps props, const StyleChain* styles, MathPayload payload) noexcept
        : props_(props), styles_(styles), payload_(std::move(payload)) {}
    MathItem(MathItem&&) noexcept;
    MathItem& operator=(MathItem&&) noexcept;
    ~MathItem();

    static MathItem spacing(layout::Length amount, double font_size, bool weak) noexcept {
        return MathItem({}, nullptr, SpacingPayload{amount, font_size, weak});
    }
    static MathItem space() noexcept { return MathItem({}, nullptr, SpacePayload{}); }
    static MathItem linebreak() noexcept { return MathItem({}, nullptr, LinebreakPayload{}); }
    static MathItem align_point() noexcept { return MathItem({}, nullptr, AlignPointPayload{}); }
    static MathItem tag(introspection::tag::Tag tag);

    MathItemVariant variant() const noexcept {
        const std::size_t i = payload_.index();
        return i < kSpacingIndex ? MathItemVariant::Component
                                 : static_cast<MathItemVariant>(i - kSpacingIndex + 1);
    }
    bool is_component() const noexcept { return payload_.index() < kSpacingIndex; }
    bool is(MathItemVariant v) const noexcept { return variant() == v; }
    // Meaningful for components only.
    ComponentKind kind() const noexcept { return static_cast<ComponentKind>(payload_.index()); }
    bool is_kind(ComponentKind k) const noexcept { return is_component() && kind() == k; }

    // The props of a component (other variants keep a default record).
    MathItemProps& props() noexcept { return props_; }
    const MathItemProps& props() const noexcept { return props_; }
    // The chain the component was resolved under; null for other variants.
    const StyleChain* styles() const noexcept { return styles_; }

    MathPayload& payload() noexcept { return payload_; }
    const MathPayload& payload() const noexcept { return payload_; }
    template <class T>
    T* get_if() noexcept {
        return std::get_if<T>(&payload_);
    }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&payload_);
    }
    // The glyph of a glyph component, else null.
    GlyphItem* glyph() noexcept;
    const GlyphItem* glyph() const noexcept;

private:
    MathItemProps props_;
    const StyleChain* styles_;
    MathPayload payload_;
};
static_assert(sizeof(MathItem) <= 80, "items are moved by value everywhere");

// The payloads behind one allocation.
struct RadicalPayload {
    MathItem radicand;
    MathItem sign;
    std::optional<MathItem> index;
};
// A cell of a multi-line left/right body, shared by the fenced items of
// all its cells. Counted on one thread only.
struct SharedItemList {
    std::uint32_t strong = 1;
    std::uint32_t weak = 1;  // one held by the strong references together
    std::vector<MathItem> items;
    const StyleChain* styles = nullptr;
    std::optional<double> measure;
};
// A strong reference to a shared item list.
class SharedItemRef {
public:
    explicit SharedItemRef(SharedItemList* list) noexcept : list_(list) {}
    SharedItemRef(const SharedItemRef& o) noexcept : list_(o.list_) { ++list_->strong; }
    SharedItemRef(SharedItemRef&& o) noexcept : list_(std::exchange(o.list_, nullptr)) {}
    SharedItemRef& operator=(SharedItemRef o) noexcept {
        std::swap(list_, o.list_);
        return *this;
    }
    ~SharedItemRef();
    SharedItemList& get() const noexcept { return *list_; }
    static SharedItemRef make(std::vector<MathItem> items, const StyleChain* styles);

private:
    SharedItemList* list_;
};
struct SharedBody {
    SharedItemRef list;
    std::size_t index = 0;
};
struct FencedPayload {
    std::optional<MathItem> open;
    std::optional<MathItem> close;
    std::variant<MathItem, SharedBody> body;
    bool axis = false;
};
struct FractionPayload {
    MathItem numerator;
    MathItem denominator;
    double space = 0.0;  // em kept around the fraction
    bool line = true;
};
struct SkewedFractionPayload {
    MathItem numerator;
    MathItem denominator;
    MathItem slash;
};
struct TableGaps {
    double column_ratio = 0.0;
    double column_abs = 0.0;
    double row_ratio = 0.0;
    double row_abs = 0.0;
};
struct TablePayload {
    std::optional<matrix::Augment> augment;
    std::vector<std::vector<std::vector<MathItem>>> cells;
    TableGaps gaps;
    std::uint8_t align = 0;
    std::uint8_t alternation = 0;
};
struct ScriptsPayload {
    MathItem base;
    std::optional<MathItem> t, b, tl, bl, tr, br;
};
struct AccentPayload {
    MathItem base;
    MathItem accent;
    std::uint8_t position = 0;  // 0 over, 1 under
    std::uint8_t dotless = 0;
    std::uint8_t delimiter = 0;
};
// The line through cancelled content: its length is `length_ratio` of the
// body's diagonal plus `length_abs`; the angle is called by layout.
struct CancelPayload {
    MathItem body;
    visualize::FixedStroke stroke;
    double length_ratio = 1.0;
    layout::Abs length_abs;
    foundations::smart::Smart<foundations::cast::AngleOrFunc> angle;
    bool cross = false;
    bool inverted = false;  // never with `cross`
};
struct LinePayload {
    MathItem body;
    std::uint8_t position = 0;  // 0 over, 1 under
};
struct MathmlPayload {
    std::optional<MathItem> body;
    const Content* content = nullptr;
};

// A component with an empty group.
MathItem group_item(std::vector<MathItem> items, MathItemProps props, const StyleChain* styles);

// The class under which an item takes part in spacing and wrappers.
std::optional<MathClass> item_class(const MathItem& item) noexcept;

// The wrappers several resolvers build.
MathItem seven_part_item(MathItem base, std::optional<MathItem> t, std::optional<MathItem> b,
                         std::optional<MathItem> tl, std::optional<MathItem> bl, std::optional<MathItem> tr,
                         std::optional<MathItem> br, const StyleChain& styles);
MathItem two_part_item(MathItem first, MathItem second, std::uint8_t position, std::uint8_t dotless,
                       std::uint8_t delimiter, const StyleChain& styles);
MathItem line_item(MathItem item, std::uint8_t position, const StyleChain& styles, Span span);

}  // namespace morla_library::math::ir
