// List and enumeration layout.
#include "lists/lists.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "flow/flow.hpp"
#include "inline/width_watch.hpp"
#include "layout_hash.hpp"
#include "morla_layout/inline/collect.hpp"
#include "morla_layout/inline/commit.hpp"
#include "morla_layout/inline/paragraph.hpp"
#include "morla_layout/inline/shaping.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_memo/memo.hpp"
#include "rules/blocks.hpp"
#include "stack/stack.hpp"

namespace morla_layout::lists {

namespace lib = morla_library;
namespace el = lib::foundations::element;
namespace fc = lib::foundations::content;
using flow::Abs;
using flow::Frame;
using flow::SingleRegion;
using flow::Size;
using lib::foundations::styles::content_styled;
using lib::foundations::styles::Styles;
using lib::introspection::location::Location;
using lib::introspection::tag::Tag;
using lib::layout::Alignment;
using lib::layout::Length;
using lib::layout::Point;
using lib::layout::align::AlignElem;
using lib::pdf::PdfMarkerKind;
using morla_utils::Hash128;

namespace {

constexpr double kEpsilon = 1e-4;

// An item: its tagged marker, and what its tagged body is made of when it
// is laid out (the item's own body, kept by the list, and its number), so
// that the bodies are not all made up front and held beside the frames;
// then its locators and its marker as measured. The list holds its items
// in a queue that lets each go once it is placed: what it keeps of the last
// items does not stay beside the frames of all the others.
struct ListEntry {
    Content marker;
    const Content* source = nullptr;
    std::uint64_t number = 0;
    Locator marker_locator;
    Locator body_locator;
    std::optional<Frame> measured;
};
using ListEntries = std::deque<ListEntry>;

struct ListItemsSetup {
    std::optional<Abs> body_width;
    morla_syntax::Span span;
    Length item_spacing;
    Abs indent;
    Abs body_indent;
    Abs marker_width;
    bool baseline_aligned = true;
    bool right_to_left = false;
    // Every marker is plain text (see `measure_marker`), its lines aligned
    // so.
    bool plain_markers = false;
    // Every item shows the same marker, a list's: its shaping is kept for
    // the next, and realised it is a paragraph of its own (its alignment,
    // the outermost style, closes the text's group and the paragraph at
    // once), located and tagged inside the marker's tags.
    bool same_markers = false;
    inline_layout::HAlign marker_line_align = inline_layout::HAlign::Left;
    // What a body is made with: a wide list's paragraph break, and the
    // nesting map every body shares (a list's) or, if none, the item's
    // number among the parents (an enumeration's).
    bool tight = true;
    std::optional<Styles> nesting;
};

// The automatic item spacing: the paragraph leading for a tight list, the
// paragraph spacing for a wide one.
Length item_spacing(const lib::foundations::smart::Smart<Length>& spacing, bool tight,
                    const StyleChain& styles) {
    using lib::model::par::ParElem;
    if (spacing.is_custom()) return spacing.get();
    return tight ? el::get_from_styles<ParElem, ParElem::kLeading>(styles)
                 : el::get_from_styles<ParElem, ParElem::kSpacing>(styles);
}

// Whether the frame holds introspection tags and nothing else.
bool only_tags(const Frame& frame) {
    for (const auto& e : frame.entries()) {
        if (!e.item.get_if<lib::introspection::tag::Tag>()) return false;
    }
    return true;
}

std::size_t carrier_index(const Fragment& body) { return body.size() >= 2 && only_tags(body[0]) ? 1 : 0; }

// A marker as measured for the marker column: its width and, for a marker
// that is one run of text at its start (a number), its frame. Other
// measuring layouts are cached as their width only: their frame (one per
// item of a numbered list) would be held for nothing beside the placed
// marker's. What it shapes is cached as usual, so that placing the marker
// shapes nothing again.
struct MeasuredMarker {
    Abs width;
    std::optional<Frame> frame;
};

// Whether the frame holds one text item at x 0 and, beside it, tags at x 0:
// what a one-line paragraph of plain text gives.
bool one_run_at_start(const Frame& frame) {
    std::size_t runs = 0;
    for (const auto& e : frame.entries()) {
        if (!e.pos.x.is_zero()) return false;
        if (e.item.get_if<lib::introspection::tag::Tag>()) continue;
        if (!e.item.get_if<lib::layout::frame::TextItem>()) return false;
        ++runs;
    }
    return runs == 1;
}

// Read by every layout thread, set by tests between compiles.
std::atomic<bool> g_direct_markers{true};

// The text of a marker made of one run of printable ASCII without spaces
// (a number from a pattern) or of other characters that are neither spaces
// nor controls (a bullet): its label's tag around its styled text, or
// around an artifact of that text (a theme's numbers, which tagging skips).
struct PlainMarker {
    const lib::foundations::content::StyledElem* styled = nullptr;
    const Content* artifact = nullptr;  // the styled child, when the text is its body
};

// Whether `c` (a character past ASCII) is a space, a separator or a format
// or control character: such text is left to the general layout.
bool unicode_space_or_format(char32_t c) {
    return c < 0xA1 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF ||
           c == 0xAD || (c >= 0xFFF0 && c <= 0xFFFF);
}

// Whether the text is printable without spaces, read as UTF-8; a malformed
// sequence is not.
bool printable_without_spaces(std::string_view text) {
    // Mostly printable ASCII (a number), each byte a character of its own.
    const auto printable_ascii = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b > ' ' && b <= '~';
    };
    if (std::all_of(text.begin(), text.end(), printable_ascii)) return true;
    if (!morla_utils::utf8::is_valid(text)) return false;
    for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
        const char32_t c = morla_utils::utf8::decode(text, i, len);
        if (c < 0x80 ? c <= ' ' || c > '~' : unicode_space_or_format(c)) return false;
    }
    return true;
}
// Content that no rule has been applied to, neither labelled nor located.
bool untouched(const Content& c) { return !c.label() && !c.location() && !c.is_rule_applied(0); }

// Whether the content is one text, or (`pieces`) a sequence of texts, in
// all printable without spaces and at most 32 bytes long.
bool plain_text(const Content& c, bool pieces) {
    if (!untouched(c)) return false;
    if (const auto* text = c.to_packed<lib::text::TextElem>()) {
        const std::string_view t = text->text.view();
        return !t.empty() && t.size() <= 32 && printable_without_spaces(t);
    }
    const auto* seq = pieces ? c.to_packed<fc::SequenceElem>() : nullptr;
    if (!seq || seq->children.empty()) return false;
    std::size_t size = 0;
    for (const Content& piece : seq->children) {
        if (!plain_text(piece, false)) return false;
        size += piece.as<lib::text::TextElem>().text.view().size();
    }
    return size <= 32;
}

std::optional<PlainMarker> plain_marker(const Content& marker) {
    if (!marker.is<lib::pdf::PdfMarkerTag>() || !untouched(marker)) return std::nullopt;
    const Content& body = marker.as<lib::pdf::PdfMarkerTag>().body;
    if (!body.is<lib::foundations::content::StyledElem>() || body.label() || body.location())
        return std::nullopt;
    const auto& styled = body.as<lib::foundations::content::StyledElem>();
    const Content& child = styled.child;
    // A numbering function's markup ([#n.]) makes a sequence of texts.
    if (child.is<lib::pdf::ArtifactElem>()) {
        if (!untouched(child) || !plain_text(child.as<lib::pdf::ArtifactElem>().body, true))
            return std::nullopt;
        return PlainMarker{&styled, &child};
    }
    if (!plain_text(child, false)) return std::nullopt;
    return PlainMarker{&styled};
}

// Whether every entry of the map is an item's nesting (an enumeration's
// parents, a list's depth), which a run of plain text does not read: such
// a run is laid out on the list's chain, whose digest keeps what the
// paragraphs read of it for every item, not on one made anew for each.
bool only_nesting(const Styles& map) {
    using lib::model::enum_::EnumElem;
    using lib::model::list::ListElem;
    const auto* enum_elem = &fc::element_of<EnumElem>();
    const auto* list_elem = &fc::element_of<ListElem>();
    for (const lib::foundations::styles::StyleEntry& e : map.view()) {
        if (!e.is_property_of(enum_elem, EnumElem::kParentsIndex) &&
            !e.is_property_of(list_elem, ListElem::kDepthIndex))
            return false;
    }
    return !map.empty();
}

// A marker without its body, of no span: one element for each kind and
// flag, made once.
const fc::MaybeContent& bare_marker(PdfMarkerKind kind, bool flag) {
    using lib::pdf::PdfMarkerTag;
    constexpr std::size_t kKinds = static_cast<std::size_t>(PdfMarkerKind::Label) + 1;
    // Never freed: the tags hold them by address, and frames may outlive
    // the statics (the caches keep theirs for the process).
    static const std::vector<fc::MaybeContent>& bare = *[] {
        auto* out = new std::vector<fc::MaybeContent>;
        for (std::size_t i = 0; i < 2 * kKinds; ++i) {
            PdfMarkerTag m;
            m.kind = static_cast<PdfMarkerKind>(i / 2);
            m.flag = i % 2 == 1;
            out->emplace_back(fc::content_new(std::move(m)));
        }
        return out;
    }();
    return bare[2 * static_cast<std::size_t>(kind) + (flag ? 1 : 0)];
}

// The marker's start tag at `loc`: it holds the marker without its body
// (`bare_marker`), which every item's tag shares by its address (the
// list's markers have no span); a marker with a span gets a handle of its
// own that carries it.
Tag bare_marker_start(const Content& tagged, Location loc, lib::introspection::tag::TagMarks marks) {
    const lib::pdf::PdfMarkerTag& m = tagged.as<lib::pdf::PdfMarkerTag>();
    const fc::MaybeContent& kept = bare_marker(m.kind, m.flag);
    if (tagged.span().is_detached()) return Tag::start_at_kept(kept, loc, marks);
    Content spanned = *kept;
    spanned.set_span(tagged.span());
    return Tag::start_at(std::move(spanned), loc, marks);
}

// A list's numbers after the first, each one run of ASCII text on the
// same chain in the same column: the first one's frame (`direct_tagged`),
// laid out as a paragraph, gives what does not depend on the digits (its
// height, its baseline, where its run and tags sit), so that the others are
// only shaped, each run placed as in the first. It serves only once the
// first one's own text, built so, gives that frame exactly; a number that
// comes out otherwise (another font, another height, too wide) is laid out
// as a paragraph.
struct NumberModel {
    bool tried = false;
    std::optional<Frame> frame;
    Abs run_height;
    std::optional<Abs> run_baseline;
    Point run_pos;
    // The digest of the numbers' own link on the list's chain (`digest`,
    // on `below`), made for the first: every number is styled with the
    // same map, held here so that it cannot change in place.
    std::optional<Styles> link_styles;
    Hash128 link_below;
    Hash128 link_digest;
};

// Whether the text is all ASCII: preparation shapes such a run whole, in
// one direction and script.
bool ascii_only(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Whether two frames of a tag, a text item and a tag give export and the
// tags' readers the same: their measures, their places, the same tags, text
// items of the same digest.
bool same_number_frame(const Frame& a, const Frame& b) {
    using lib::layout::frame::TextItem;
    if (!(a.size() == b.size()) || !(a.baseline() == b.baseline()) || a.kind() != b.kind() ||
        a.size_entries() != 3 || b.size_entries() != 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& x = a.entries()[i];
        const auto& y = b.entries()[i];
        if (!(x.pos == y.pos)) return false;
        if (i != 1 && x.item.shared_if<Tag>().get() != y.item.shared_if<Tag>().get()) return false;
    }
    const auto digest = [](const TextItem& t) {
        return morla_utils::hash128_with([&](morla_utils::Hasher& h) { t.hash_into(h); });
    };
    const TextItem* x = a.entries()[1].item.get_if<TextItem>();
    const TextItem* y = b.entries()[1].item.get_if<TextItem>();
    return x && y && digest(*x) == digest(*y);
}

// The text of one TextElem piece shaped as preparation shapes it, between
// the tags, placed as the model's; with `check`, the model's own run (the
// measures then come from it). None where the run is not one text item in
// the model's font, or where its measures or place differ from the
// model's, or where it is not narrower than `narrower_than`.
std::optional<Frame> number_as_model(Engine& engine, NumberModel& model, const Content& piece,
                                     const StyleChain& chain, const morla_utils::Arc<Tag>& start,
                                     const morla_utils::Arc<Tag>& end, std::optional<Abs> narrower_than,
                                     bool check) {
    using lib::layout::frame::FrameItem;
    using lib::layout::frame::TextItem;
    const Frame& m = *model.frame;
    const auto* elem = piece.to_packed<lib::text::TextElem>();
    if (!elem || !ascii_only(elem->text.view())) return std::nullopt;
    const TextItem* mt = m.entries()[1].item.get_if<TextItem>();
    const std::string_view text = elem->text.view();
    const inline_layout::ShapedText shaped =
        inline_layout::shape_text(engine, 0, text, chain, lib::layout::Dir::Ltr, mt->lang(), mt->region());
    if (shaped.len() == 0) return std::nullopt;
    const inline_layout::SpanEntry spans[] = {
        {text.size(), piece.span(), 0, elem->text.is_inline() ? nullptr : &elem->text, 0}};
    std::optional<inline_layout::SoleTextItem> run = inline_layout::sole_text_item(shaped, engine, spans);
    if (!run) return std::nullopt;
    const TextItem* t = run->item.get_if<TextItem>();
    if (!t || !(t->font().ptr_eq(mt->font()) || t->font() == mt->font())) return std::nullopt;
    if (check) {
        model.run_height = run->size.y;
        model.run_baseline = run->baseline;
        model.run_pos = run->pos;
    } else if (!(run->size.y == model.run_height) || !(run->baseline == model.run_baseline) ||
               !(run->pos == model.run_pos)) {
        return std::nullopt;
    }
    if (narrower_than && !(run->size.x < *narrower_than)) return std::nullopt;
    Frame out = Frame::soft(Size{run->size.x, m.height()});
    out.set_baseline(m.baseline());
    out.items_make_mut().reserve(3);
    out.push_item(m.entries()[0].pos, FrameItem(start));
    out.push_item(m.entries()[1].pos, std::move(run->item));
    out.push_item(m.entries()[2].pos, FrameItem(end));
    return out;
}

// Takes the first number's frame as the model for the list's others, if
// its own text built as the model gives it exactly.
void learn_number_model(Engine& engine, NumberModel& model, const Frame& laid, const Content& piece,
                        const StyleChain& chain, const morla_utils::Arc<Tag>& start,
                        const morla_utils::Arc<Tag>& end, std::optional<Abs> narrower_than) {
    using lib::layout::frame::TextItem;
    model.tried = true;
    if (laid.size_entries() != 3 || !laid.entries()[0].item.get_if<Tag>() ||
        !laid.entries()[1].item.get_if<TextItem>() || !laid.entries()[2].item.get_if<Tag>())
        return;
    model.frame = laid;
    const std::optional<Frame> built =
        number_as_model(engine, model, piece, chain, start, end, narrower_than, true);
    if (!built || !same_number_frame(*built, laid)) model.frame.reset();
}

// A marker tag around styled plain text (a plain number, an item's plain
// body) laid out as realisation and the body's flow lay it out, without
// them: its one line between the tags of the marker. None where that is
// not one line (narrower than `narrower_than` if given) in the first
// region; the caller then lays it out. `recurring`: every item's text has
// these styles on the list's, whose digest is made (`layout_items`).
// `paragraph`: the text is a paragraph of its own (a list's marker), whose
// tags go inside the marker's. `model`, if given: the frame of the same text
// on the same chain in the same regions, laid out before, which then only
// takes this one's tags; none yet is made so.
// `map`: what the text is styled with inside the marker; none where that
// is only the item's nesting (a body's), which plain text does not read.
// `artifact`, if given: the styled child is an artifact whose body is the
// text (not in a paragraph: an inline artifact's tags sit in its line); its
// tags go inside the marker's.
// `route_checked`, if given: whether an earlier item of the same loop over
// the list's items, on this same engine, passed the depth checks below; set
// once they pass. Their questions to the route would be the same again,
// and a body keeps each question once: asked again, they record nothing
// new.
// `moved_on`, if given: a plain run that the flow moves on to the next
// region is laid out there (`flow_plain_run`), and `*moved_on` set.
// `several`, if given: a plain run of more lines gives none, and the frames
// the flow composes of them go there (`flow_plain_run`).
std::optional<Frame> direct_tagged(Engine& engine, const Content& tagged, const Styles* map,
                                   const Content& child, Locator locator, StyleChain styles,
                                   const Regions& regions, std::optional<Abs> narrower_than, bool recurring,
                                   bool paragraph, std::optional<Frame>* model = nullptr,
                                   const Content* artifact = nullptr, NumberModel* numbers = nullptr,
                                   bool* route_checked = nullptr, bool* moved_on = nullptr,
                                   flow::PlainRunLines* several = nullptr) {
    if (artifact && paragraph) return std::nullopt;
    // A table's measure watches each paragraph it lays out: the line is
    // laid out for it.
    if (inline_layout::width_watch()) {
        model = nullptr;
        numbers = nullptr;
    }
    if (numbers && (paragraph || artifact || !recurring)) numbers = nullptr;
    // A number after the list's first that passed the checks below on the
    // same route (`NumberModel` lives for one loop over the markers): they
    // would read the same again.
    const bool checked = numbers && numbers->frame;
    // The levels the container's layout opens, then the marker's rule.
    const lib::engine::Route route(engine.route, std::nullopt, 1);
    Engine inner{engine.routines, engine.world, engine.introspector, engine.sink,
                 lib::engine::TrackedRoute(route)};
    if (!checked && !(route_checked && *route_checked)) {
        if (lib::engine::layout_depth_check(inner.route).is_err()) return std::nullopt;
        const lib::engine::Route shown(inner.route, std::nullopt, 1);
        if (lib::engine::show_rule_depth_check(lib::engine::TrackedRoute(shown)).is_err())
            return std::nullopt;
        // A paragraph of its own is shown one level further in.
        if (paragraph) {
            const lib::engine::Route par_shown(lib::engine::TrackedRoute(shown), std::nullopt, 1);
            if (lib::engine::show_rule_depth_check(lib::engine::TrackedRoute(par_shown)).is_err())
                return std::nullopt;
        }
    }
    if (route_checked) *route_checked = true;
    const StyleChain chain = map ? StyleChain(*map, &styles) : styles;
    // The model passed what follows.
    const bool reuse = model && model->has_value();
    // The same chain for every item: with its digest (one link's hash on
    // the list's), the paragraph's reads of it are the thread's last.
    if (recurring && !reuse && map) {
        if (const std::optional<Hash128> below = styles.digest.get()) {
            if (numbers && numbers->link_styles && numbers->link_styles->ptr_eq(*map) &&
                numbers->link_below == *below) {
                chain.digest.set(numbers->link_digest);
            } else {
                const Hash128 digest = lib::foundations::styles::style_chain_digest(chain);
                if (numbers) {
                    numbers->link_styles = *map;
                    numbers->link_below = *below;
                    numbers->link_digest = digest;
                }
            }
        }
    }
    std::vector<lib::realize::StyledPiece> pieces;
    const StyleChain& text_chain = !paragraph && (!map || only_nesting(*map)) ? styles : chain;
    const Content& text = artifact ? artifact->as<lib::pdf::ArtifactElem>().body : child;
    // A number after the model's that is one text is shaped as the model:
    // its pieces are made only if it comes out otherwise.
    const bool as_model = checked && !artifact && !paragraph && text.is<lib::text::TextElem>();
    if (as_model ? !flow::plain_piece(text) : !reuse && !flow::plain_text_pieces(text, text_chain, pieces))
        return std::nullopt;
    // A paragraph's first line is indented where an inline run's is not,
    // and its numbered lines' markers are located by its own locator.
    if (paragraph && !reuse) {
        const inline_layout::ParBase base = inline_layout::par_base_from_styles(chain);
        const auto& amount = base.first_line_indent.amount;
        if ((amount && !amount->is_zero()) || !base.hanging_indent.is_zero()) return std::nullopt;
        if (lib::model::par::par_line_marker_from_styles(chain)) return std::nullopt;
    }

    // The marker is located and tagged as its realisation does it: by its
    // kind and its place, its body not hashed.
    const morla_utils::Hash128 key = lib::pdf::location_key(tagged);
    const lib::introspection::locator::LocatorLink link(locator);
    lib::introspection::locator::SiblingLocator sibling(Locator(locator.local(), &link));
    const auto loc = sibling.next_location(inner, key, tagged.span());
    // A marker tag cannot be found: of the element its tag holds, only the
    // kind, the flag and the span are read (by tagging), and the location
    // is the tag's. One element without a body for each kind serves every
    // item (`bare_marker_start`): the item's styled text and number go once
    // laid out, and no copy of the marker stays with the page.
    const lib::introspection::tag::TagMarks marks{false, true};
    // Each end tag shares its start tag's node, which holds the location.
    const morla_utils::Arc<Tag> start = morla_utils::make_arc<Tag>(bare_marker_start(tagged, loc, marks));
    const morla_utils::Arc<Tag> end = morla_utils::make_arc<Tag>(Tag::end_of(start, key));
    using lib::layout::frame::FrameEntry;
    using lib::layout::frame::FrameItem;
    // The run between the tags of what the marker holds, the marker's
    // around them, where the flow puts the inner ones.
    const auto run_within = [&](const morla_utils::Arc<Tag>& inner_start,
                                const morla_utils::Arc<Tag>& inner_end) -> std::optional<Frame> {
        std::optional<Frame> out =
            flow::flow_plain_run(inner, pieces, locator, regions, narrower_than, &inner_start, &inner_end);
        if (!out) return std::nullopt;
        const Point end_at = out->entries().back().pos;
        std::vector<FrameEntry> before;
        before.emplace_back(Point{}, FrameItem(start));
        out->prepend_items(std::move(before));
        out->push_item(end_at, FrameItem(end));
        return out;
    };
    // Fields left unset take the chain's values, as realisation fills them.
    const auto fill_fields = [&](Content& elem) {
        for (const fc::FieldRecord& field : elem.elem().fields) {
            if (field.fill_from_styles && !field.required && !field.is_set(elem))
                field.fill_from_styles(elem, chain);
        }
    };
    if (artifact) {
        // Located next, its fields filled and marked shown, as realisation
        // prepares an element that is tagged but cannot be found; its tags
        // around the text, the marker's around them.
        Content shown = *artifact;
        const morla_utils::Hash128 shown_key =
            morla_utils::hash128_with([&](morla_utils::Hasher& h) { fc::content_hash(shown, h); });
        const auto shown_loc = sibling.next_location(inner, shown_key, shown.span());
        shown.set_location(shown_loc);
        fill_fields(shown);
        shown.mark_rule_applied(0);
        const morla_utils::Arc<Tag> shown_start =
            morla_utils::make_arc<Tag>(Tag::start_of(std::move(shown), marks));
        return run_within(shown_start, morla_utils::make_arc<Tag>(Tag::end_of(shown_start, shown_key)));
    }
    if (!paragraph) {
        if (as_model) {
            if (std::optional<Frame> out =
                    number_as_model(inner, *numbers, text, text_chain, start, end, narrower_than, false))
                return out;
            pieces.push_back(lib::realize::StyledPiece{&text, &text_chain});
        }
        const bool one_text = pieces.size() == 1;
        if (!as_model && numbers && numbers->frame && one_text) {
            if (std::optional<Frame> out = number_as_model(
                    inner, *numbers, *pieces[0].content, pieces[0].chain(), start, end, narrower_than, false))
                return out;
        }
        std::optional<Frame> out = flow::flow_plain_run(inner, pieces, locator, regions, narrower_than,
                                                        &start, &end, moved_on, several);
        if (numbers && !numbers->tried) {
            numbers->tried = true;
            if (out && one_text)
                learn_number_model(inner, *numbers, *out, *pieces[0].content, pieces[0].chain(), start, end,
                                   narrower_than);
        }
        return out;
    }

    // The paragraph its group makes of the text, located next and tagged
    // as a findable element, its fields filled from the text's chain.
    lib::model::par::ParElem par;
    par.body = child;
    Content built = fc::content_new(std::move(par));
    if (!child.span().is_detached()) built.set_span(child.span());
    const morla_utils::Hash128 par_key =
        morla_utils::hash128_with([&](morla_utils::Hasher& h) { fc::content_hash(built, h); });
    const auto par_loc = sibling.next_location(inner, par_key, built.span());
    built.set_location(par_loc);
    fill_fields(built);
    const lib::introspection::tag::TagMarks par_marks{true, true};
    const morla_utils::Arc<Tag> par_start =
        morla_utils::make_arc<Tag>(Tag::start_of(std::move(built), par_marks));
    const morla_utils::Arc<Tag> par_end = morla_utils::make_arc<Tag>(Tag::end_of(par_start, par_key));
    if (reuse) {
        Frame out = **model;
        auto& entries = out.items_make_mut();
        const std::size_t n = entries.size();
        entries[0].item = FrameItem(start);
        entries[1].item = FrameItem(par_start);
        entries[n - 2].item = FrameItem(par_end);
        entries[n - 1].item = FrameItem(end);
        return out;
    }
    std::optional<Frame> out = run_within(par_start, par_end);
    if (out && model) *model = *out;
    return out;
}

// A plain marker laid out directly, in the column of `available`.
std::optional<Frame> direct_marker(Engine& engine, const Content& marker, Locator locator, StyleChain styles,
                                   Abs available, bool paragraph, std::optional<Frame>* model,
                                   NumberModel* numbers, bool* route_checked) {
    if (!g_direct_markers.load(std::memory_order_relaxed) || !available.is_finite()) return std::nullopt;
    const std::optional<PlainMarker> plain = plain_marker(marker);
    if (!plain) return std::nullopt;
    // The level of the bypassed layout, so that the bypass reaches no deeper
    // than there (the shaping stays memoised).
    const platform_memo::BodyLevelScope level;
    return direct_tagged(engine, marker, &plain->styled->styles, plain->styled->child, locator, styles,
                         Regions::one({Size{available, Abs::inf()}, {false, false}}), available, true,
                         paragraph, model, plain->artifact, numbers, route_checked);
}

// The regex rules that plain text meets under `chain`, or none where
// another show rule may touch it: rules on elements a plain run does not
// hold and regex rules that find nothing in the text leave it to the
// direct layout, as for a stack's plain children (a theme's rules on
// headings, links or long tokens leave every item so). With no show rules
// about, the chain is not walked.
using TextRegexes = std::vector<const lib::foundations::str::Regex*>;
std::optional<TextRegexes> rules_on_plain_text(const Engine& engine, const StyleChain& chain) {
    TextRegexes regexes;
    if (lib::foundations::styles::style_chain_has_recipes(chain) &&
        !flow::plain_run_chain(engine, chain, regexes))
        return std::nullopt;
    return regexes;
}

// Whether a show rule of the chain selects elements of `elem`'s kind.
bool rules_on(const StyleChain& chain, const fc::ElementRecord& elem) {
    for (const StyleChain* link = &chain; link; link = link->parent) {
        for (std::size_t i = 0; i < link->len; ++i) {
            const lib::foundations::styles::StyleEntry& e = link->entries[i];
            if (e.property()) continue;
            const flow::DirectRule rule = flow::direct_rule(e.recipe());
            if (rule.kind == flow::DirectRule::Kind::Element && rule.element->elem == &elem) return true;
        }
    }
    return false;
}

// Whether one of `regexes` finds something in the text as realisation
// searches it; text that is not plain counts as found.
bool regex_finds(const Content& text, const StyleChain& chain, const TextRegexes& regexes) {
    if (regexes.empty()) return false;
    std::vector<lib::realize::StyledPiece> pieces;
    return !flow::plain_text_pieces(text, chain, pieces) || flow::plain_run_matched(pieces, regexes);
}

// A body's text between the tags of the body `tagged`, laid out directly
// (`direct_tagged`) into the frames the flow would make of it. `map`,
// `route_checked`: see `direct_tagged`.
std::optional<Fragment> direct_body_text(Engine& engine, const Content& tagged, const Styles* map,
                                         const Content& text, Locator locator, StyleChain styles,
                                         const Regions& regions, bool* route_checked) {
    bool moved_on = false;
    // A body of several lines is composed as the flow composes it from the
    // lines laid out here, not laid out again.
    flow::PlainRunLines several{styles, std::nullopt};
    std::optional<Frame> out =
        direct_tagged(engine, tagged, map, text, locator, styles, regions, std::nullopt, false, false,
                      nullptr, nullptr, nullptr, route_checked, &moved_on, &several);
    if (several.frames) return std::move(*several.frames);
    if (!out) return std::nullopt;
    Fragment frags;
    frags.reserve(moved_on ? 2 : 1);
    // The region the line moved on from, as the flow finishes it with
    // nothing in it.
    if (moved_on) frags.push_back(Frame::soft(Size{regions.expand.x ? regions.size.x : Abs(), Abs()}));
    frags.push_back(std::move(*out));
    return frags;
}

// An item's body of plain text that no show rule touches, laid out
// directly (a tight list's: a wide one's ends in a paragraph break).
// `route_checked`: see `direct_tagged`.
std::optional<Fragment> direct_body(Engine& engine, const Content& body, Locator locator, StyleChain styles,
                                    const Regions& regions, bool* route_checked) {
    if (!g_direct_markers.load(std::memory_order_relaxed)) return std::nullopt;
    if (!body.is<lib::pdf::PdfMarkerTag>() || body.label() || body.location() || body.is_rule_applied(0))
        return std::nullopt;
    const Content& inner = body.as<lib::pdf::PdfMarkerTag>().body;
    if (!inner.is<fc::StyledElem>() || inner.label() || inner.location()) return std::nullopt;
    const auto& styled = inner.as<fc::StyledElem>();
    // The list's nesting map holds no rules: with none on the list's chain,
    // there is nothing to look at.
    if (lib::foundations::styles::style_chain_has_recipes(styles)) {
        const StyleChain chain(styled.styles, &styles);
        const std::optional<TextRegexes> regexes = rules_on_plain_text(engine, chain);
        if (!regexes || regex_finds(styled.child, chain, *regexes)) return std::nullopt;
    }
    return direct_body_text(engine, body, &styled.styles, styled.child, locator, styles, regions,
                            route_checked);
}

// The same for the flow's fallback, which knows no loop over items.
std::optional<Fragment> direct_body_alone(Engine& engine, const Content& body, Locator locator,
                                          StyleChain styles, const Regions& regions) {
    return direct_body(engine, body, locator, styles, regions, nullptr);
}

// `plain`: the marker is text that no show rule can touch, so that its
// frame, if it is one run, moves only by its alignment in a wider column.
// `same`: every item shows this marker, whose shaping is then kept, and
// whose first direct layout in place `model` keeps for the others.
// `route_checked`: the caller's loop over the markers on `engine` (see
// `direct_tagged`), for a marker measured in place.
SourceResult<MeasuredMarker> measure_marker(Engine& engine, const Content& marker, Locator locator,
                                            StyleChain styles, Abs available, bool plain, bool same,
                                            std::optional<Frame>& model, NumberModel* numbers = nullptr,
                                            bool* route_checked = nullptr) {
    static platform_memo::Memo<SourceResult<MeasuredMarker>>& memo =
        *new platform_memo::Memo<SourceResult<MeasuredMarker>>("morla_layout::lists::measure_marker");
    const auto key_of = [&] {
        return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
            h.write_u64(lib::engine::routines_identity(engine.routines));
            fc::content_hash(marker, h);
            hash_chain(h, styles);
            hash_locator(h, locator);
            available.hash_into(h);
            h.write_bool(plain);
            h.write_bool(same);
        });
    };
    // Only a body run in place, whose reads its caller's entry records
    // with the model's, shares the model.
    std::optional<Frame>* shared = nullptr;
    NumberModel* shared_numbers = nullptr;
    bool* shared_route_checked = nullptr;
    const auto body = [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
                          const lib::engine::TrackedSink& s,
                          const lib::engine::TrackedRoute& r) -> SourceResult<MeasuredMarker> {
        Engine inner{engine.routines, w, i, s, r};
        const platform_memo::BypassScope bypass(1);
        // A plain marker is placed from this layout: its number is shaped
        // for this once. A marker every item shows is shaped for all.
        std::optional<inline_layout::UnkeptShapingScope> unkept;
        if (plain && !same) unkept.emplace();
        std::optional<Frame> direct;
        if (plain)
            direct = direct_marker(inner, marker, locator, styles, available, same, shared, shared_numbers,
                                   shared_route_checked);
        if (!direct) {
            MORLA_TRY_ASSIGN(direct, flow::layout_single_frame(inner, marker, locator, styles,
                                                               SingleRegion{{available, Abs::inf()}}));
        }
        Frame& f = *direct;
        MeasuredMarker out{f.width(), std::nullopt};
        if (plain && f.width() < available && one_run_at_start(f)) out.frame = std::move(f);
        return out;
    };
    // A plain marker's entry holds its frame, and its reads take in its
    // location, which the next pass's introspection answers anew: in a
    // process that compiles once, only a layout of the list again within
    // the pass could find it, so it is not kept there, nor looked for (its
    // key and records would be work for nothing): it is measured in place,
    // as a body its list's entry covers.
    if (plain && platform_memo::single_compile()) {
        const platform_memo::BodyLevelScope level;
        if (same) shared = &model;
        if (!same) shared_numbers = numbers;
        shared_route_checked = route_checked;
        return body(engine.world, engine.introspector, engine.sink, engine.route);
    }
    return memo.call(key_of(), body, engine.world, engine.introspector, engine.sink, engine.route);
}

// The measured marker as its layout in the column of `width` gives it: a
// line of one run has the same run, shifted by the line's alignment; the
// tags stay at the start. The measured frame is taken over: its entries
// move in place, not copied beside the measured ones.
Frame place_marker(Frame measured, Abs width, inline_layout::HAlign align) {
    const double shift = inline_layout::line_shift(align, width.to_raw() - measured.width().to_raw());
    // Only positions move: the run itself stays as it is (the mutable
    // look-up would copy it).
    for (auto& e : measured.items_make_mut()) {
        if (std::as_const(e.item).get_if<lib::layout::frame::TextItem>()) e.pos.x = Abs::raw(shift);
    }
    measured.set_size(Size{width, measured.height()});
    return measured;
}

// The entry's body as the list lays it out: a paragraph break after it in a
// wide list, the nesting property, tagged. Made with a detached span, as
// every marker tag is.
Content body_of(const ListItemsSetup& setup, const ListEntry& entry) {
    Content body = *entry.source;
    if (!setup.tight) body = fc::content_concat(std::move(body), rules::shared_parbreak());
    Styles nesting = setup.nesting ? *setup.nesting
                                   : lib::foundations::styles::styles_from_one(
                                         lib::model::enum_::enum_parents_property(entry.number));
    body = lib::foundations::styles::content_styled_with_map(std::move(body), std::move(nesting));
    return rules::marker_tag(std::move(body), PdfMarkerKind::ListItemBody);
}

// An item's body as the list lays it out (`body_of`), made when a layout
// asks for it: a tight list's text that is not styled itself, laid out
// directly on a chain without rules, is taken as it stands between the
// body's tags, without the nesting map it would be styled with, which plain
// text does not read.
class EntryBody {
public:
    EntryBody(const ListItemsSetup& setup, const ListEntry& entry) : setup_(&setup), entry_(&entry) {}
    // The body made already.
    explicit EntryBody(const Content& made) : made_(made) {}

    const Content& content() {
        if (!made_) made_ = body_of(*setup_, *entry_);
        return *made_;
    }
    // The item's text where the body would hold it as it stands.
    const Content* bare_text() const {
        if (!entry_ || !setup_->tight || entry_->source->is<fc::StyledElem>()) return nullptr;
        return entry_->source;
    }

private:
    const ListItemsSetup* setup_ = nullptr;
    const ListEntry* entry_ = nullptr;
    std::optional<Content> made_;
};

// The body laid out directly (`direct_body`), its text taken as it stands
// where it may be (`EntryBody`).
std::optional<Fragment> direct_entry_body(Engine& engine, EntryBody& body, Locator locator, StyleChain styles,
                                          const Regions& regions, bool* route_checked) {
    const Content* text = body.bare_text();
    if (!text || !g_direct_markers.load(std::memory_order_relaxed) ||
        lib::foundations::styles::style_chain_has_recipes(styles))
        return direct_body(engine, body.content(), locator, styles, regions, route_checked);
    return direct_body_text(engine, *bare_marker(PdfMarkerKind::ListItemBody, false), nullptr, *text, locator,
                            styles, regions, route_checked);
}

// An item's body. Its entry's reads take in its tags' locations, which the
// next pass's introspection answers anew, and its key its regions, which a
// layout of the list again within the pass seldom repeats: a process that
// compiles once lays it out in place, as a body its list's entry covers.
//
// With `lines_only` (an item laid out for every region that holds it, see
// `natural_item`), always in place: a body that makes more than lines and
// spacing then gives nothing and `*lines_only` false. `route_checked`: see
// `direct_tagged`.
SourceResult<Fragment> layout_body(Engine& engine, EntryBody& body, Locator locator, StyleChain styles,
                                   const Regions& regions, bool* lines_only = nullptr,
                                   bool* route_checked = nullptr) {
    if (!lines_only && (!platform_memo::single_compile() || platform_memo::passes_through() ||
                        !flow::finite_where_expanded(regions)))
        return flow::layout_fragment_or_direct(engine, body.content(), locator, styles, regions,
                                               &direct_body_alone);
    {
        const platform_memo::BodyLevelScope level;
        if (std::optional<Fragment> d =
                direct_entry_body(engine, body, locator, styles, regions, route_checked)) {
            if (lines_only) *lines_only = true;
            return std::move(*d);
        }
    }
    return flow::layout_fragment_in_block(engine, body.content(), locator, styles, regions, lines_only);
}

ListEntry make_entry(Content marker, const Content& source, std::uint64_t number) {
    return {rules::marker_tag(std::move(marker), PdfMarkerKind::ListItemLabel), &source, number, {}, {}, {}};
}

// Items laid out, for tests: what a list's layout costs.
std::atomic<std::uint64_t> g_items_laid_out{0};

// An item's frames, its marker beside its body, in `regions` (the stack's
// current ones). `run`: the marker as measured, placed if it fits. With
// `lines_only`, see `layout_body`: nothing where it comes out false.
// `route_checked`: see `direct_tagged`.
SourceResult<Fragment> lay_out_item(Engine& engine, const ListItemsSetup& setup,
                                    const Content& marker_content, EntryBody& body_content,
                                    Locator marker_locator, Locator body_locator, std::optional<Frame>& run,
                                    StyleChain styles, const Regions& regions, bool* lines_only,
                                    bool* route_checked = nullptr) {
    g_items_laid_out.fetch_add(1, std::memory_order_relaxed);
    const Abs offset_x = setup.indent + setup.marker_width + setup.body_indent;
    const Abs body_width = setup.body_width ? *setup.body_width : std::max(Abs(), regions.size.x - offset_x);
    const Size marker_size{setup.marker_width, regions.full};
    // A measured run that fits the column is placed without a second
    // layout.
    Frame marker;
    if (run && run->width() <= setup.marker_width && run->height() <= marker_size.y) {
        marker = place_marker(std::move(*run), setup.marker_width, setup.marker_line_align);
        run.reset();
    } else {
        MORLA_TRY_ASSIGN(marker, flow::layout_single_frame(engine, marker_content, marker_locator, styles,
                                                           SingleRegion{marker_size, {true, false}}));
    }
    Regions body_regions = regions;
    body_regions.size.x = body_width;
    body_regions.expand = {setup.body_width ? true : regions.expand.x, false};
    MORLA_TRY_ASSIGN(Fragment body, layout_body(engine, body_content, body_locator, styles, body_regions,
                                                lines_only, route_checked));
    if (lines_only && !*lines_only) return Fragment{};
    std::size_t carrier = carrier_index(body);
    Abs marker_dy;
    Abs body_dy;
    if (setup.baseline_aligned && !body.empty() && marker.baseline() && body[carrier].baseline()) {
        const Abs d = *body[carrier].baseline() - *marker.baseline();
        if (d.to_raw() > 0) {
            marker_dy = d;
        } else if (d.to_raw() < 0) {
            body_regions.size.y = body_regions.size.y + d;
            MORLA_TRY_ASSIGN(body, layout_body(engine, body_content, body_locator, styles, body_regions,
                                               lines_only, route_checked));
            if (lines_only && !*lines_only) return Fragment{};
            carrier = carrier_index(body);
            body_dy = -d;
        }
    } else {
        const Abs h = body.empty() ? marker.height() : std::max(marker.height(), body[carrier].height());
        MORLA_TRY_ASSIGN(marker,
                         flow::layout_single_frame(engine, marker_content, marker_locator, styles,
                                                   SingleRegion{{setup.marker_width, h}, {true, true}}));
    }
    // Each item frame takes its body frame's place.
    for (std::size_t k = 0; k < body.size(); ++k) {
        Frame& b = body[k];
        Size size{b.width() + offset_x, b.height() + body_dy};
        if (k == carrier) size.y = std::max(size.y, marker.height() + marker_dy);
        Frame item = Frame::soft(size);
        if (k == carrier) {
            const Abs mx = setup.right_to_left ? size.x - setup.indent - setup.marker_width : setup.indent;
            // The marker's block is taken over, with room made once for
            // the body's entries.
            item.push_child(Point{mx, marker_dy}, std::move(marker));
            if (!item.is_empty()) item.items_make_mut().reserve(item.size_entries() + b.size_entries());
        }
        item.push_child(Point{setup.right_to_left ? Abs() : offset_x, body_dy}, std::move(b));
        // Kept whole as long as the page: the room the pushes made for
        // more entries goes back.
        item.shrink_to_fit();
        b = std::move(item);
    }
    return body;
}

// A list laid out again over regions that follow others (a page flow
// spills it into each page anew once footnotes took room from the page
// before, and every such layout starts from the first item): an item whose
// body makes only lines and spacing lays out the same in every region that
// holds it whole (the composition checks each line against the room left),
// so its frame, made in the full height and remembered without the room
// left, serves every layout of the list that places it whole. Its marker is
// measured within, so that the entry's reads take in the measure's. None
// where the item does not qualify or does not fit the room left; the
// caller then lays it out.
SourceResult<std::optional<Frame>> natural_item(Engine& engine, const ListItemsSetup& setup, Hash128 list_key,
                                                const Content& marker_content, const Content& body_content,
                                                const ListEntry& entry, StyleChain styles, Abs available,
                                                const Regions& regions) {
    using ItemMemo = platform_memo::Memo<SourceResult<std::optional<Frame>>>;
    static ItemMemo& memo = *new ItemMemo("morla_layout::lists::natural_item");
    const Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_hash(list_key);
        fc::content_hash(marker_content, h);
        fc::content_hash(body_content, h);
        hash_locator(h, entry.marker_locator);
        hash_locator(h, entry.body_locator);
        regions.size.x.hash_into(h);
        regions.full.hash_into(h);
        h.write_bool(regions.expand.x);
    });
    const auto body = [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
                          const lib::engine::TrackedSink& s,
                          const lib::engine::TrackedRoute& r) -> SourceResult<std::optional<Frame>> {
        Engine inner{engine.routines, w, i, s, r};
        std::optional<Frame> model;
        MORLA_TRY_ASSIGN(MeasuredMarker m,
                         measure_marker(inner, marker_content, entry.marker_locator, styles, available,
                                        setup.plain_markers, setup.same_markers, model));
        std::optional<Frame> run = std::move(m.frame);
        Regions whole = regions;
        whole.size.y = regions.full;
        whole.backlog = {};
        whole.last = std::nullopt;
        bool lines_only = false;
        EntryBody item_body(body_content);
        MORLA_TRY_ASSIGN(Fragment frames,
                         lay_out_item(inner, setup, marker_content, item_body, entry.marker_locator,
                                      entry.body_locator, run, styles, whole, &lines_only));
        if (!lines_only || frames.size() != 1 ||
            !lib::layout::abs_fits(whole.size.y, frames.front().height()))
            return std::optional<Frame>();
        return std::optional<Frame>(std::move(frames.front()));
    };
    // Its diagnostics reach the sink only when it is used; otherwise the
    // item's own layout reports them.
    lib::diag::Sink local;
    SourceResult<std::optional<Frame>> laid = memo.call(key, body, engine.world, engine.introspector,
                                                        lib::engine::TrackedSink(local), engine.route);
    if (!laid || !*laid || !lib::layout::abs_fits(regions.size.y, (**laid).height()))
        return std::optional<Frame>();
    engine.sink->extend(std::move(local));
    return laid;
}

// The widest of the markers, measured in place (`measure_marker`); with
// `keep`, each measured frame is kept with its entry.
SourceResult<Abs> widest_marker(Engine& engine, const ListItemsSetup& setup, ListEntries& entries,
                                StyleChain styles, Abs available, bool keep) {
    Abs widest;
    // The markers of a list are alike: laid out once, with each item's tags.
    std::optional<Frame> model;
    // A list of numbers: the first one's frame serves the others (a short
    // list would not repay the check, which shapes the first again).
    NumberModel numbers;
    NumberModel* shared_numbers = entries.size() > 4 ? &numbers : nullptr;
    bool route_checked = false;
    for (ListEntry& e : entries) {
        MORLA_TRY_ASSIGN(MeasuredMarker m, measure_marker(engine, e.marker, e.marker_locator, styles,
                                                          available, setup.plain_markers, setup.same_markers,
                                                          model, shared_numbers, &route_checked));
        widest = std::max(widest, m.width);
        if (keep) e.measured = std::move(m.frame);
    }
    return widest;
}

// Read by every layout thread, set by tests between compiles.
std::atomic<bool> g_resumed_lists{true};

// What a list's layout has done at the boundary before an item: the
// region it fills and the room left there, and the next item, so that a
// layout may go on from it in another call (`resume`). What the regions up
// to there hold is not part of it: a layout that goes on from a state in
// region c is asked for a later one (`run_items`), and leaves those empty.
struct ListRunState {
    Size size;
    Abs full;
    std::size_t region = 0;
    std::size_t next_item = 0;
};
using ListState = std::shared_ptr<const ListRunState>;

// A list's items and what their layout takes from the list, made ready
// for it (`prepare_items`).
struct PreparedItems {
    ListItemsSetup setup;
    ListEntries entries;
    Abs available;
    bool natural = false;
    Hash128 natural_key;
};

// The body of item `k` of a list or enumeration.
using ItemBody = const Content& (*)(const Content& elem, std::size_t k);

// One layout of a list's items.
struct ItemsLayout {
    const Content& elem;
    ItemBody body_at;
    const ListItemsSetup& setup;
    // Every item as made, perhaps by an earlier layout of the list (see
    // `entry_at`).
    const ListEntries& entries;
    Locator locator;
    StyleChain styles;
    // The regions the list was asked for.
    const Regions& given;
    Abs available;
    bool natural = false;
    Hash128 natural_key;
    lib::layout::ResolvedAlignment align;
};

// Item `k` as made, on this layout's list and place: the item's body and
// the locators' outer link are this call's.
ListEntry entry_at(const ItemsLayout& lay, std::size_t k) {
    ListEntry e = lay.entries[k];
    e.source = &lay.body_at(lay.elem, k);
    e.marker_locator = Locator(e.marker_locator.local(), lay.locator.outer());
    e.body_locator = Locator(e.body_locator.local(), lay.locator.outer());
    return e;
}

// The region the stack fills, counted from the list's first.
std::size_t region_index(const stack::StackLayoutState& state, std::size_t base) {
    return base + state.finished.size();
}

// Lays out item `k` of the list and stacks it. `route_checked`: the loop's
// over the items on `engine` (see `direct_tagged`).
SourceResult<void> place_item(Engine& engine, const ItemsLayout& lay, stack::StackLayoutState& state,
                              ListEntry entry, std::size_t k, bool& route_checked) {
    const ListItemsSetup& setup = lay.setup;
    if (k > 0)
        stack::stack_push_spacing(
            state, lib::layout::Spacing::rel(lib::layout::Rel::from_length(setup.item_spacing)));
    if (state.regions.size.y.to_raw() <= kEpsilon && state.regions.can_advance()) {
        MORLA_TRY(stack::stack_finish_region(state));
    }
    // The item's own: the located copies its tags hold are all that stays
    // of it, not the list's originals beside them until its end.
    const Content marker_content = std::move(entry.marker);
    // Made where a layout asks for it; as made it has no span.
    EntryBody body_content(setup, entry);
    morla_timing::TimingScope item_timing("layout_item", morla_syntax::Span().raw());
    Fragment frames;
    if (lay.natural) {
        MORLA_TRY_ASSIGN(std::optional<Frame> whole,
                         natural_item(engine, setup, lay.natural_key, marker_content, body_content.content(),
                                      entry, lay.styles, lay.available, state.regions));
        if (whole) frames.push_back(std::move(*whole));
    }
    if (frames.empty()) {
        if (lay.natural) {
            // Measured for itself, as the first of the list's markers is.
            std::optional<Frame> model;
            MORLA_TRY_ASSIGN(MeasuredMarker m,
                             measure_marker(engine, marker_content, entry.marker_locator, lay.styles,
                                            lay.available, setup.plain_markers, setup.same_markers, model));
            entry.measured = std::move(m.frame);
        }
        MORLA_TRY_ASSIGN(frames, lay_out_item(engine, setup, marker_content, body_content,
                                              entry.marker_locator, entry.body_locator, entry.measured,
                                              lay.styles, state.regions, nullptr, &route_checked));
    }
    return stack::stack_push_fragment(state, std::move(frames), lay.align, true);
}

// Where a layout starts: at a state, its regions on those the list was
// asked for, or, with none, at the first item. The region the layout is
// in and the next item.
struct ListStart {
    std::size_t base = 0;
    std::size_t next_item = 0;
};
ListStart resume(stack::StackLayoutState& state, const ListRunState* from, const Regions& given) {
    if (!from) return {};
    state.regions.size = from->size;
    state.regions.full = from->full;
    state.regions.backlog = given.backlog.subspan(std::min(from->region, given.backlog.size()));
    state.initial = Size{from->size.x, from->full};
    return {from->region, from->next_item};
}

// What a state at the first item boundary in region `c` depends on: the
// list and its items' setup (`natural_key` takes in the chain, the width,
// the markers and their places), its place, and what the items before it
// read of the regions.
Hash128 state_key(const ItemsLayout& lay, std::size_t c) {
    return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_hash(lay.natural_key);
        fc::content_hash(lay.elem, h);
        hash_locator(h, lay.locator);
        flow::hash_regions_through(h, lay.given, c);
    });
}

// The state at the first item boundary in region `c` or, when that region
// has none (an item passes over it, the items end), the last one before.
// Memoised, each built from the one before through the memo, so that its
// entry holds every read of the items laid out before it.
SourceResult<ListState> state_at(Engine& engine, const ItemsLayout& lay, std::size_t c) {
    static platform_memo::Memo<SourceResult<ListState>>& memo =
        *new platform_memo::Memo<SourceResult<ListState>>("morla_layout::lists::state");
    thread_local std::size_t depth = 0;
    return memo.call(
        state_key(lay, c),
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s,
            const lib::engine::TrackedRoute& r) -> SourceResult<ListState> {
            Engine inner{engine.routines, w, i, s, r};
            ListState from;
            if (c > 0 && depth < flow::kResumeStateDepth) {
                ++depth;
                SourceResult<ListState> earlier = state_at(inner, lay, c - 1);
                --depth;
                MORLA_TRY_ASSIGN(from, std::move(earlier));
            }
            // From the state before, or from the first item: the same items
            // laid out into the same regions either way.
            stack::StackLayoutState stack(lay.given, lib::layout::Dir::Ttb, lay.styles, lay.setup.span);
            const ListStart start = resume(stack, from.get(), lay.given);
            const std::size_t base = start.base;
            std::size_t k = start.next_item;
            bool route_checked = false;
            while (region_index(stack, base) < c) {
                if (k >= lay.entries.size()) return from;
                MORLA_TRY(place_item(inner, lay, stack, entry_at(lay, k), k, route_checked));
                ++k;
            }
            if (region_index(stack, base) != c) return from;
            auto state = std::make_shared<ListRunState>();
            state->size = stack.regions.size;
            state->full = stack.regions.full;
            state->region = c;
            state->next_item = k;
            return ListState(std::move(state));
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

// The frames of the regions from `base` on, after empty ones for those
// before; those before region `upto`, if given, are left empty too (the
// flow takes that region alone). With `more`, one empty frame after them
// stands for all that follows.
Fragment with_earlier_regions(std::size_t base, Fragment frames, std::optional<std::size_t> upto, bool more) {
    if (base == 0 && !upto && !more) return frames;
    Fragment out;
    out.reserve(base + frames.size() + 1);
    for (std::size_t i = 0; i < base; ++i) out.push_back(Frame::soft(Size{}));
    for (Frame& f : frames) out.push_back(upto && out.size() < *upto ? Frame::soft(Size{}) : std::move(f));
    if (more) out.push_back(Frame::soft(Size{}));
    return out;
}

// Whether a list laid out into `regions` takes the items that fit from
// their last layout (see `natural_item`), its markers' width being finite:
// laid out again after regions that came before.
bool natural_regions(const Regions& regions, std::size_t items) {
    return flow::natural_blocks() && !regions.backlog.empty() && items > 1 &&
           flow::finite_where_expanded(regions) && !platform_memo::passes_through() &&
           !inline_layout::width_watch();
}

// The items' locators, the markers' width, the bodies' (a list that does
// not expand), and for a natural layout what every item takes from the
// list.
SourceResult<void> prepare_items(PreparedItems& p, Engine& engine, Locator locator, const StyleChain& styles,
                                 const Regions& regions, bool natural) {
    ListItemsSetup& setup = p.setup;
    ListEntries& entries = p.entries;
    lib::introspection::locator::SiblingLocator split(locator);
    // The body's tag, made when it is laid out, has a detached span; a
    // marker's span is most often its neighbour's: each key is made once
    // for the run of items that shares it.
    const Hash128 body_key = span_key(morla_syntax::Span());
    morla_syntax::Span marker_span;
    Hash128 marker_key = body_key;
    for (ListEntry& e : entries) {
        if (e.marker.span().raw() != marker_span.raw()) {
            marker_span = e.marker.span();
            marker_key = span_key(marker_span);
        }
        e.marker_locator = split.next(marker_key);
        e.body_locator = split.next(body_key);
    }

    const Abs width = regions.size.x;
    // Columns never get a negative width: deep nesting or large indents
    // leave a body of no width that overflows, not a frame of negative size.
    const Abs available = std::max(Abs(), width - setup.indent - setup.body_indent);
    p.available = available;
    // Laid out again after regions that came before (see `natural_item`):
    // the items that fit are taken from their entries, and the markers'
    // width from the last layout's.
    p.natural = natural && available.is_finite();
    Abs widest;
    if (p.natural) {
        using WidthMemo = platform_memo::Memo<SourceResult<Abs>>;
        static WidthMemo& memo = *new WidthMemo("morla_layout::lists::widest_marker");
        const Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
            h.write_u64(lib::engine::routines_identity(engine.routines));
            hash_chain(h, styles);
            available.hash_into(h);
            for (const ListEntry& e : entries) {
                fc::content_hash(e.marker, h);
                hash_locator(h, e.marker_locator);
            }
            h.write_bool(setup.plain_markers);
            h.write_bool(setup.same_markers);
        });
        MORLA_TRY_ASSIGN(
            widest, memo.call(
                        key,
                        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
                            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) {
                            Engine inner{engine.routines, w, i, s, r};
                            return widest_marker(inner, setup, entries, styles, available, false);
                        },
                        engine.world, engine.introspector, engine.sink, engine.route));
        p.natural_key = key;
    } else {
        MORLA_TRY_ASSIGN(widest, widest_marker(engine, setup, entries, styles, available, true));
    }
    setup.marker_width = std::min(available, widest);
    if (!width.is_finite() || !regions.expand.x) {
        Abs widest_body;
        for (const ListEntry& e : entries) {
            MORLA_TRY_ASSIGN(Frame f,
                             flow::layout_single_frame(engine, body_of(setup, e), e.body_locator, styles,
                                                       SingleRegion{{available, Abs::inf()}}));
            widest_body = std::max(widest_body, f.width());
        }
        setup.body_width = std::max(Abs(), std::min(widest_body, available - setup.marker_width));
    }
    if (p.natural) {
        // What every item's layout takes from the list besides its own.
        p.natural_key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
            h.write_hash(p.natural_key);
            setup.marker_width.hash_into(h);
            h.write_bool(setup.body_width.has_value());
            if (setup.body_width) setup.body_width->hash_into(h);
            setup.indent.hash_into(h);
            setup.body_indent.hash_into(h);
            h.write_u8(static_cast<std::uint8_t>(setup.marker_line_align));
            h.write_bool(setup.baseline_aligned);
            h.write_bool(setup.right_to_left);
        });
    }
    return {};
}

// The items laid out and stacked. With `owned`, each is taken from there
// and let go once placed (the entries of `lay`); otherwise copied from
// `lay`'s. With `upto`, for a flow that takes only that region (its notes
// shortened it): the items before the state two regions back read nothing
// of it and are taken as they were, and the layout stops once it is
// finished.
SourceResult<Fragment> run_items(Engine& engine, const ItemsLayout& lay, ListEntries* owned,
                                 std::optional<std::size_t> upto) {
    ListState from;
    if (upto && *upto >= 2) {
        MORLA_TRY_ASSIGN(from, state_at(engine, lay, *upto - 2));
    }
    stack::StackLayoutState state(lay.given, lib::layout::Dir::Ttb, lay.styles, lay.setup.span);
    const ListStart start = resume(state, from.get(), lay.given);
    const std::size_t base = start.base;
    std::size_t k = start.next_item;
    bool route_checked = false;
    for (const std::size_t n = lay.entries.size(); k < n; ++k) {
        // Region `upto` is finished and more follows.
        if (upto && region_index(state, base) > *upto)
            return with_earlier_regions(base, std::move(state.finished), upto, true);
        ListEntry entry = owned ? std::move(owned->front()) : entry_at(lay, k);
        if (owned) owned->pop_front();
        MORLA_TRY(place_item(engine, lay, state, std::move(entry), k, route_checked));
    }
    MORLA_TRY_ASSIGN(Fragment out, stack::stack_finish(state));
    return with_earlier_regions(base, std::move(out), upto, false);
}

// Makes a list's setup and entries (`list_items`, `enum_items`).
using MakeItems = SourceResult<void> (*)(const Content& elem, Engine& engine, const StyleChain& styles,
                                         PreparedItems& out);

SourceResult<Fragment> layout_items(const Content& elem, MakeItems make, ItemBody body_at, Engine& engine,
                                    Locator locator, StyleChain styles, Regions regions,
                                    std::optional<std::size_t> upto) {
    morla_timing::TimingScope timing("layout_items", elem.span().raw());
    const std::size_t items = elem.is<lib::model::list::ListElem>()
                                  ? elem.as<lib::model::list::ListElem>().children.size()
                                  : elem.as<lib::model::enum_::EnumElem>().children.size();
    const bool natural = natural_regions(regions, items);
    // The items' texts are laid out on the list's chain: it gets its digest
    // once (which the copies of it keep), and so do the numbers' styles on
    // it (`direct_tagged`), so that the paragraphs' reads of them are the
    // thread's last.
    if (items > 1) lib::foundations::styles::style_chain_digest(styles);
    const lib::layout::ResolvedAlignment align =
        lib::layout::alignment_resolve(el::get_from_styles<AlignElem, 0>(styles), styles);
    if (!upto || !natural || !g_resumed_lists.load(std::memory_order_relaxed)) {
        PreparedItems p;
        MORLA_TRY(make(elem, engine, styles, p));
        MORLA_TRY(prepare_items(p, engine, locator, styles, regions, natural));
        const ItemsLayout lay{elem,    body_at,     p.setup,   p.entries,     locator, styles,
                              regions, p.available, p.natural, p.natural_key, align};
        return run_items(engine, lay, &p.entries, std::nullopt);
    }
    // Laid out again for one region: its items are made once for every such
    // layout, which then lays out only those of the regions about it.
    using Prepared = std::shared_ptr<const PreparedItems>;
    static platform_memo::Memo<SourceResult<Prepared>>& memo =
        *new platform_memo::Memo<SourceResult<Prepared>>("morla_layout::lists::prepared");
    const Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(lib::engine::routines_identity(engine.routines));
        fc::content_hash(elem, h);
        hash_chain(h, styles);
        // The entries' locators are this one's children: the same local
        // part on an outer link that resolves alike gives the same ones.
        h.write_hash(locator.local());
        hash_locator(h, locator);
        regions.size.x.hash_into(h);
        h.write_bool(regions.expand.x);
    });
    MORLA_TRY_ASSIGN(Prepared p,
                     memo.call(
                         key,
                         [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
                             const lib::engine::TrackedSink& s,
                             const lib::engine::TrackedRoute& r) -> SourceResult<Prepared> {
                             Engine inner{engine.routines, w, i, s, r};
                             auto out = std::make_shared<PreparedItems>();
                             MORLA_TRY(make(elem, inner, styles, *out));
                             MORLA_TRY(prepare_items(*out, inner, locator, styles, regions, true));
                             return Prepared(std::move(out));
                         },
                         engine.world, engine.introspector, engine.sink, engine.route));
    const ItemsLayout lay{elem,    body_at,      p->setup,   p->entries,     locator, styles,
                          regions, p->available, p->natural, p->natural_key, align};
    return run_items(engine, lay, nullptr, p->natural ? upto : std::nullopt);
}

Abs resolve(const Length& l, const StyleChain& styles) { return lib::layout::length_resolve(l, styles); }

bool is_rtl(const StyleChain& styles) {
    return lib::layout::text_dir_from_styles(styles) == lib::layout::Dir::Rtl;
}

// The settings both kinds of list share: indents, item spacing, text
// direction and whether the marker sits on the first baseline.
template <class E, auto Indent, auto BodyIndent, auto Spacing>
ListItemsSetup setup_of(const Content& elem, const E& e, bool tight, const Alignment& marker_align,
                        const StyleChain& styles) {
    ListItemsSetup setup;
    setup.span = elem.span();
    setup.indent = resolve(el::get_resolved<Indent>(e, styles), styles);
    setup.body_indent = resolve(el::get_resolved<BodyIndent>(e, styles), styles);
    // Resolved once on the chain the items are stacked under, not again
    // between every two of them.
    setup.item_spacing =
        Length::from_abs(resolve(item_spacing(el::get_resolved<Spacing>(e, styles), tight, styles), styles));
    setup.right_to_left = is_rtl(styles);
    setup.baseline_aligned = !marker_align.y().has_value();
    return setup;
}

}  // namespace

void set_direct_markers(bool on) noexcept { g_direct_markers.store(on, std::memory_order_relaxed); }

std::uint64_t items_laid_out() noexcept { return g_items_laid_out.load(std::memory_order_relaxed); }

void set_resumed_layouts(bool on) noexcept { g_resumed_lists.store(on, std::memory_order_relaxed); }

namespace {

const Content& list_item_body(const Content& elem, std::size_t k) {
    return elem.as<lib::model::list::ListElem>().children[k].as<lib::model::list::ListItem>().body;
}

const Content& enum_item_body(const Content& elem, std::size_t k) {
    return elem.as<lib::model::enum_::EnumElem>().children[k].as<lib::model::enum_::EnumItem>().body;
}

SourceResult<void> list_items(const Content& elem, Engine& engine, const StyleChain& styles,
                              PreparedItems& out) {
    using lib::model::list::ListElem;
    using lib::model::list::ListItem;
    const auto& e = elem.as<ListElem>();
    const bool tight = el::get_resolved<&ListElem::tight>(e, styles);
    const Alignment marker_align = el::get_resolved<&ListElem::marker_align>(e, styles);
    out.setup = setup_of<ListElem, &ListElem::indent, &ListElem::body_indent, &ListElem::spacing>(
        elem, e, tight, marker_align, styles);
    const std::uint64_t depth = lib::model::list::list_depth_from_styles(styles);
    MORLA_TRY_ASSIGN(Content marker,
                     lib::model::list::list_marker_for_depth(el::get_resolved<&ListElem::marker>(e, styles),
                                                             engine, styles, depth));
    marker = content_styled(std::move(marker), el::property<AlignElem, 0>(marker_align));
    // One map of the depth serves every body.
    const Styles nesting = lib::foundations::styles::styles_from_one(lib::model::list::list_depth_property());
    out.setup.tight = tight;
    out.setup.nesting = nesting;
    ListEntries& entries = out.entries;
    for (const Content& child : e.children)
        entries.push_back(make_entry(marker, child.as<ListItem>().body, 0));
    // A marker of plain text that no show rule may touch (its own among
    // them, and one on paragraphs: it is one of its own) is placed from its
    // measure as a plain number is.
    if (!entries.empty()) {
        if (const std::optional<PlainMarker> plain = plain_marker(entries.front().marker)) {
            const StyleChain own(plain->styled->styles, &styles);
            const std::optional<TextRegexes> regexes = rules_on_plain_text(engine, own);
            // A bullet that is an artifact sits in its paragraph's line:
            // left to the general layout.
            if (!plain->artifact && regexes && !rules_on(own, fc::element_of<lib::model::par::ParElem>()) &&
                !regex_finds(plain->styled->child, own, *regexes)) {
                out.setup.plain_markers = true;
                out.setup.same_markers = true;
                out.setup.marker_line_align = inline_layout::line_align_from_styles(own);
            }
        }
    }
    return {};
}

SourceResult<void> enum_items(const Content& elem, Engine& engine, const StyleChain& styles,
                              PreparedItems& out) {
    using lib::model::enum_::EnumElem;
    using lib::model::enum_::EnumItem;
    const auto& e = elem.as<EnumElem>();
    const bool tight = el::get_resolved<&EnumElem::tight>(e, styles);
    const Alignment number_align = el::get_resolved<&EnumElem::number_align>(e, styles);
    out.setup = setup_of<EnumElem, &EnumElem::indent, &EnumElem::body_indent, &EnumElem::spacing>(
        elem, e, tight, number_align, styles);
    const lib::model::numbering::Numbering numbering = el::get_resolved<&EnumElem::numbering>(e, styles);
    const bool reversed = el::get_resolved<&EnumElem::reversed>(e, styles);
    const auto start = el::get_resolved<&EnumElem::start>(e, styles);
    std::uint64_t number = start.is_custom() ? start.get() : reversed ? e.children.size() : 1;
    const std::vector<std::uint64_t> parents = lib::model::enum_::enum_parents_from_styles(styles);
    const bool full = el::get_resolved<&EnumElem::full>(e, styles);
    const lib::foundations::context::Context context(std::nullopt, &styles);
    std::vector<std::uint64_t> numbers = parents;
    // A pattern writes every item's number at the list's level alike.
    std::optional<lib::model::numbering::NumberingPattern> item_pattern;
    if (const auto* pattern = numbering.pattern(); pattern && !full)
        item_pattern = lib::model::enum_::enum_item_pattern(*pattern, parents.size());
    // Every number is styled with its alignment and without overhang (the
    // overhang outermost): one map serves them all.
    Styles number_styles;
    number_styles.push(el::property<lib::text::TextElem, lib::text::TextElem::kOverhang>(false));
    number_styles.push(el::property<AlignElem, 0>(number_align));
    // Numbers from a pattern are plain text unless a show rule may touch
    // one of them.
    const StyleChain number_chain = styles.chain(number_styles);
    std::optional<TextRegexes> regexes;
    if (!full) regexes = rules_on_plain_text(engine, number_chain);
    // A function's numbers are plain where each is an artifact of plain
    // text (a theme's) that no rule on artifacts may show otherwise.
    if (regexes && numbering.func() && rules_on(number_chain, fc::element_of<lib::pdf::ArtifactElem>()))
        regexes.reset();
    out.setup.plain_markers = regexes.has_value();
    out.setup.marker_line_align = inline_layout::line_align_from_styles(number_chain);
    out.setup.tight = tight;
    ListEntries& entries = out.entries;
    for (const Content& child : e.children) {
        const auto& item = child.as<EnumItem>();
        const auto own = el::get_resolved<&EnumItem::number>(item, styles);
        const std::uint64_t n = own.is_custom() ? own.get() : number;
        if (reversed) {
            number = n == 0 ? 0 : n - 1;
        } else {
            number = n == std::numeric_limits<std::uint64_t>::max() ? n : n + 1;
        }
        Content shown = Content::empty();
        if (full) {
            numbers.resize(parents.size());
            numbers.push_back(n);
            MORLA_TRY_ASSIGN(lib::foundations::Value v,
                             lib::model::numbering::numbering_apply_value(numbering, engine, context,
                                                                          child.span(), numbers));
            shown = lib::foundations::value::value_display(std::move(v));
        } else if (item_pattern) {
            shown = lib::text::text_elem_from_str(
                lib::model::enum_::enum_item_number_format(*item_pattern, engine, child.span(), n));
            if (out.setup.plain_markers && regex_finds(shown, number_chain, *regexes))
                out.setup.plain_markers = false;
        } else {
            const std::uint64_t one[] = {n};
            MORLA_TRY_ASSIGN(lib::foundations::Value v, lib::foundations::func::call_func_with_integers(
                                                            *numbering.func(), engine, context, one));
            shown = lib::foundations::value::value_display(std::move(v));
            if (out.setup.plain_markers) {
                const auto* artifact = shown.to_packed<lib::pdf::ArtifactElem>();
                if (!artifact || !untouched(shown) || !plain_text(artifact->body, true) ||
                    regex_finds(artifact->body, number_chain, *regexes))
                    out.setup.plain_markers = false;
            }
        }
        shown = lib::foundations::styles::content_styled_with_map(std::move(shown), number_styles);
        entries.push_back(make_entry(std::move(shown), item.body, n));
    }
    return {};
}

}  // namespace

SourceResult<Fragment> layout_list(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                   Regions regions) {
    morla_timing::TimingScope timing("layout_list", elem.span().raw());
    // Taken first: the layouts its items make may lay out tables and lists
    // of their own.
    const std::optional<std::size_t> upto = flow::take_layout_upto();
    return layout_items(elem, &list_items, &list_item_body, engine, locator, styles, regions, upto);
}

SourceResult<Fragment> layout_enum(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                   Regions regions) {
    morla_timing::TimingScope timing("layout_enum", elem.span().raw());
    // Taken first: the layouts its items make may lay out tables and lists
    // of their own.
    const std::optional<std::size_t> upto = flow::take_layout_upto();
    return layout_items(elem, &enum_items, &enum_item_body, engine, locator, styles, regions, upto);
}

}  // namespace morla_layout::lists
