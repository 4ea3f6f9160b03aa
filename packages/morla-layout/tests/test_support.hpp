/*
 * Builds small content trees and lays them out through the real document entry point, with
 * realisation replaced by one recursive walk. A test makes an Env, whose engine points at a
 * routine table shared by every Env, builds content with the helpers and hands both to layout.
 * Realisation calls made through that table land in test_realize, where a Realiser turns the tree
 * into a flat list of styled pieces. The pieces hold pointers into the arenas or into the given
 * content, so both must outlive them.
 */
#pragma once
// What the layout tests share: an engine whose realisation is a small
// stand-in (sequences flattened, styles chained, footnotes tagged and
// their entries shown as their bodies), and builders of block-only content.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "morla_layout/layout.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/columns.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/page.hpp"
#include "morla_library/layout/place.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/text/text.hpp"

namespace layout_test {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using lib::foundations::content::Content;
using lib::foundations::smart::Smart;
using lib::foundations::styles::Property;
using lib::foundations::styles::StyleChain;
using lib::foundations::styles::Styles;
using lib::layout::Abs;
using lib::layout::Length;
using lib::layout::Rel;
using lib::realize::StyledPiece;

// Each entry of a footnote gets one more footnote in it (to test nesting).
inline bool g_nest_footnotes = false;

// The salt separates elements that share a span, such as those built without one; the same span
// and salt give the same key again.
inline morla_utils::Hash128 key_of(morla_syntax::Span span, std::uint64_t salt) {
    return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(span.raw());
        h.write_u64(salt);
    });
}

struct Realiser {
    lib::engine::Engine& engine;
    lib::introspection::locator::SiblingLocator& locator;
    lib::realize::RealizeArenas& arenas;
    std::vector<StyledPiece> out;
    // Raised before each use, so located elements take salts 1, 2, 3 and so on, while 0 stays free
    // for the end tags of footnotes.
    std::uint64_t counter = 0;

    // Content that already has a location keeps it and uses up no salt.
    Content located(const Content& c) {
        if (c.location()) return c;
        Content copy = c;
        // The input belongs to the caller, so the copy gets its own storage before the location is
        // written into it.
        copy.make_unique();
        copy.set_location(locator.next_location(engine, key_of(c.span(), ++counter), c.span()));
        return copy;
    }

    // A piece keeps addresses, and both parameters end with this call, so content and chain move
    // into the arenas first.
    void push(Content c, StyleChain chain) {
        const Content& stored = arenas.store(std::move(c));
        out.push_back({&stored, &arenas.store_chain(chain)});
    }

    void tag(lib::introspection::tag::Tag t, StyleChain chain) {
        push(lib::foundations::content::content_new(lib::introspection::tag::TagElem{std::move(t)}), chain);
    }

    // Depth first, in document order: sequences and styles vanish into the recursion, and what
    // remains becomes pieces. Branches that make new content go through push; only the last one
    // may keep the address it was given.
    void walk(const Content& c, StyleChain chain) {
        namespace fc = lib::foundations::content;
        if (const auto* seq = c.to_packed<fc::SequenceElem>()) {
            for (const Content& child : seq->children) walk(child, chain);
        } else if (const auto* styled = c.to_packed<fc::StyledElem>()) {
            // The inner chain points at its parent and at the styles. The parameter dies when this
            // call returns, but pieces made below still refer to it, so both are stored in the
            // arena.
            const StyleChain& parent = arenas.store_chain(chain);
            const Styles& s = arenas.store_styles(styled->styles);
            walk(styled->child, StyleChain(s, &parent));
        } else if (const auto* entry = c.to_packed<lib::model::footnote::FootnoteEntry>()) {
            // The entry's note must be a footnote whose body is content, since the pointer to it
            // is followed unchecked.
            walk(*entry->note.as<lib::model::footnote::FootnoteElem>().body.content(), chain);
            if (g_nest_footnotes) {
                lib::model::footnote::FootnoteElem nested;
                nested.body = entry->note.as<lib::model::footnote::FootnoteElem>().body;
                // This ends in the footnote branch below, which emits tags without descending into
                // the body, so the walk does not recurse endlessly here.
                walk(lib::foundations::content::content_new(std::move(nested)).spanned(c.span()), chain);
            }
        } else if (c.is<lib::model::footnote::FootnoteElem>()) {
            // The location must exist before the tags are made: the start tag carries the located
            // note, and the end tag names the same location.
            const Content note = located(c);
            tag(lib::introspection::tag::Tag::start_of(note, {}), chain);
            tag(lib::introspection::tag::Tag::end_at(*note.location(), key_of(c.span(), 0), {}), chain);
        } else if (c.is<lib::layout::place::PlaceElem>()) {
            push(located(c), chain);
        } else {
            // Unchanged content is the caller's, alive for the whole layout:
            // kept by address, as realisation does.
            out.push_back({&c, &arenas.store_chain(chain)});
        }
    }
};

// The mode is ignored, so every kind of realisation gets the same flat walk.
inline lib::diag::SourceResult<std::vector<StyledPiece>> test_realize(
    lib::realize::RealizeMode, lib::engine::Engine& engine, lib::introspection::locator::SiblingLocator& loc,
    lib::realize::RealizeArenas& arenas, const Content& content, StyleChain styles) {
    Realiser r{engine, loc, arenas, {}};
    r.walk(content, styles);
    // The list is a member of a local, which a plain return would copy rather than move.
    return std::move(r.out);
}

inline const lib::engine::Routines& test_routines() {
    // Built once, on the first call, and kept until the program ends, so each Env can hold its
    // address.
    static const lib::engine::Routines kRoutines = [] {
        lib::engine::Routines r;
        r.realize = &test_realize;
        morla_layout::install_layout_routines(r);
        return r;
    }();
    return kRoutines;
}

// The engine is wired to the members declared before it, which are therefore destroyed after it. A
// copied Env would copy that wiring instead of redoing it, so pass it by reference.
struct Env {
    lib::diag::Sink sink;
    lib::introspection::introspector::EmptyIntrospector introspector;
    lib::engine::Route route;
    lib::engine::Engine engine;

    Env() {
        engine.routines = &test_routines();
        engine.introspector = lib::engine::TrackedIntrospector(introspector);
        engine.sink = lib::engine::TrackedSink(sink);
        engine.route = lib::engine::TrackedRoute(route);
    }
};

// ---- content builders -------------------------------------------------------------

inline Length pt(double v) { return Length::from_abs(Abs::pt(v)); }
inline Rel rel_pt(double v) { return Rel::from_length(pt(v)); }

inline Content seq(std::vector<Content> children) {
    morla_utils::CowVec<Content> v;
    for (Content& c : children) v.push_back(std::move(c));
    return lib::foundations::content::sequence_new(std::move(v));
}

inline Content styled(Content c, std::vector<Property> props) {
    Styles s;
    for (Property& p : props) s.push(std::move(p));
    return lib::foundations::styles::content_styled_with_map(std::move(c), std::move(s));
}

// Designated initialisers must name these fields in this order. An unset width, height or body
// leaves the element's own default.
struct BlockOpts {
    std::optional<Rel> width = std::nullopt;
    std::optional<lib::layout::Sizing> height = std::nullopt;
    std::optional<bool> breakable = std::nullopt;
    std::optional<bool> sticky = std::nullopt;
    std::optional<Content> body = std::nullopt;
    std::optional<lib::foundations::smart::Smart<lib::layout::Spacing>> above = std::nullopt;
    std::optional<lib::foundations::smart::Smart<lib::layout::Spacing>> below = std::nullopt;
};

inline Content block(BlockOpts o, std::uint64_t span = 0) {
    lib::layout::container::BlockElem b;
    if (o.width) b.width = Smart<Rel>::custom(*o.width);
    if (o.height) b.height = *o.height;
    b.breakable = o.breakable;
    b.sticky = o.sticky;
    if (o.body) b.body = std::optional<lib::layout::BlockBody>(lib::layout::BlockBody(*o.body));
    b.above = o.above;
    b.below = o.below;
    Content c = lib::foundations::content::content_new(std::move(b));
    // Zero leaves the block without a span. Otherwise 1 becomes 2^48 + 3 and 2 becomes 2^48 + 4,
    // so different small numbers give different spans. The shift needs the 64-bit operand, as an
    // int is too narrow for it.
    if (span) c.set_span(morla_syntax::Span((std::uint64_t(1) << 48) | (span + 2)));
    return c;
}

// There is no body, so the size comes from the two lengths alone.
inline Content fixed_block(double w_pt, double h_pt, std::uint64_t span = 0) {
    return block({.width = rel_pt(w_pt), .height = lib::layout::Sizing::rel(rel_pt(h_pt))}, span);
}

inline Content pagebreak(std::optional<lib::foundations::enums::PageParity> to = std::nullopt,
                         bool weak = false) {
    lib::layout::PagebreakElem p;
    if (to) p.to = std::optional<lib::foundations::enums::PageParity>(*to);
    // Only true is written, so a false argument leaves the field untouched instead of setting it
    // explicitly.
    if (weak) p.weak = true;
    return lib::foundations::content::content_new(std::move(p));
}

inline Content vspace(Length amount, bool weak = false) {
    lib::layout::spacing::VElem v;
    v.amount = lib::layout::Spacing::rel(Rel::from_length(amount));
    if (weak) v.weak = true;
    return lib::foundations::content::content_new(std::move(v));
}

// Page width, height and uniform margin in points.
inline std::vector<Property> page(double w, double h, double margin) {
    using lib::layout::PageElem;
    lib::layout::PageMargin m;
    // All four sides are present and custom, none auto: page(100, 200, 10) leaves an area of 80 by
    // 180 points inside the margins.
    m.sides = lib::layout::Sides<std::optional<lib::layout::SmartRel>>::splat(
        std::optional<lib::layout::SmartRel>(lib::layout::SmartRel(rel_pt(margin))));
    return {el::property<PageElem, PageElem::kWidth>(Smart<Length>::custom(pt(w))),
            el::property<PageElem, PageElem::kHeight>(Smart<Length>::custom(pt(h))),
            el::property<PageElem, PageElem::kMargin>(lib::layout::SmartMargin::custom(m))};
}

// The sink and route belong to the Env, so calls with the same Env share them; use a fresh one for
// independent results.
inline lib::diag::SourceResult<morla_layout::pages::PagedDocument> layout(Env& env, const Content& content,
                                                                          StyleChain styles = StyleChain()) {
    return morla_layout::layout_document(env.engine, content, styles);
}

// Gives an empty string when there are no errors, and otherwise a copy that does not depend on the
// list.
inline std::string first_message(const lib::diag::DiagnosticList& errors) {
    return errors.empty() ? std::string() : std::string(errors[0].message.view());
}

}  // namespace layout_test
