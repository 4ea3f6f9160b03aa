/*
 * Turns library elements into the content that paged layout works on, and enters the rules for
 * this in a map keyed by element type. A rule reads its element's fields, resolved through the
 * style chain where needed, and returns the body restyled, wrapped in a block, or rebuilt as a
 * sequence. The heading rule is the one here that uses the engine: it may lay out the number to
 * learn its width, and it passes on errors from that step. State kept between calls is limited to
 * a small per-thread store of spacings and one shared line break. The registration at the end
 * binds these local rules, those of the rules namespace and the library's own show functions to
 * the paged target.
 */
#include "morla_layout/rules.hpp"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "morla_layout/flow/fragment.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/columns.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/hide.hpp"
#include "morla_library/layout/layout_elem.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/repeat.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/layout/stack.hpp"
#include "morla_library/layout/transform.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/divider.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/quote.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/model/title.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/highlight.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/text/smallcaps.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/curve_elem.hpp"
#include "morla_library/visualize/image_elem.hpp"
#include "morla_library/visualize/line.hpp"
#include "morla_library/visualize/rect.hpp"
#include "rules/bibliography.hpp"
#include "rules/blocks.hpp"
#include "rules/containers.hpp"
#include "rules/grid.hpp"
#include "rules/lists.hpp"
#include "rules/model.hpp"
#include "rules/references.hpp"
#include "rules/visual.hpp"

namespace morla_layout {

namespace {

namespace lib = morla_library;
namespace nr = lib::native_rules;
namespace el = lib::foundations::element;
namespace fc = lib::foundations::content;
using fc::Content;
using lib::diag::SourceResult;
using lib::engine::Engine;
using lib::foundations::styles::content_styled;
using lib::foundations::styles::StyleChain;

// Strong text is the body under one more style, a weight change taken from the element or, where
// it sets none, from the styles. The body itself is not rebuilt.
SourceResult<Content> strong_rule(const Content& elem, Engine&, const StyleChain& styles) {
    using lib::model::strong::StrongElem;
    const auto& e = elem.as<StrongElem>();
    const std::int64_t delta = el::get_resolved<&StrongElem::delta>(e, styles);
    return content_styled(e.body, lib::text::text_delta_property(lib::text::WeightDelta{delta}));
}

// The body gets an italic toggle as a style, with nothing to resolve, so engine and styles go
// unused.
SourceResult<Content> emph_rule(const Content& elem, Engine&, const StyleChain&) {
    return content_styled(elem.as<lib::model::emph::EmphElem>().body,
                          lib::text::text_emph_property(lib::text::ItalicToggle{true}));
}

// Builds a horizontal spacing element from a plain length, with no share relative to the region.
// An empty `weak` leaves the field unset, which is not the same as setting it to false.
lib::layout::spacing::HElem h_space(lib::layout::Length amount, std::optional<bool> weak) {
    lib::layout::spacing::HElem h;
    h.amount = lib::layout::Spacing::rel(lib::layout::Rel::from_length(amount));
    h.weak = weak;
    return h;
}

// Whether the alignment in force puts the heading at the left edge, in
// text of direction `dir`.
bool left_aligned(const StyleChain& styles, lib::layout::Dir dir) {
    using lib::layout::HAlignment;
    // Start and Top are the base of the fold, so an alignment that names only a vertical side
    // still yields a horizontal one.
    const lib::layout::Alignment align = lib::layout::style_chain_fold_alignment(
        styles, fc::element_of<lib::layout::align::AlignElem>(), 0,
        lib::layout::Alignment::both(HAlignment::Start, lib::layout::VAlignment::Top));
    const HAlignment h = align.x().value_or(HAlignment::Start);
    // Start and End depend on the direction, Left does not. In right-to-left text the left edge is
    // End, so Start gives false there and true in left-to-right text; Center and Right give false
    // in both.
    if (dir == lib::layout::Dir::Rtl) return h == HAlignment::Left || h == HAlignment::End;
    return h == HAlignment::Start || h == HAlignment::Left;
}

// The spacing of a heading, shared: every heading has the same gap after
// its number, and those of one level hang by the same amount, so the
// thread keeps the last few made rather than a copy in every heading.
const Content& shared_h_space(lib::layout::Length amount, std::optional<bool> weak) {
    // One stored spacing: the two inputs that serve as its key, and the content made from them.
    struct Made {
        lib::layout::Length amount;
        std::optional<bool> weak;
        Content h;
    };
    // Compared by their bits: -0pt and 0pt are kept apart.
    static_assert(sizeof(lib::layout::Length) == 2 * sizeof(double));
    // Each thread has its own four slots, so no lock is needed. `next` is the slot to be
    // overwritten by the next miss.
    thread_local std::array<std::optional<Made>, 4> made;
    thread_local std::size_t next = 0;
    for (const std::optional<Made>& m : made) {
        // The reference returned points into a slot, and a later miss on the same thread may
        // overwrite it. Callers must copy the content or use it up at once, as heading_rule does,
        // and not hold it across further calls.
        if (m && std::memcmp(&m->amount, &amount, sizeof amount) == 0 && m->weak == weak) return m->h;
    }
    made[next] = Made{amount, weak, fc::content_new(h_space(amount, weak))};
    const Content& out = made[next]->h;
    // The slots are replaced in turn, whatever their use: after slot 3 comes (3 + 1) % 4 = 0. A
    // fifth distinct spacing therefore drops the first one made.
    next = (next + 1) % made.size();
    return out;
}

// Appends `c` to `items`, or its children when it is a sequence.
void push_flat(morla_utils::CowVec<Content>& items, const Content& c) {
    // Only one level is opened: a sequence found among the children is appended as a single item.
    if (const auto* seq = c.to_packed<fc::SequenceElem>()) {
        for (const Content& child : seq->children) items.push_back(child);
    } else {
        items.push_back(c);
    }
}

// The number before the body, and a hanging indent (automatic: the
// number's width) so that wrapped lines start under the body's text.
SourceResult<Content> heading_rule(const Content& elem, Engine& engine, const StyleChain& styles) {
    using lib::layout::Abs;
    using lib::model::heading::HeadingElem;
    // The automatic indent starts at zero and is only filled in once the number has been measured.
    // A heading with no number, or one not at the left edge, thus keeps zero and ends up in a
    // plain block. An explicit indent is resolved here against the font size and applies with or
    // without a number.
    const auto& e = elem.as<HeadingElem>();
    Content realized = e.body;
    const Abs size = lib::text::effective_font_size(styles);
    const auto hanging = el::get_resolved<&HeadingElem::hanging_indent>(e, styles);
    const bool automatic = hanging.is_auto();
    Abs indent = automatic ? Abs::zero() : lib::text::deco::length_resolve_at(hanging.get(), size);
    // An error while the number is made ends the rule here. An empty result means that the heading
    // shows no number.
    MORLA_TRY_ASSIGN(std::optional<Content> shown_number,
                     lib::model::heading::heading_number_display(elem, engine, styles));
    // The text direction, read once and only where the number is measured
    // or the body is inset.
    const lib::layout::Dir dir = (shown_number && automatic) || !indent.is_zero()
                                     ? lib::layout::text_dir_from_styles(styles)
                                     : lib::layout::Dir::Ltr;
    if (shown_number) {
        Content& number = *shown_number;
        const auto location = elem.location();
        // The gap scales with the heading's own text: at a font size of 10pt it is 3pt.
        const lib::layout::Length gap = lib::layout::Length::from_em(lib::layout::Em(0.3));
        // An explicit indent needs no measuring. Away from the left edge the automatic indent is
        // left at zero, so wrapped lines of a centred heading follow the alignment alone.
        const bool measured = automatic && left_aligned(styles, dir);
        // This asks for the width without a layout of the number. An empty answer sends the code
        // to the full measurement below.
        std::optional<Abs> plain =
            measured ? rules::plain_prefix_width(number, engine, styles, dir) : std::nullopt;
        if (plain) {
            // The indent covers the number and the gap, so wrapped lines line up with the body: a
            // number 12pt wide in 10pt text gives 12 + 3 = 15pt.
            indent = *plain + lib::text::deco::length_resolve_at(gap, size);
        } else if (measured) {
            // Measured only: the number's own elements get no locations here.
            const lib::introspection::locator::LocatorLink link(
                lib::introspection::locator::MeasureAnchor{elem.span(), *location});
            // The link ties this trial layout to the heading's location. The locator keeps a
            // pointer to `link`, so `link` has to outlive the layout call.
            const lib::introspection::locator::Locator locator(morla_utils::Hash128{}, &link);
            MORLA_TRY_ASSIGN(lib::layout::frame::Frame frame,
                             flow::layout_single_frame(engine, number, locator, styles,
                                                       flow::SingleRegion{{Abs::inf(), Abs::inf()}}));
            // The region was unbounded, so the number had no width limit to wrap at and the
            // frame's width is its natural one. The frame is then dropped; only the width is kept.
            indent = frame.width() + lib::text::deco::length_resolve_at(gap, size);
        }
        // One flat sequence, made at its size: the hanging spacing (when
        // there is one), the number, the gap and the body. A number that is
        // a sequence lends its children and the sequence itself.
        const bool hangs = !indent.is_zero();
        // Both pointers look into `number` and `realized`, so the items must be gathered before
        // either is moved from or assigned to.
        const auto* number_seq = number.to_packed<fc::SequenceElem>();
        const auto* body_seq = realized.to_packed<fc::SequenceElem>();
        morla_utils::CowVec<Content> items;
        // With a hanging indent, a number of two children and a body that is no sequence, this
        // reserves 1 + 2 + 1 + 1 = 5 items.
        items.reserve((hangs ? 1 : 0) + (number_seq ? number_seq->children.size() : 1) + 1 +
                      (body_seq ? body_seq->children.size() : 1));
        // The negative space pulls the first line back by the indent, cancelling the block's inset
        // set further down. The number thus starts at the edge while later lines stay inset.
        if (hangs) items.push_back(shared_h_space(lib::layout::Length::from_abs(-indent), std::nullopt));
        push_flat(items, number);
        // The gap is weak, unlike the hanging spacing, whose weakness is left unset.
        items.push_back(shared_h_space(gap, true));
        push_flat(items, realized);
        if (number_seq) {
            // The items already hold copies of the number's children, so replacing the child list
            // loses none of them.
            number.as_mut<fc::SequenceElem>().children = std::move(items);
            realized = std::move(number);
        } else {
            realized = fc::sequence_new(std::move(items));
        }
        // Without an indent there is nothing to inset. This is the way out for a numbered heading
        // that is, say, centred with an automatic indent.
        if (!hangs) return rules::content_block(std::move(realized));
    }
    // Here the indent is zero only for a heading with no number. Past this line it is nonzero,
    // which also means that `dir` was really read from the styles and is not the fallback.
    if (indent.is_zero()) return rules::content_block(std::move(realized));
    lib::layout::container::BlockElem block;
    // A numbered heading already begins with the negative space from above. Without a number it is
    // put in front here, and adding it in both cases would shift the first line twice.
    block.body = std::optional<lib::layout::BlockBody>(
        shown_number
            ? std::move(realized)
            : fc::content_concat(shared_h_space(lib::layout::Length::from_abs(-indent), std::nullopt),
                                 std::move(realized)));
    lib::layout::RelSides inset{};
    const lib::layout::RelSide side = lib::layout::Rel::from_length(lib::layout::Length::from_abs(indent));
    // The inset goes on the side where lines begin, the right one in right-to-left text, because
    // the negative space acts from the start of the line.
    if (dir == lib::layout::Dir::Rtl)
        inset.right = side;
    else
        inset.left = side;
    block.inset = lib::layout::container::shared_inset(inset);
    return fc::content_new(std::move(block));
}

// The raw lines with one shared line break between each two; a block is
// aligned horizontally only, so an outer vertical alignment still applies.
SourceResult<Content> raw_rule(const Content& elem, Engine&, const StyleChain& styles) {
    using lib::text::RawElem;
    // Made on first use and never freed. Initialization of a function-local static is thread-safe,
    // so threads may run this rule at once.
    static const Content* const kBreak = new Content(fc::content_new(lib::text::LinebreakElem{}));
    const auto& e = elem.as<RawElem>();
    Content inline_content = Content::empty();
    // A single line is used as it is, with no sequence around it. With no lines at all the content
    // stays empty.
    if (e.lines && e.lines->size() == 1) {
        inline_content = (*e.lines)[0];
    } else if (e.lines && e.lines->size() > 1) {
        morla_utils::CowVec<Content> children;
        // Breaks stand between lines and not after the last: three lines give 2 * 3 - 1 = 5
        // children.
        children.reserve(2 * e.lines->size() - 1);
        for (std::size_t i = 0; i < e.lines->size(); ++i) {
            if (i > 0) children.push_back(*kBreak);
            children.push_back((*e.lines)[i]);
        }
        inline_content = fc::content_sequence(std::move(children));
    }
    // Inline raw text ends here. The alignment is looked up for blocks only, since inline text
    // follows the paragraph around it.
    if (!el::get_resolved<&RawElem::block>(e, styles)) return inline_content;
    const lib::layout::HAlignment align = el::get_resolved<&RawElem::align>(e, styles);
    Content styled = content_styled(
        std::move(inline_content),
        el::property<lib::layout::align::AlignElem, 0>(lib::layout::Alignment::horizontal(align)));
    // The block is newly made, so it is given the span of the raw element to point back to the
    // source.
    return rules::content_block(std::move(styled)).spanned(elem.span());
}

// The alignment is resolved against the styles around the element, then set as a style on the
// body. It is the same property that left_aligned reads and that raw_rule sets.
SourceResult<Content> align_rule(const Content& elem, Engine&, const StyleChain& styles) {
    using lib::layout::align::AlignElem;
    const auto& e = elem.as<AlignElem>();
    return content_styled(e.body,
                          el::property<AlignElem, 0>(el::get_resolved<&AlignElem::alignment>(e, styles)));
}

// The body is kept and marked with a style, not dropped, so it is still there for the steps that
// follow.
SourceResult<Content> hide_rule(const Content& elem, Engine&, const StyleChain&) {
    return content_styled(elem.as<lib::layout::hide::HideElem>().body, lib::layout::hide::hidden_property());
}

// Raw lines, artifacts and marker tags show their bodies unchanged, through
// one rule.
SourceResult<Content> body_rule(const Content& elem, Engine&, const StyleChain&) {
    // Two types are tested for and anything else is taken to be a PdfMarkerTag. Registering this
    // rule for a further type needs a branch of its own before the last line.
    if (const auto* line = elem.to_packed<lib::text::RawLine>()) return line->body;
    if (const auto* artifact = elem.to_packed<lib::pdf::ArtifactElem>()) return artifact->body;
    return elem.as<lib::pdf::PdfMarkerTag>().body;
}

// Rules that read the introspector or lay content out are applied ahead,
// where they cost more than handing their outcome to the walk. A heading's
// rule (its number and body, about a microsecond) costs less: applied
// ahead through a long outline it took more processor time than it saved
// the walk.
constexpr bool kAhead = true;

// The element type is the map's key and is given as the template argument; nothing here checks
// that `rule` expects that type. The target is fixed to paged output, and `ahead` stays off unless
// asked for.
template <class E>
void add(nr::NativeRuleMap& map, nr::NativeRuleFn rule, bool ahead = false) {
    nr::native_rule_add(map, fc::element_of<E>(), lib::foundations::target::Target::Paged, rule, ahead);
}

}  // namespace

// Fills the caller's map with one rule per element type. A rule casts its element to the type it
// is listed under, so the type and the function on a line must be changed together.
void register_paged_rules(nr::NativeRuleMap& map) {
    // The order of the full paged table; rules whose layout routines are
    // still missing are left out.
    add<lib::model::strong::StrongElem>(map, &strong_rule);
    add<lib::model::emph::EmphElem>(map, &emph_rule);
    add<lib::model::list::ListElem>(map, &rules::list_rule);
    add<lib::model::enum_::EnumElem>(map, &rules::enum_rule);
    add<lib::model::terms::TermsElem>(map, &rules::terms_rule);
    add<lib::model::link::LinkMarker>(map, &rules::link_marker_rule);
    add<lib::model::link::LinkElem>(map, &rules::link_rule);
    add<lib::model::link::DirectLinkElem>(map, &rules::direct_link_rule);
    add<lib::model::divider::DividerElem>(map, &rules::divider_rule);
    add<lib::model::title::TitleElem>(map, &rules::title_rule);
    add<lib::model::heading::HeadingElem>(map, &heading_rule);
    add<lib::model::figure::FigureElem>(map, &rules::figure_rule, kAhead);
    add<lib::model::figure::FigureCaption>(map, &rules::figure_caption_rule);
    add<lib::model::quote::QuoteElem>(map, &rules::quote_rule);
    add<lib::model::footnote::FootnoteElem>(map, &rules::footnote_rule);
    add<lib::model::footnote::FootnoteEntry>(map, &rules::footnote_entry_rule);
    add<lib::model::outline::OutlineElem>(map, &rules::outline_rule);
    add<lib::model::outline::OutlineEntry>(map, &rules::outline_entry_rule, kAhead);
    add<lib::model::reference::RefElem>(map, &rules::reference_show_rule, kAhead);
    add<lib::model::cite::CiteGroup>(map, &rules::cite_group_rule, kAhead);
    add<lib::model::bibliography::BibliographyElem>(map, &rules::bibliography_rule, kAhead);
    add<lib::model::bibliography::CslLightElem>(map, &rules::csl_light_rule);
    add<lib::model::bibliography::CslIndentElem>(map, &rules::csl_indent_rule);
    add<lib::model::table::TableElem>(map, &rules::table_rule);
    add<lib::model::table::TableCell>(map, &rules::table_cell_rule);
    // From here to small capitals the rules are the text library's own show functions, registered
    // directly with no wrapper in the layout code.
    add<lib::text::SubElem>(map, &lib::text::sub_show);
    add<lib::text::SuperElem>(map, &lib::text::super_show);
    add<lib::text::deco::UnderlineElem>(map, &lib::text::deco::underline_show);
    add<lib::text::deco::OverlineElem>(map, &lib::text::deco::overline_show);
    add<lib::text::deco::StrikeElem>(map, &lib::text::deco::strike_show);
    add<lib::text::HighlightElem>(map, &lib::text::highlight_show);
    add<lib::text::SmallcapsElem>(map, &lib::text::smallcaps_show);
    add<lib::text::RawElem>(map, &raw_rule, kAhead);
    // One of the three registrations of body_rule; the other two stand at the end of the table.
    // They match the three types that its code tells apart.
    add<lib::text::RawLine>(map, &body_rule);
    add<lib::layout::align::AlignElem>(map, &align_rule);
    add<lib::layout::pad::PadElem>(map, &rules::pad_rule);
    add<lib::layout::ColumnsElem>(map, &rules::columns_rule);
    add<lib::layout::stack::StackElem>(map, &rules::stack_rule);
    add<lib::layout::grid::GridElem>(map, &rules::grid_rule);
    add<lib::layout::grid::GridCell>(map, &rules::grid_cell_rule);
    add<lib::layout::transform::MoveElem>(map, &rules::move_rule);
    add<lib::layout::transform::ScaleElem>(map, &rules::scale_rule);
    add<lib::layout::transform::RotateElem>(map, &rules::rotate_rule);
    add<lib::layout::transform::SkewElem>(map, &rules::skew_rule);
    add<lib::layout::repeat::RepeatElem>(map, &rules::repeat_rule);
    add<lib::layout::hide::HideElem>(map, &hide_rule);
    add<lib::layout::layout_elem::LayoutElem>(map, &rules::layout_rule);
    add<lib::visualize::image::ImageElem>(map, &rules::image_rule);
    add<lib::visualize::LineElem>(map, &rules::line_rule);
    add<lib::visualize::shapes::RectElem>(map, &rules::rect_rule);
    add<lib::visualize::shapes::SquareElem>(map, &rules::square_rule);
    add<lib::visualize::shapes::EllipseElem>(map, &rules::ellipse_rule);
    add<lib::visualize::shapes::CircleElem>(map, &rules::circle_rule);
    add<lib::visualize::curves::PolygonElem>(map, &rules::polygon_rule);
    add<lib::visualize::curves::CurveElem>(map, &rules::curve_rule);
    add<lib::math::equation::EquationElem>(map, &rules::equation_rule);
    add<lib::pdf::AttachElem>(map, &nr::empty_rule);
    add<lib::pdf::ArtifactElem>(map, &body_rule);
    add<lib::pdf::PdfMarkerTag>(map, &body_rule);
}

}  // namespace morla_layout
