// The paged rules of citations and bibliographies.
#include "rules/bibliography.hpp"

#include <utility>

#include "morla_layout/grid/layout.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/grid/resolve.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/sizing.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/bibliography/csl_elems.hpp"
#include "morla_library/model/cite.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_library/text/text.hpp"
#include "rules/blocks.hpp"

namespace morla_layout::rules {

namespace {

namespace lib = morla_library;
namespace fc = lib::foundations::content;
namespace el = lib::foundations::element;
using lib::layout::Em;
using lib::layout::Length;
using lib::layout::Rel;
using lib::model::bibliography::ReferenceList;
using lib::pdf::PdfMarkerKind;

// The indent of a reference's later lines, and the gap after a label.
constexpr double kHangingIndentEm = 1.5;
constexpr double kLabelGutterEm = 0.65;

// The content is made unique before the location is written, because the value passed in may share
// its storage with the reference list, whose items must keep what they had.
Content located(Content c, lib::introspection::location::Location loc) {
    c.make_unique();
    c.set_location(loc);
    return c;
}

// A marker tag that carries its content's span (and a bibliography's flag).
Content tagged(Content body, PdfMarkerKind kind, bool flag = false) {
    // The span is read first, since the next line moves the body away.
    const auto span = body.span();
    Content tag = marker_tag(std::move(body), kind);
    // The flag is written only when asked for, so passing false leaves the marker's own default in
    // place.
    if (flag) tag.as_mut<lib::pdf::PdfMarkerTag>().flag = true;
    return std::move(tag).spanned(span);
}

// Only the body is set. Inset and alignment stay open and are resolved through the styles when the
// cell is shown.
Content cell(Content body, morla_syntax::Span span) {
    lib::layout::grid::GridCell c;
    c.body = std::move(body);
    return fc::content_new(std::move(c)).spanned(span);
}

// Wraps one length as a track list with a single entry, the form in which the grid takes its
// gutters.
lib::layout::TrackSizings one_track(Length length) {
    lib::layout::TrackSizings t;
    t.push_back(lib::layout::Sizing::rel(Rel::from_length(length)));
    return t;
}

}  // namespace

SourceResult<Content> cite_group_rule(const Content& elem, Engine& engine, const StyleChain&) {
    return lib::model::bibliography::cite_group_rendered_citation(elem, engine);
}

// Collects the title, if there is one, and then the references into one sequence. A failure in
// fetching the works, finding the list or building the references returns at once, and the title
// gathered so far is dropped.
SourceResult<Content> bibliography_rule(const Content& elem, Engine& engine, const StyleChain& styles) {
    namespace bib = lib::model::bibliography;
    // The location is what picks this bibliography's own list out of all the works below, so the
    // rule cannot go on without one.
    const auto location = elem.location();
    if (!location) morla_utils::panic("a shown bibliography has no location");
    const morla_syntax::Span span = elem.span();
    morla_utils::CowVec<Content> parts;
    if (auto title = bib::bibliography_title_heading(elem, styles)) parts.push_back(std::move(*title));
    MORLA_TRY_ASSIGN(morla_utils::Arc<bib::Works> works, bib::bibliography_works_cached(engine, span));
    MORLA_TRY_ASSIGN(ReferenceList list, bib::locate_bibliography(*works, *location, span));
    MORLA_TRY_ASSIGN(Content references, bibliography_references_content(list, span, engine, styles));
    parts.push_back(std::move(references));
    return fc::content_sequence(std::move(parts));
}

SourceResult<Content> csl_light_rule(const Content& elem, Engine&, const StyleChain&) {
    // The weight is a change relative to the surrounding text, not a fixed value: text at weight
    // 400 comes out at 300.
    return lib::foundations::styles::content_styled(
        elem.as<lib::model::bibliography::CslLightElem>().body,
        lib::text::text_delta_property(lib::text::WeightDelta{-100}));
}

SourceResult<Content> csl_indent_rule(const Content& elem, Engine&, const StyleChain&) {
    lib::layout::pad::PadElem pad;
    pad.body = elem.as<lib::model::bibliography::CslIndentElem>().body;
    return fc::content_new(std::move(pad)).spanned(elem.span());
}

SourceResult<Content> bibliography_references_content(const ReferenceList& list, morla_syntax::Span span,
                                                      Engine& engine, const StyleChain& styles) {
    // A single label is enough to choose the grid. With three references of which only the second
    // has a prefix, all three become rows, and the first and third get an empty label cell.
    bool labelled = false;
    for (const auto& item : list.items) labelled = labelled || item.prefix.has_value();
    if (!labelled) {
        morla_utils::CowVec<Content> blocks;
        blocks.reserve(list.items.size());
        for (const auto& item : list.items) {
            // Without labels the location sits on the entry itself, inside its marker. In the grid
            // below it goes on the label instead.
            Content entry = tagged(located(item.body, item.location), PdfMarkerKind::BibEntry);
            if (list.hanging_indent) {
                const Length indent = Length::from_em(Em(kHangingIndentEm));
                lib::layout::spacing::HElem back;
                // The inset moves all lines of the block in by 1.5em, and this negative spacing
                // pulls the first line back by the same amount. The first line thus starts at 0
                // and the later ones at 1.5em, so both must use the same constant.
                back.amount =
                    lib::layout::Spacing::rel(Rel::from_length(Length::from_em(Em(-kHangingIndentEm))));
                lib::layout::container::BlockElem block;
                block.body = std::optional<lib::layout::BlockBody>(
                    fc::content_concat(fc::content_new(std::move(back)), std::move(entry)));
                lib::layout::RelSides inset{};
                const lib::layout::RelSide side = Rel::from_length(indent);
                // Only a start on the right moves the inset there. Left, and also the vertical
                // directions, use the left side.
                if (start_side(styles) == lib::layout::Side::Right) {
                    inset.right = side;
                } else {
                    inset.left = side;
                }
                block.inset = inset;
                blocks.push_back(fc::content_new(std::move(block)).spanned(span));
            } else {
                blocks.push_back(content_block(std::move(entry)).spanned(span));
            }
        }
        // The flag tells the two forms apart: false here for plain blocks, true for the labelled
        // grid at the end. An empty list has no labels, so it also ends here, with an empty
        // sequence.
        return tagged(fc::content_sequence(std::move(blocks)), PdfMarkerKind::Bibliography, false);
    }
    // The paragraph element is a blank one with no field set, so the spacing comes from the styles
    // in force.
    const Length row_gutter =
        el::get_resolved<&lib::model::par::ParElem::spacing>(lib::model::par::ParElem{}, styles);
    lib::layout::grid::GridElem grid;
    // Each reference adds exactly two cells, label and then body, which is what makes the two
    // automatic columns line up. An item without a prefix must still add its empty label, or the
    // cells after it would shift by one column.
    for (const auto& item : list.items) {
        Content label = item.prefix ? located(*item.prefix, item.location) : Content::empty();
        grid.children.push_back(cell(tagged(std::move(label), PdfMarkerKind::ListItemLabel), span));
        grid.children.push_back(cell(tagged(item.body, PdfMarkerKind::BibEntry), span));
    }
    grid.columns = lib::layout::TrackSizings::autos(2);
    grid.column_gutter = one_track(Length::from_em(Em(kLabelGutterEm)));
    grid.row_gutter = one_track(row_gutter);
    Content resolved = fc::content_new(std::move(grid)).spanned(span);
    // The grid is prepared while it is still a value of its own, as the next statement moves it
    // into the block. An error here ends the rule.
    MORLA_TRY(lib::layout::grid::prepare_grid(resolved, engine, styles));
    return tagged(layouter_block<&grid::layout_grid>(std::move(resolved)).spanned(span),
                  PdfMarkerKind::Bibliography, true);
}

}  // namespace morla_layout::rules
