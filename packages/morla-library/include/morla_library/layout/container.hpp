#pragma once
// The containers: `box` (inline-level), `block` (block-level) and the
// internal `inline`, with the values only they hold: where a box's baseline
// lies, a block's body (content or a layouter of another element) and the
// per-side and per-corner decorations with their folds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/shared_field.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/layout/corners.hpp"
#include "morla_library/layout/grid/per_cell.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/layout/sizing.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::layout {

using foundations::content::Content;

// Where a box's baseline lies: at a vertical position of the box (auto:
// the contents' baseline) and/or shifted up by a relative amount.
struct BaselinePos {
    // Outer: given; inner: auto (empty) or the alignment.
    std::optional<std::optional<VAlignment>> at;
    std::optional<Rel> shift;

    friend bool operator==(const BaselinePos&, const BaselinePos&) = default;
};

// auto; a vertical-only alignment; a length, ratio or relative length (the
// shift); a dictionary of `at` and `shift`.
diag::HintedResult<BaselinePos> baseline_pos_from_value(foundations::Value v);
// Always a dictionary: `at` when given, then `shift` when given.
foundations::Value baseline_pos_to_value(const BaselinePos& b);

// A native layouter: its function (whose signature the layout package
// fixes; here it is only stored) and its identity in hashes and memo keys,
// made from the function's name so that it is the same in every build (an
// address is not).
struct Layouter {
    const void* func = nullptr;
    std::uint64_t key = 0;
};

std::uint64_t layouter_key_of_name(std::string_view name) noexcept;

// The layouter of a function (or of any object with a fixed address).
template <auto F>
Layouter layouter_of() noexcept {
    static const std::uint64_t key = layouter_key_of_name(__PRETTY_FUNCTION__);
    return {reinterpret_cast<const void*>(F), key};
}

// A native layouter with the content it was made for.
struct LayoutCallback {
    Content captured;
    Layouter layouter;
};

// A block's body: content, or a layouter into one region or into many.
class BlockBody {
public:
    enum class Kind : std::uint8_t { Content, SingleLayouter, MultiLayouter };

    BlockBody(Content c) : kind_(Kind::Content), content_(std::move(c)) {}  // NOLINT: a body is content
    static BlockBody single(LayoutCallback cb) { return BlockBody(Kind::SingleLayouter, std::move(cb)); }
    static BlockBody multi(LayoutCallback cb) { return BlockBody(Kind::MultiLayouter, std::move(cb)); }

    Kind kind() const noexcept { return kind_; }
    // The body's content, or the content a layouter was made for.
    const Content& content() const noexcept { return content_; }
    const void* layouter() const noexcept { return layouter_.func; }

    // Same kind and equal contents; the function is not compared.
    friend bool operator==(const BlockBody& a, const BlockBody& b);
    void hash(morla_utils::Hasher& h) const;

private:
    BlockBody(Kind k, LayoutCallback cb)
        : kind_(k), content_(std::move(cb.captured)), layouter_(cb.layouter) {}
    Kind kind_;
    Content content_;
    Layouter layouter_;
};

using RelSides = Sides<RelSide>;

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<layout::Sizing> {
    static Value into_value(const layout::Sizing& s) { return layout::sizing_to_value(s); }
    static void hash(const layout::Sizing& s, morla_utils::Hasher& h) { s.hash(h); }
};
template <>
struct FieldValue<layout::BaselinePos> {
    static Value into_value(const layout::BaselinePos& b) { return layout::baseline_pos_to_value(b); }
    static void hash(const layout::BaselinePos& b, morla_utils::Hasher& h);
};
template <>
struct FieldValue<layout::BlockBody> {
    // The content of a content body; auto for a layouter.
    static Value into_value(const layout::BlockBody& b);
    static void hash(const layout::BlockBody& b, morla_utils::Hasher& h) { b.hash(h); }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::layout::container {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::smart::Smart;
using OptionalPaint = std::optional<visualize::Paint>;

inline constexpr auto kFoldStroke = [](StrokeSides inner, const StrokeSides& outer) {
    return fold_stroke_sides(std::move(inner), outer);
};
inline constexpr auto kFoldRelSides = [](RelSides inner, const RelSides& outer) {
    return grid::fold_inset_sides(std::move(inner), outer);
};
inline constexpr auto kFoldCorners = [](RelCorners inner, const RelCorners& outer) {
    return rel_corners_fold(std::move(inner), outer);
};

inline constexpr auto kDefaultBaseline = [] {
    return BaselinePos{std::optional<std::optional<VAlignment>>(std::optional<VAlignment>()), Rel()};
};

struct BoxElem {
    std::optional<Sizing> width;
    std::optional<Smart<Rel>> height;
    std::optional<BaselinePos> baseline;
    // Boxed: these take most of a container's room and are seldom set, and
    // containers are made for every heading, entry and figure of a document.
    std::optional<foundations::Shared<OptionalPaint>> fill;
    std::optional<foundations::Shared<StrokeSides>> stroke;
    std::optional<foundations::Shared<RelCorners>> radius;
    std::optional<foundations::Shared<RelSides>> inset;
    std::optional<foundations::Shared<RelSides>> outset;
    std::optional<bool> clip;
    std::optional<std::optional<Content>> body;

    static constexpr el::ElementInfo kInfo{.name = "box",
                                           .title = "Box",
                                           .docs = "An inline-level container that sizes content.",
                                           .source_path = "layout/container",
                                           .type_name = "BoxElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&BoxElem::width, args::SizingCast, [] { return Sizing::auto_(); }>{
            "width", "The width of the box; a fraction shares the remaining space of the line."},
        el::Settable<&BoxElem::height, args::SmartRelCast, [] { return Smart<Rel>::auto_(); }>{
            "height", "The height of the box."},
        el::Settable<&BoxElem::baseline, args::BaselinePosCast, kDefaultBaseline>{
            "baseline",
            "Where the box's baseline lies: at a vertical position of the box and/or shifted up."},
        el::Settable<&BoxElem::fill, args::OptionalPaintCast, [] { return OptionalPaint(); }>{
            "fill", "The box's background color."},
        el::Settable<&BoxElem::stroke, args::StrokeSidesCast, [] { return StrokeSides{}; },
                     foundations::kSharedFold<&fold_stroke_sides>>{"stroke", "The box's border color."},
        el::Settable<&BoxElem::radius, args::RadiusCast, [] { return RelCorners{}; },
                     foundations::kSharedFold<&rel_corners_fold>>{"radius",
                                                                  "How much to round the box's corners."},
        el::Settable<&BoxElem::inset, args::RelSidesCast, [] { return RelSides{}; },
                     foundations::kSharedFold<&grid::fold_inset_sides>>{"inset",
                                                                        "How much to pad the box's content."},
        el::Settable<&BoxElem::outset, args::RelSidesCast, [] { return RelSides{}; },
                     foundations::kSharedFold<&grid::fold_inset_sides>>{
            "outset", "How much to expand the box's size without affecting the layout."},
        el::Settable<&BoxElem::clip, args::BoolCast, [] { return false; }>{
            "clip", "Whether to clip the content inside the box."},
        el::Settable<&BoxElem::body, args::OptionalContentCast, [] { return std::optional<Content>(); }>{
            "body", "The contents of the box.", true},
    };
};

// The default of a block's boxed spacings, one box.
const foundations::Shared<Smart<Spacing>>& auto_block_spacing();

struct BlockElem {
    std::optional<Smart<Rel>> width;
    std::optional<Sizing> height;
    std::optional<bool> breakable;
    // Boxed: these take most of a container's room and are seldom set, and
    // containers are made for every heading, entry and figure of a document.
    std::optional<foundations::Shared<OptionalPaint>> fill;
    std::optional<foundations::Shared<StrokeSides>> stroke;
    std::optional<foundations::Shared<RelCorners>> radius;
    std::optional<foundations::Shared<RelSides>> inset;
    std::optional<foundations::Shared<RelSides>> outset;
    // Boxed too: the spacings most blocks take come of show-set styles that
    // every heading of a level shares, and each heading and outline entry
    // holds a block until the pass ends.
    std::optional<foundations::Shared<Smart<Spacing>>> above;
    std::optional<foundations::Shared<Smart<Spacing>>> below;
    std::optional<bool> clip;
    std::optional<bool> sticky;
    std::optional<std::optional<BlockBody>> body;

    static constexpr el::ElementInfo kInfo{.name = "block",
                                           .title = "Block",
                                           .docs = "A block-level container.",
                                           .source_path = "layout/container",
                                           .type_name = "BlockElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&BlockElem::width, args::SmartRelCast, [] { return Smart<Rel>::auto_(); }>{
            "width", "The block's width."},
        el::Settable<&BlockElem::height, args::SizingCast, [] { return Sizing::auto_(); }>{
            "height", "The block's height; a fraction shares the remaining space of the region."},
        el::Settable<&BlockElem::breakable, args::BoolCast, [] { return true; }>{
            "breakable", "Whether the block can be broken and continue in the next region."},
        el::Settable<&BlockElem::fill, args::OptionalPaintCast, [] { return OptionalPaint(); }>{
            "fill", "The block's background color."},
        el::Settable<&BlockElem::stroke, args::StrokeSidesCast, [] { return StrokeSides{}; },
                     foundations::kSharedFold<&fold_stroke_sides>>{"stroke", "The block's border color."},
        el::Settable<&BlockElem::radius, args::RadiusCast, [] { return RelCorners{}; },
                     foundations::kSharedFold<&rel_corners_fold>>{"radius",
                                                                  "How much to round the block's corners."},
        el::Settable<&BlockElem::inset, args::RelSidesCast, [] { return RelSides{}; },
                     foundations::kSharedFold<&grid::fold_inset_sides>>{
            "inset", "How much to pad the block's content."},
        el::Settable<&BlockElem::outset, args::RelSidesCast, [] { return RelSides{}; },
                     foundations::kSharedFold<&grid::fold_inset_sides>>{
            "outset", "How much to expand the block's size without affecting the layout."},
        el::External<args::SmartSpacingCast>{
            "spacing", "The spacing around the block (1.2em by default); sets `above` and `below`."},
        el::Settable<&BlockElem::above, args::SmartSpacingCast, [] { return auto_block_spacing(); }>{
            "above", "The spacing between this block and its predecessor; auto is the paragraph spacing."},
        el::Settable<&BlockElem::below, args::SmartSpacingCast, [] { return auto_block_spacing(); }>{
            "below", "The spacing between this block and its successor; auto is the paragraph spacing."},
        el::Settable<&BlockElem::clip, args::BoolCast, [] { return false; }>{
            "clip", "Whether to clip the content inside the block."},
        el::Settable<&BlockElem::sticky, args::BoolCast, [] { return false; }>{
            "sticky", "Whether the block must stick to the block that follows it."},
        el::Settable<&BlockElem::body, args::BlockBodyCast, [] { return std::optional<BlockBody>(); }>{
            "body", "The contents of the block.", true},
    };

    static diag::SourceResult<Content> construct(engine::Engine& engine, args::Args& a);
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine, args::Args& a);
};

// An internal inline-level container whose layouter yields inline items.
struct InlineElem {
    LayoutCallback body;

    static constexpr el::ElementInfo kInfo{
        .name = "inline",
        .title = "Inline",
        .docs = "An inline-level container that lays out its content with a native layouter.",
        .source_path = "layout/container",
        .type_name = "InlineElem"};
    static constexpr auto kFields = std::tuple{};

    static diag::SourceResult<Content> construct(engine::Engine& engine, args::Args& a);
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine, args::Args& a);
    static bool equals(const Content& a, const Content& b);
    static void debug(const Content& c, std::string& out, bool alternate);
    void hash_internal(morla_utils::Hasher& h) const;
};

// A block of every field unset around a layouter of `elem`.
Content block_single(Content elem, Layouter layouter);
Content block_multi(Content elem, Layouter layouter);
// An inline container around a layouter of `elem`.
Content inline_of(Content elem, Layouter layouter);

// The inset in a box shared with an equal one this thread made among its
// last few: headings of one level, and an outline's entries, hang alike,
// and a box of their own in every block is held by every pass's realised
// document. Equal by their bits: -0pt stays apart from 0pt, as a fresh
// inset keeps it.
foundations::Shared<RelSides> shared_inset(const RelSides& sides);

}  // namespace morla_library::layout::container

MORLA_DECLARE_ELEMENT(morla_library::layout::container::BoxElem)
MORLA_DECLARE_ELEMENT(morla_library::layout::container::BlockElem)
MORLA_DECLARE_ELEMENT(morla_library::layout::container::InlineElem)
