// The outline capability's identity, the entry element, its cast and the
// parts of its lines that need no layout.
#include "morla_library/model/outline.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/repeat.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/text/translations.hpp"
#include "morla_utils/panic.hpp"

// Turns the elements an outline targets into entries and lays each entry out as an indented block
// with a prefix, a body, a fill and a page number. outline_entries queries the introspector and
// wraps each kept element in an OutlineEntry, whose text, numbers and page then come through the
// element's Outlinable capability. The outline hands itself to its entries through a style
// property, so outline_entry_indented can run only where that property is set. With automatic
// indent, each prefixed entry leaves a PrefixInfo record of the room it needs, and entries read
// these records back through the introspector to align their levels. Thread-local and process-wide
// caches share the parts that repeat between entries. The native functions at the end check
// arguments and forward to these operations.
MORLA_DEFINE_ELEMENT(morla_library::model::outline::OutlineEntry)
MORLA_DEFINE_ELEMENT(morla_library::model::outline::OutlineElem)
MORLA_DEFINE_ELEMENT(morla_library::model::outline::PrefixInfo)

namespace morla_library::model::outline {

namespace fnd = foundations;
using diag::HintedString;
using diag::SourceResult;
using fnd::args::Args;
using fnd::context::Context;
using fnd::native::NativeFuncRecord;
using morla_utils::err;

// Capabilities are told apart by the address of their tag, as the comparison in
// OutlineElem::capability shows, so the tag needs exactly one definition in the program.
const fnd::content::CapabilityTag Outlinable::kTag{"Outlinable"};

// ---- the cast and the enclosing outline ---------------------------------------------------

diag::HintedResult<Content> outline_entry_from_value(Value v) {
    // Two steps can fail here: a value that does not convert to content returns the content cast's
    // own error, while content of another element gets the message below.
    MORLA_TRY_ASSIGN(Content c, fnd::cast::content_from_value(std::move(v)));
    if (c.is<OutlineEntry>()) return c;
    return err(HintedString("expected outline entry"));
}

// Finds the outline that outline_style_defaults put on the chain. The result is empty both when
// the property was never set and when it was set to nothing, so callers have one case to handle.
std::optional<Content> outline_entry_enclosing_outline(const fnd::styles::StyleChain& chain) {
    const auto* outline = fnd::styles::style_chain_get<std::optional<Content>>(
        chain, fnd::content::element_of<OutlineEntry>(), OutlineEntry::kOutlineField);
    return outline ? *outline : std::nullopt;
}

// The write side of outline_entry_enclosing_outline. Both must use the same element record, field
// and value type, or the lookup would not find what was stored.
fnd::styles::Property outline_entry_outline_property(Content outline) {
    return fnd::styles::Property::make<std::optional<Content>>(
        fnd::content::element_of<OutlineEntry>(), OutlineEntry::kOutlineField, std::move(outline));
}

// ---- the operations -------------------------------------------------------------------------

namespace {

// Null when the element does not have the capability, so a caller has to test the result before
// using it.
const Outlinable* outlinable_of(const Content& elem) { return elem.elem().capability_of<Outlinable>(); }

// Names the element in the message, so a user whose selector matched the wrong thing can see which
// element was refused.
HintedString cannot_outline(const Content& elem) {
    return HintedString(diag::concat({"cannot outline ", elem.elem().name}));
}

}  // namespace

// The two failures are kept apart on purpose: an outlinable element that merely has no location
// gets a hint about show rules, while an element that can never be outlined gets the general
// refusal.
diag::HintedResult<fnd::content::Location> outline_entry_location(const OutlineEntry& entry) {
    if (std::optional<fnd::content::Location> location = entry.element.location()) return *location;
    if (outlinable_of(entry.element)) {
        return err(HintedString(diag::concat({entry.element.elem().name, " must have a location"}),
                                {"try using a show rule to customize the outline.entry instead"}));
    }
    return err(cannot_outline(entry.element));
}

// Needs neither a location nor a context, unlike the prefix and the page, so it also works for an
// element that was never placed. The error is a bare message, and callers attach the span.
diag::StrResult<Content> outline_entry_body(const OutlineEntry& entry) {
    const Outlinable* o = outlinable_of(entry.element);
    if (!o) return err(diag::concat({"cannot outline ", entry.element.elem().name}));
    return o->body(entry.element);
}

SourceResult<std::optional<Content>> outline_entry_prefix(const OutlineEntry& entry, engine::Engine& engine,
                                                          const Context& context, morla_syntax::Span span) {
    const Outlinable* o = outlinable_of(entry.element);
    if (!o) return err(diag::error_at_span_list_lib(span, cannot_outline(entry.element)));
    // An unnumbered element has no prefix, located or not.
    const numbering::Numbering* numbering = o->refable.numbering(entry.element);
    // This return has to come before the location lookup. Otherwise an unnumbered element without
    // a location would give an error instead of an empty prefix.
    if (!numbering) return std::optional<Content>();
    MORLA_TRY_ASSIGN(fnd::content::Location location,
                     diag::hinted_at_span(outline_entry_location(entry), span));
    MORLA_TRY_ASSIGN(fnd::styles::StyleChain styles,
                     diag::hinted_at_span(fnd::context::tracked_context_styles(context), span));
    // The element chooses its own counter, whose value is displayed as it stands at the element's
    // location and not at the outline's. The element then turns the formatted numbers into its
    // full prefix.
    const introspection::counter::Counter counter = o->refable.counter(entry.element);
    MORLA_TRY_ASSIGN(Content numbers, introspection::counter::counter_display_numbered(
                                          counter.key, engine, location, styles, *numbering, span));
    return std::optional<Content>(o->prefix(entry.element, std::move(numbers)));
}

SourceResult<Content> outline_entry_page(const OutlineEntry& entry, engine::Engine& engine,
                                         const Context& context, morla_syntax::Span span) {
    MORLA_TRY_ASSIGN(fnd::content::Location location,
                     diag::hinted_at_span(outline_entry_location(entry), span));
    MORLA_TRY_ASSIGN(fnd::styles::StyleChain styles,
                     diag::hinted_at_span(fnd::context::tracked_context_styles(context), span));
    // A null pointer means the page has no numbering of its own. The fallback below then formats
    // the number in Arabic style, so an entry shows a page number even on unnumbered pages.
    const numbering::Numbering* page_numbering =
        introspection::ask(engine.introspector).page_numbering(location);
    // Leaves a note in the sink that this result depended on the page numbering at the location.
    // An answer taken from the introspector is paired with such a record here, as it is for the
    // queries below.
    engine::sink_push_introspection(
        engine.sink, morla_utils::make_arc<introspection::query::PageNumberingIntrospection>(location, span));
    return introspection::counter::counter_display_numbered(
        introspection::counter::CounterKey::page(), engine, location, styles,
        page_numbering ? *page_numbering : numbering::numbering_arabic(), span);
}

// ---- the outline element ---------------------------------------------------------------------

fnd::selector::Selector outline_default_target() {
    // Built on the first call and then copied out, so callers share one selector for all headings.
    static const fnd::selector::Selector kHeadings =
        fnd::selector::Selector::elem(fnd::content::element_of<heading::HeadingElem>());
    return kHeadings;
}

diag::HintedResult<OutlineIndent> OutlineIndentCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(auto indent, fnd::args::RelOrFuncCast::cast(std::move(v)));
    // The general cast accepts either a relative length or a function. Anything else has already
    // failed above, so the std::get below cannot meet a third alternative.
    if (const layout::Rel* r = std::get_if<layout::Rel>(&indent)) return OutlineIndent(*r);
    return OutlineIndent(std::get<fnd::func::Func>(std::move(indent)));
}

Content outline_entry_default_fill() {
    // One shared content object, made on first use: a dot repeated with a gap of 0.15em. Since
    // each call returns the same content, the pointer comparison in fill_box can succeed from one
    // entry to the next.
    static const Content kFill = [] {
        layout::repeat::RepeatElem r;
        r.body = text::text_elem_from_str(fnd::Str("."));
        r.gap = layout::Length::from_em(layout::Em(0.15));
        return fnd::content::content_new(std::move(r));
    }();
    return kFill;
}

// Styles that apply inside the outline, computed from the chain around it. They change headings,
// paragraphs and blocks within the outline and leave the rest of the document as it was.
fnd::styles::Styles outline_style_defaults(const Content& outline, const fnd::styles::StyleChain& chain) {
    fnd::styles::Styles out;
    out.push(el::property<heading::HeadingElem, 5>(false));
    out.push(el::property<heading::HeadingElem, 3>(heading::no_numbering()));
    out.push(el::property<par::ParElem, 2>(false));
    // Read from the surrounding chain and reused as block spacing, so that entries, which are
    // separate blocks, sit as far apart as lines of a paragraph do.
    const layout::Length leading = el::get_from_styles<par::ParElem, 0>(chain);
    out.push(el::property<layout::container::BlockElem, 9>(
        fnd::smart::Smart<layout::Spacing>::custom(layout::Spacing::rel(layout::Rel::from_length(leading)))));
    // This is what makes entries work: outline_entry_indented fails with an error if it cannot
    // find the outline on its style chain.
    out.push(outline_entry_outline_property(outline));
    return out;
}

const void* OutlineElem::capability(fnd::content::CapabilityId id) {
    static const fnd::content::ShowSettable kShowSet{&outline_style_defaults};
    // The show-set table carries a function pointer, so it is returned as an object. The remaining
    // capabilities handled here are plain markers that carry no data.
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSet;
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::content::Taggable>(id);
}

std::optional<morla_utils::CompactStr> OutlineElem::local_name(std::string_view lang,
                                                               std::string_view region) {
    return text::local_name_term(lang, region, "outline");
}

fnd::scope::Scope OutlineElem::scope() { return outline_scope(); }

std::optional<Content> outline_title_heading(const Content& outline, const fnd::styles::StyleChain& styles) {
    // Three cases follow: automatic gives a term in the text language, content given by the user
    // is taken as it is, and an explicit none gives no heading at all.
    const fnd::smart::Smart<std::optional<Content>> title =
        el::get_resolved<&OutlineElem::title>(outline.as<OutlineElem>(), styles);
    Content body = Content::empty();
    if (title.is_auto()) {
        const text::Locale locale = text::locale_from_styles(styles);
        body =
            text::text_elem_from_str(fnd::Str(text::localized_term(locale.lang, locale.region, "outline")));
    } else if (title.get()) {
        body = *title.get();
    } else {
        return std::nullopt;
    }
    heading::HeadingElem h;
    // The outline's span is put on the heading, so messages about the title point at the outline.
    h.body = std::move(body);
    h.depth = 1;
    return fnd::content::content_new(std::move(h)).spanned(outline.span());
}

// Keeps the order in which the introspector returns the elements. An empty query gives an empty
// list and not an error.
SourceResult<std::vector<Content>> outline_entries(const Content& outline, engine::Engine& engine,
                                                   const fnd::styles::StyleChain& styles) {
    const OutlineElem& o = outline.as<OutlineElem>();
    const fnd::selector::Selector target = el::get_resolved<&OutlineElem::target>(o, styles);
    const introspection::introspector::ContentList found =
        introspection::ask(engine.introspector).query(target);
    // The query is noted in the sink together with the outline's span, even when nothing was
    // found, because an empty answer is also something the result depends on.
    engine::sink_push_introspection(
        engine.sink, morla_utils::make_arc<introspection::query::QueryIntrospection>(target, outline.span()));
    const std::optional<std::uint64_t> depth = el::get_resolved<&OutlineElem::depth>(o, styles);
    // Without a depth the limit is the largest value, so no level exceeds it. With a depth of 2,
    // levels 1 and 2 pass the test below and level 3 is skipped.
    const std::uint64_t limit = depth.value_or(UINT64_MAX);
    std::vector<Content> entries;
    entries.reserve(found.size());
    for (const Content& elem : found) {
        const Outlinable* cap = outlinable_of(elem);
        // This check stands before the filters, so a single element that cannot be outlined fails
        // the whole outline, whatever its depth would have been.
        if (!cap) return err(diag::error_at_span_list_lib(outline.span(), cannot_outline(elem)));
        const std::uint64_t level = cap->level(elem);
        if (!cap->outlined(elem) || level > limit) continue;
        OutlineEntry entry;
        // The entry stores a signed level, so a level beyond the signed range is capped first.
        // Without the cap the conversion would give a negative number.
        entry.level = static_cast<std::int64_t>(std::min<std::uint64_t>(level, INT64_MAX));
        entry.element = elem;
        entries.push_back(fnd::content::content_new(std::move(entry)).spanned(outline.span()));
    }
    return entries;
}

// ---- prefix records --------------------------------------------------------------------------

SourceResult<Content> PrefixInfo::construct(engine::Engine&, Args& args) {
    // User code cannot make one of these. In this code they are built only by
    // outline_entry_indented, so level and inset come from a real measurement.
    return el::construct_refused(args);
}

const void* PrefixInfo::capability(fnd::content::CapabilityId id) {
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::selector::NotQueryable>(id);
}

void PrefixInfo::hash_internal(morla_utils::Hasher& h) const {
    // These are the two fields that level_widths reads from a record.
    h.write_u64(level);
    h.write_f64(inset.to_raw());
}

namespace {

// The widest prefix of each level, from the records of one outline. A few
// levels are kept without a heap allocation.
class LevelWidths {
public:
    // Levels count from one. Level zero, a level past the end and a level that no record mentioned
    // all give an empty result, and the caller puts its fallback width there.
    std::optional<layout::Abs> at(std::uint64_t level) const {
        if (level == 0 || level > size_) return std::nullopt;
        const Slot& s = level <= kInline ? inline_[level - 1] : heap_[level - 1 - kInline];
        return s.set ? std::optional<layout::Abs>(s.width) : std::nullopt;
    }
    // Grows the table up to the level, then keeps the larger width. With widen(6, w) on an empty
    // table, size_ goes from 0 to 6, heap_ receives two slots, and level 6 lands in heap_[1],
    // since 6 - 1 - 4 = 1. Levels passed over on the way stay unset.
    void widen(std::uint64_t level, layout::Abs width) {
        if (level == 0) return;
        while (size_ < level) {
            // A heap slot is added only once the inline ones are used up, which keeps size_ equal
            // to the inline slots in use plus heap_.size(). The index formulas here and in at()
            // depend on that.
            if (size_ >= kInline) heap_.push_back({});
            ++size_;
        }
        Slot& s = level <= kInline ? inline_[level - 1] : heap_[level - 1 - kInline];
        // The first width is taken whatever its value, because the slot's initial width is not a
        // measurement. Later ones count only when they are wider.
        if (!s.set || width > s.width) s.width = width;
        s.set = true;
    }

private:
    // The flag separates a level recorded with zero width from a level with no record at all.
    struct Slot {
        layout::Abs width;
        bool set = false;
    };
    static constexpr std::size_t kInline = 4;
    Slot inline_[kInline]{};
    std::vector<Slot> heap_;
    std::uint64_t size_ = 0;
};

// Levels deeper than this add no room of their own (a record claims its
// level, and a hostile level must not grow the table without bound).
constexpr std::uint64_t kMaxAlignedLevel = 1000;

// Memoised process-wide by the content of the queried list: the entries of
// one outline in one pass share one computation.
morla_utils::Arc<LevelWidths> level_widths(const introspection::introspector::ContentList& records) {
    struct Cache {
        std::mutex mutex;
        std::unordered_map<morla_utils::Hash128, morla_utils::Arc<LevelWidths>> map;
    };
    // Allocated once and never freed, so no destructor runs at exit while another thread might
    // still use the cache.
    static Cache* const cache = new Cache();
    const morla_utils::Hash128 key = records.hash128();
    {
        // The lock covers only the lookup and, later, the insertion. Two threads may therefore
        // compute the same widths at once, which costs time but gives equal results.
        std::lock_guard<std::mutex> lock(cache->mutex);
        if (auto it = cache->map.find(key); it != cache->map.end()) return it->second;
    }
    auto widths = morla_utils::make_arc<LevelWidths>();
    for (const Content& c : records) {
        const PrefixInfo* info = c.to_packed<PrefixInfo>();
        if (!info) morla_utils::panic("a prefix query found another element");
        // Deeper levels are folded into the last slot: a record at level 5000 widens level 1000.
        // Reads in outline_entry_indented cap the level in the same way.
        widths->widen(std::min(info->level, kMaxAlignedLevel), info->inset);
    }
    morla_utils::Arc<LevelWidths> shared(std::move(widths));
    std::lock_guard<std::mutex> lock(cache->mutex);
    // Bounds the memory by dropping the whole map once it holds more than 4096 results. Tables
    // already handed out stay alive through their own Arc.
    if (cache->map.size() > 4096) cache->map.clear();
    // If another thread has stored this key in the meantime, emplace leaves that entry in place.
    // The local table is returned either way.
    cache->map.emplace(key, shared);
    return shared;
}

// Replaces infinities and NaN by zero, so that an extreme font size, gap or indent does not spread
// through the later sums into the block's inset.
layout::Abs finite_or_zero(layout::Abs a) { return std::isfinite(a.to_raw()) ? a : layout::Abs::zero(); }

layout::Abs em_at(double em, layout::Abs size) { return finite_or_zero(size * em); }

// The spacing of an indented entry, shared: entries of one level mostly
// hang by the same amounts, so the thread keeps the last few made.
Content h_amount(layout::Abs amount, morla_syntax::Span span) {
    struct Made {
        double raw;
        Content h;
    };
    thread_local std::array<std::optional<Made>, 4> made;
    thread_local std::size_t next = 0;
    const double raw = amount.to_raw();
    for (const std::optional<Made>& m : made) {
        // Compares the bits and not the numbers, so 0.0 and -0.0 count as different amounts and a
        // NaN matches itself. The caller's span goes on a copy, which lets entries with different
        // spans share one slot.
        if (m && std::memcmp(&m->raw, &raw, sizeof raw) == 0) return Content(m->h).spanned(span);
    }
    layout::spacing::HElem h;
    h.amount = layout::Spacing::rel(layout::Rel::from_length(layout::Length::from_abs(amount)));
    Content out = fnd::content::content_new(std::move(h));
    // The content is stored before it gets a span. The index then moves round the four slots, so
    // the oldest one is overwritten next.
    made[next] = Made{raw, out};
    next = (next + 1) % made.size();
    return std::move(out).spanned(span);
}

// The query for the prefix records of one outline, with the record of the
// query that every entry of that outline leaves: the same for all of them,
// so the thread keeps the last one made rather than one per entry.
struct PrefixQuery {
    fnd::selector::Selector selector;
    morla_utils::Arc<diag::Introspection> record;
};

// Returns a reference into thread-local storage. It stays valid only until this thread asks for a
// different outline or span, so use it at once and do not keep it.
const PrefixQuery& prefix_query(fnd::content::Location outline, morla_syntax::Span span) {
    struct Made {
        morla_utils::Hash128 outline;
        std::uint64_t span;
        PrefixQuery query;
    };
    thread_local std::optional<Made> last;
    // The span is part of the key because it is stored inside the query record. Reusing a record
    // with another span would attach it to the wrong place in the source.
    if (!last || !(last->outline == outline.hash()) || last->span != span.raw()) {
        // The filter compares a record's field with the location of this outline, so two outlines
        // in one document do not widen each other's levels.
        fnd::selector::Selector sel = fnd::selector::Selector::elem_where(
            fnd::content::element_of<PrefixInfo>(),
            morla_utils::CowVec<fnd::selector::FieldFilter>{
                fnd::selector::FieldFilter{0, introspection::location::location_value(outline)}});
        morla_utils::Arc<diag::Introspection> record =
            morla_utils::make_arc<introspection::query::QueryIntrospection>(sel, span);
        // The selector is moved only here, after the record above was built from it.
        last.emplace(Made{outline.hash(), span.raw(), PrefixQuery{std::move(sel), std::move(record)}});
    }
    return last->query;
}

}  // namespace

// Computes two lengths: start, where the prefix begins, and hang, the room from there to the inner
// content. The block is inset by their sum and the prefix is pulled back into that room, so
// wrapped lines of the inner content align under its first line and not under the prefix.
SourceResult<Content> outline_entry_indented(const OutlineEntry& entry, engine::Engine& engine,
                                             const Context& context, morla_syntax::Span span,
                                             std::optional<Content> prefix, Content inner, layout::Length gap,
                                             std::optional<layout::Abs> prefix_width) {
    MORLA_TRY_ASSIGN(fnd::styles::StyleChain styles,
                     diag::hinted_at_span(fnd::context::tracked_context_styles(context), span));
    const std::optional<Content> outline = outline_entry_enclosing_outline(styles);
    if (!outline) {
        return err(diag::error_at_span_list(span, morla_utils::CompactStr("must be called within the context "
                                                                          "of an outline")));
    }
    const std::optional<fnd::content::Location> outline_loc = outline->location();
    if (!outline_loc) morla_utils::panic("an enclosing outline has no location");
    // Resolved on the enclosing outline and not on the entry, so its entries all follow one indent
    // setting.
    const fnd::smart::Smart<OutlineIndent> indent =
        el::get_resolved<&OutlineElem::indent>(outline->as<OutlineElem>(), styles);
    const layout::Abs size = text::effective_font_size(styles);
    // The entry's level may be zero or negative. Raising it to at least one keeps the unsigned
    // level - 1 below from wrapping round to a huge number.
    const std::uint64_t level = static_cast<std::uint64_t>(std::max<std::int64_t>(entry.level, 1));

    layout::Abs w, need;
    // A width supplied by the caller saves a layout run. It has to be the natural width of this
    // prefix, because the spacing after the prefix is computed from it.
    if (prefix && prefix_width) {
        w = *prefix_width;
    } else if (prefix) {
        // Measures the prefix in unlimited space, so it is not wrapped. The locator is tied to the
        // outline's location and marks this layout as a measurement, separate from the real
        // placement of the same prefix.
        const introspection::locator::LocatorLink link(
            introspection::locator::MeasureAnchor{span, *outline_loc});
        const introspection::locator::Locator locator(morla_utils::Hash128{}, &link);
        MORLA_TRY_ASSIGN(layout::frame::Frame frame,
                         engine.routines_ref().layout_frame(
                             engine, *prefix, locator, styles,
                             layout::Size{layout::Abs::inf(), layout::Abs::inf()}, false, false));
        w = frame.width();
    }
    // The room this entry needs by itself. A prefix 18pt wide with a gap of 0.5em at a font size
    // of 10pt needs 23pt.
    if (prefix) need = finite_or_zero(w + text::deco::length_resolve_at(gap, size));

    layout::Rel start;
    layout::Abs hang;
    std::optional<Content> record;
    // Fixed indent: each level below the first adds the same amount. An indent of 2em puts level 1
    // at 0em and level 3 at 4em. The hang is just this entry's own need, so inner parts align only
    // where prefixes are equally wide.
    if (!indent.is_auto() && indent.get().rel()) {
        const layout::Rel r = *indent.get().rel();
        const double n = static_cast<double>(level - 1);
        start = layout::Rel{layout::Ratio(r.rel.get() * n),
                            layout::Length{finite_or_zero(r.abs.abs * n), layout::Em(r.abs.em.get() * n)}};
        if (prefix) hang = need;
    } else if (!indent.is_auto()) {
        // The function receives the level counted from zero, so a top-level entry passes 0. Its
        // result must cast to a relative length, and a failure is reported at the entry's span.
        const std::uint64_t below = level - 1;
        MORLA_TRY_ASSIGN(Value v,
                         fnd::func::call_func_with_integers(*indent.get().func(), engine, context,
                                                            std::span<const std::uint64_t>(&below, 1)));
        MORLA_TRY_ASSIGN(start, diag::hinted_at_span(fnd::args::RelCast::cast(std::move(v)), span));
        if (prefix) hang = need;
    } else {
        // Automatic indent: an entry starts where the inner content of the level above it starts.
        // If the records show widest needs of 20pt at level 1 and 30pt at level 2, a level 3 entry
        // starts at 50pt.
        const PrefixQuery& query = prefix_query(*outline_loc, span);
        const introspection::introspector::ContentList records =
            introspection::ask(engine.introspector).query(query.selector);
        engine::sink_push_introspection(engine.sink, query.record);
        const morla_utils::Arc<LevelWidths> widths = level_widths(records);
        // Stands in for a level without a record, for instance when the introspector has none yet.
        // At a font size of 10pt it is 12pt.
        const layout::Abs fallback = em_at(1.2, size);
        layout::Abs sum;
        // Caps the loop however deep the entry claims to be. At level 1003 the loop adds levels 1
        // to 1000, and the two left over are added below as two fallback widths in one
        // multiplication.
        const std::uint64_t upto = std::min(level - 1, kMaxAlignedLevel);
        for (std::uint64_t l = 1; l <= upto; ++l) sum = sum + widths->at(l).value_or(fallback);
        if (level - 1 > upto) sum = sum + fallback * static_cast<double>(level - 1 - upto);
        start = layout::Rel::from_length(layout::Length::from_abs(finite_or_zero(sum)));
        if (prefix) {
            const layout::Abs widest = widths->at(std::min(level, kMaxAlignedLevel)).value_or(fallback);
            // The records may lag behind the present prefix. Taking the larger value gives a
            // prefix its full room even if it is wider than anything recorded.
            hang = need > widest ? need : widest;
            PrefixInfo info;
            info.key = *outline_loc;
            info.level = level;
            // Records the need and not the hang. The hang already includes the widest recorded
            // value, so storing it would keep a level from ever becoming narrower again.
            info.inset = need;
            record = fnd::content::content_new(std::move(info)).spanned(span);
        }
    }

    Content body = inner;
    if (prefix) {
        pdf::PdfMarkerTag tag;
        tag.kind = pdf::PdfMarkerKind::Label;
        // Has to be read before the prefix is moved into the tag on the next line.
        const morla_syntax::Span prefix_span = prefix->span();
        tag.body = std::move(*prefix);
        morla_utils::CowVec<Content> items;
        items.reserve(5);
        if (record) items.push_back(std::move(*record));
        // Steps back over the hang, sets the prefix, then fills what is left of it. With a hang of
        // 30pt and a prefix of 18pt that is -30, +18 and +12, which sums to zero, so the inner
        // content begins exactly at the block's inset edge.
        items.push_back(h_amount(-hang, span));
        items.push_back(fnd::content::content_new(std::move(tag)).spanned(prefix_span));
        items.push_back(h_amount(hang - w, span));
        items.push_back(std::move(inner));
        body = fnd::content::content_sequence(std::move(items));
    }
    layout::Rel side = start;
    // Only the absolute part grows, while ratio and em parts of the indent stay relative. With a
    // start of 50pt and a hang of 30pt the inset is 80pt, which is also where automatic indent
    // starts the next level's prefixes when 30pt is the widest need.
    side.abs.abs = finite_or_zero(side.abs.abs + hang);
    layout::RelSides inset{};
    // The inset goes on the side where text begins, so the indent follows the writing direction.
    // Left-to-right text takes the default branch.
    switch (layout::text_dir_from_styles(styles)) {
        case layout::Dir::Rtl:
            inset.right = side;
            break;
        case layout::Dir::Ttb:
            inset.top = side;
            break;
        case layout::Dir::Btt:
            inset.bottom = side;
            break;
        default:
            inset.left = side;
            break;
    }
    layout::container::BlockElem block;
    block.body = std::optional<layout::BlockBody>(std::move(body));
    block.inset = layout::container::shared_inset(inset);
    return fnd::content::content_new(std::move(block)).spanned(span);
}

namespace {

// The box that stretches the fill between body and page: the same for every
// entry of an outline, so the thread keeps the last one made.
Content fill_box(const Content& fill) {
    struct Made {
        Content fill;
        Content box;
    };
    thread_local std::optional<Made> last;
    // Identity is tested by pointer and by span. Equal content in a different object just rebuilds
    // the box, which costs a little time but is still correct.
    if (!last || !last->fill.ptr_eq(fill) || last->fill.span().raw() != fill.span().raw()) {
        layout::container::BoxElem box;
        // A fractional width takes up the free space of the line, which pushes the page number to
        // the far end.
        box.width = layout::Sizing::fr(layout::Fr(1.0));
        box.body = std::optional<Content>(fill);
        last = Made{fill, fnd::content::content_new(std::move(box))};
    }
    return last->box;
}

}  // namespace

// Puts the finished parts in order and does no counting or lookup itself, so a caller that already
// has the body and page can use it directly. outline_entry_inner is the variant that obtains them
// first.
SourceResult<Content> entry_line(const OutlineEntry& entry, const Context& context, morla_syntax::Span span,
                                 Content body, Content page) {
    MORLA_TRY_ASSIGN(fnd::styles::StyleChain styles,
                     diag::hinted_at_span(fnd::context::tracked_context_styles(context), span));
    // The parts every entry has alike are made once, not once per entry and
    // pass.
    static const Content* const kSpace = new Content(fnd::content::content_new(text::SpaceElem{}));
    // U+202B opens a right-to-left embedding, U+202C closes it, and U+2060 is the word joiner,
    // which forbids a line break at its position.
    static const Content* const kEmbed = new Content(text::text_elem_from_str(fnd::Str("\u202B")));
    static const Content* const kPop = new Content(text::text_elem_from_str(fnd::Str("\u202C")));
    static const Content* const kJoiner = new Content(text::text_elem_from_str(fnd::Str("\u2060")));
    const bool rtl = layout::text_dir_from_styles(styles) == layout::Dir::Rtl;
    const std::optional<Content> fill = el::get_resolved<&OutlineEntry::fill>(entry, styles);
    // Exactly the room the line takes: every entry of an outline holds its
    // list until the pass ends.
    morla_utils::CowVec<Content> items;
    // Counts body, filler and the final joiner with the page. Left-to-right with a fill gives 1 +
    // 3 + 2 = 6 items, right-to-left with a fill gives 8. Adjust the sum when adding a part.
    items.reserve((rtl ? 3 : 1) + (fill ? 3 : 1) + 2);
    if (rtl) {
        // Only the body is embedded. The embedding is closed before the fill, so it does not
        // affect the order of the fill and the page number.
        items.push_back(*kEmbed);
        items.push_back(std::move(body));
        items.push_back(*kPop);
    } else {
        items.push_back(std::move(body));
    }
    if (fill) {
        items.push_back(*kSpace);
        items.push_back(fill_box(*fill).spanned(span));
        items.push_back(*kSpace);
    } else {
        // Without a fill, an empty fractional space does the same stretching, so page numbers
        // still line up at the end of the line.
        layout::spacing::HElem h;
        h.amount = layout::Spacing::fr(layout::Fr(1.0));
        items.push_back(fnd::content::content_new(std::move(h)).spanned(span));
    }
    // Ties the page number to what precedes it, so that it does not wrap alone onto a new line.
    items.push_back(*kJoiner);
    items.push_back(std::move(page));
    return fnd::content::content_sequence(std::move(items));
}

SourceResult<Content> outline_entry_inner(const OutlineEntry& entry, engine::Engine& engine,
                                          const Context& context, morla_syntax::Span span) {
    // The body comes first, so an element that cannot be outlined is reported as such before the
    // page lookup can fail for lack of a location.
    MORLA_TRY_ASSIGN(Content body, diag::message_result_at(outline_entry_body(entry), span));
    MORLA_TRY_ASSIGN(Content page, outline_entry_page(entry, engine, context, span));
    return entry_line(entry, context, span, std::move(body), std::move(page));
}

// ---- the natives ------------------------------------------------------------------------------

namespace {

constexpr std::string_view kSource = "model/outline";

// Shared by the natives below. The cast guarantees that the content is an OutlineEntry, which is
// what makes their later as<OutlineEntry>() calls valid.
SourceResult<Content> self_arg(Args& args) {
    return fnd::args::expect_positional<fnd::args::OutlineEntryCast>(args, "self");
}

SourceResult<Value> prefix_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_arg(args));
    // Called after the last expected argument has been taken, so that leftover arguments are
    // refused before any work is done. The other natives keep the same order.
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(std::optional<Content> prefix,
                     outline_entry_prefix(self.as<OutlineEntry>(), engine, context, args.span));
    // A missing prefix becomes none, which indented accepts for its own prefix parameter, so the
    // two calls can be chained directly.
    return prefix ? Value::from_content(std::move(*prefix)) : Value::none();
}

SourceResult<Value> indented_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_arg(args));
    // The argument must be present but may be none, in which case the entry is laid out without a
    // prefix and without a hang.
    MORLA_TRY_ASSIGN(std::optional<Content> prefix,
                     fnd::args::expect_positional<fnd::args::OptionalContentCast>(args, "prefix"));
    MORLA_TRY_ASSIGN(Content inner, fnd::args::expect_positional<fnd::args::ContentCast>(args, "inner"));
    MORLA_TRY_ASSIGN(std::optional<layout::Length> gap,
                     fnd::args::take_named<fnd::args::LengthCast>(args, "gap"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(
        Content out,
        outline_entry_indented(self.as<OutlineEntry>(), engine, context, args.span, std::move(prefix),
                               std::move(inner), gap.value_or(layout::Length::from_em(layout::Em(0.5)))));
    return Value::from_content(std::move(out));
}

SourceResult<Value> inner_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_arg(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Content inner, outline_entry_inner(self.as<OutlineEntry>(), engine, context, args.span));
    return Value::from_content(std::move(inner));
}

// Ignores the engine and the context, which is why its record further down is the only one of the
// five not marked contextual.
SourceResult<Value> body_call(engine::Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_arg(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Content body,
                     diag::message_result_at(outline_entry_body(self.as<OutlineEntry>()), args.span));
    return Value::from_content(std::move(body));
}

SourceResult<Value> page_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_arg(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Content page, outline_entry_page(self.as<OutlineEntry>(), engine, context, args.span));
    return Value::from_content(std::move(page));
}

std::vector<fnd::native::ParamInfo> self_params(std::string_view qualified) {
    return {fnd::native::param_self(fnd::args::OutlineEntryCast::input(), qualified)};
}
std::vector<fnd::native::ParamInfo> prefix_params() { return self_params("OutlineEntry::prefix::self_"); }
std::vector<fnd::native::ParamInfo> inner_params() { return self_params("OutlineEntry::inner::self_"); }
Value default_gap() { return Value::from_length(layout::Length::from_em(layout::Em(0.5))); }
// Describes the parameters in the order in which indented_call takes them. Change both together,
// or the description will no longer match the call.
std::vector<fnd::native::ParamInfo> indented_params() {
    std::vector<fnd::native::ParamInfo> out = self_params("OutlineEntry::indented::self_");
    out.push_back(fnd::native::param_positional(
        "prefix", fnd::cast::accepted_types_of({&fnd::ty::kContentType, &fnd::ty::kNoneType}),
        "The `prefix` is aligned with the `inner` content of entries that have level one less.\n\nIn the "
        "default show rule, this is just `it.prefix()`, but it can be freely customized.",
        "OutlineEntry::indented::prefix"));
    out.push_back(fnd::native::param_positional(
        "inner", fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType),
        "The formatted inner content of the entry.\n\nIn the default show rule, this is just `it.inner()`, "
        "but it can be freely customized.",
        "OutlineEntry::indented::inner"));
    out.push_back(fnd::native::param_named("gap", fnd::cast::AcceptedTypes::of_type(fnd::ty::kLengthType),
                                           "The gap between the prefix and the inner content.", &default_gap,
                                           "OutlineEntry::indented::gap"));
    return out;
}
std::vector<fnd::native::ParamInfo> body_params() { return self_params("OutlineEntry::body::self_"); }
std::vector<fnd::native::ParamInfo> page_params() { return self_params("OutlineEntry::page::self_"); }

fnd::cast::AcceptedTypes returns_content_or_none() {
    return fnd::cast::accepted_types_of({&fnd::ty::kContentType, &fnd::ty::kNoneType});
}

}  // namespace

// Contextual because the font size, text direction and enclosing outline are read from the styles
// of the context.
const NativeFuncRecord kOutlineEntryIndented = {
    .call = &indented_call,
    .name = "indented",
    .title = "Indented",
    .docs =
        "A helper function for producing an indented entry layout: Lays out a prefix and the rest of the "
        "entry in an indent-aware way.\n\nIf the parent outline's `indent` is `auto`, the inner content of "
        "all entries at level `N` is aligned with the prefix of all entries at level `N + 1`, leaving at "
        "least `gap` space between the prefix and inner parts.",
    .source_path = kSource,
    .qualified_name = "OutlineEntry::indented",
    .params = &indented_params,
    .returns = &fnd::native::returns_content,
    .contextual = true,
};
const NativeFuncRecord kOutlineEntryInner = {
    .call = &inner_call,
    .name = "inner",
    .title = "Inner",
    .docs =
        "Creates the default inner content of the entry: its body, the fill and the page number, on one "
        "line.",
    .source_path = kSource,
    .qualified_name = "OutlineEntry::inner",
    .params = &inner_params,
    .returns = &fnd::native::returns_content,
    .contextual = true,
};
const NativeFuncRecord kOutlineEntryPrefix = {
    .call = &prefix_call,
    .name = "prefix",
    .title = "Prefix",
    .docs =
        "The content which is displayed in place of the referred element at its entry in the outline. For "
        "a heading, this is its number; for a figure, its supplement and number, such as \"Figure 1\". "
        "None for an element that is not numbered.",
    .source_path = kSource,
    .qualified_name = "OutlineEntry::prefix",
    .params = &prefix_params,
    .returns = &returns_content_or_none,
    .contextual = true,
};
const NativeFuncRecord kOutlineEntryBody = {
    .call = &body_call,
    .name = "body",
    .title = "Body",
    .docs =
        "The content which is displayed in place of the referred element at its entry in the outline. For "
        "a heading, this is its body; for a figure, its caption's body.",
    .source_path = kSource,
    .qualified_name = "OutlineEntry::body",
    .params = &body_params,
    .returns = &fnd::native::returns_content,
};
const NativeFuncRecord kOutlineEntryPage = {
    .call = &page_call,
    .name = "page",
    .title = "Page",
    .docs =
        "The page number of this entry's element, formatted with the numbering set for the referenced "
        "page.",
    .source_path = kSource,
    .qualified_name = "OutlineEntry::page",
    .params = &page_params,
    .returns = &fnd::native::returns_content,
    .contextual = true,
};

// The scope refers to the records at namespace scope, which live as long as the program. A new
// method needs both a record above and a place in this list to be reachable.
fnd::scope::Scope OutlineEntry::scope() {
    fnd::scope::Scope s;
    for (const NativeFuncRecord* r : {&kOutlineEntryIndented, &kOutlineEntryPrefix, &kOutlineEntryInner,
                                      &kOutlineEntryBody, &kOutlineEntryPage}) {
        s.define_native(*r);
    }
    return s;
}

// Exposes the entry element under its registered name inside the outline's scope, which is how
// user code reaches it as outline.entry in show rules.
fnd::scope::Scope outline_scope() {
    fnd::scope::Scope s;
    const fnd::content::ElementRecord& entry = fnd::content::element_of<OutlineEntry>();
    s.define_func(entry.name, fnd::func::Func::element(entry));
    return s;
}

}  // namespace morla_library::model::outline
