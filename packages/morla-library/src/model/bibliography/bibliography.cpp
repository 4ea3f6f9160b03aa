// The bibliography element: construction (sources and style are loaded at
// once, so a bad file fails the call), its fields, the heading above the
// listing, and the key look-up references use.
#include "morla_library/model/bibliography/bibliography.hpp"

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/text/translations.hpp"

// Turns call arguments into a bibliography element and answers questions about it. `construct`
// loads and decodes the sources, then shares `read_settings` with `set_rule`, which turns the same
// settings into style properties instead of an element. `bibliography_synthesize` later writes the
// locale of the active styles into the element, and `hash_internal` makes that locale part of its
// hash. `bibliography_has_key` goes through the introspector, so it sees the bibliographies of the
// document and not just one element.
MORLA_DEFINE_ELEMENT(morla_library::model::bibliography::BibliographyElem)

namespace morla_library::model::bibliography {

namespace fnd = foundations;
using fnd::smart::Smart;

Value bibliography_sources_into_value(const BibliographySources& sources) {
    fnd::Array out;
    out.reserve(sources.source.size());
    for (const loading::DataInput& s : sources.source) out.push_back(text::raw::data_input_to_value(s));
    return Value::from_array(std::move(out));
}

// Sources are compared pairwise, so the same files in another order are not equal. The decoded
// bibliographies are compared by content through the pointers, which must therefore not be null.
bool bibliography_sources_eq(const BibliographySources& a, const BibliographySources& b) {
    if (a.source.size() != b.source.size()) return false;
    for (std::size_t i = 0; i < a.source.size(); ++i) {
        if (!loading::data_source_eq(a.source[i], b.source[i])) return false;
    }
    return *a.derived == *b.derived;
}

void bibliography_sources_hash(const BibliographySources& sources, morla_utils::Hasher& h) {
    // The count goes in first, so that the end of the source list is marked before the decoded
    // part follows.
    h.write_usize(sources.source.size());
    for (const loading::DataInput& s : sources.source) fnd::value_hash(text::raw::data_input_to_value(s), h);
    sources.derived->hash_into(h);
}

namespace {

template <std::size_t I, class C>
diag::SourceResult<std::optional<typename C::Output>> named(ar::Args& args) {
    // The argument name comes from the field table, so index `I` must be the field's position in
    // `kFields`. Reordering that table means changing the indices in `read_settings` and
    // `set_rule` too.
    return ar::take_named<C>(args, std::get<I>(BibliographyElem::kFields).name);
}

// The named settings of a call or set rule, in field order; a given style
// is loaded at once.
diag::SourceResult<void> read_settings(engine::Engine& engine, ar::Args& args, BibliographyElem& e) {
    MORLA_TRY_ASSIGN(e.title, (named<1, ar::SmartOptionalContentCast>(args)));
    MORLA_TRY_ASSIGN(e.full, (named<2, ar::BoolCast>(args)));
    MORLA_TRY_ASSIGN(auto style, (named<3, ar::BibliographyStyleCast>(args)));
    // Without a style argument `e.style` stays unset, which lets the style chain decide later.
    // Nothing is loaded in that case.
    if (style) {
        MORLA_TRY_ASSIGN(e.style, csl_style_load(engine, *style));
    }
    MORLA_TRY_ASSIGN(e.target, (named<4, ar::SmartLocatableSelectorCast>(args)));
    MORLA_TRY_ASSIGN(e.group, (named<5, ar::OptionalSmartStrCast>(args)));
    return {};
}

template <std::size_t I, class T>
void push_if(fnd::styles::Styles& out, std::optional<T>& v) {
    // Only a setting that was given becomes a property. An explicit `auto` or `none` is a given
    // value and is pushed; an absent argument leaves outer styles in force.
    if (v) out.push(el::property<BibliographyElem, I>(std::move(*v)));
}

}  // namespace

diag::SourceResult<Content> BibliographyElem::construct(engine::Engine& engine, ar::Args& args) {
    MORLA_TRY_ASSIGN(auto given, ar::expect_positional<BibliographySourcesCast>(args, "sources"));
    // Loading borrows `given.sources`, which is moved into the element only after decoding has
    // succeeded. A source error is thus returned before the named settings are read at all.
    MORLA_TRY_ASSIGN(auto loaded, load_bibliography_sources(given.sources, given.span, engine.world));
    MORLA_TRY_ASSIGN(auto bibliography, decode_bibliography(loaded));
    BibliographyElem e;
    e.sources = BibliographySources{std::move(given.sources), std::move(bibliography)};
    MORLA_TRY(read_settings(engine, args, e));
    return fnd::content::content_new(std::move(e));
}

diag::SourceResult<fnd::styles::Styles> BibliographyElem::set_rule(engine::Engine& engine, ar::Args& args) {
    // Serves only as a holder for the parsed settings. Its sources stay unset, since a set rule
    // takes none, and each setting is moved out into the style list.
    BibliographyElem e;
    MORLA_TRY(read_settings(engine, args, e));
    fnd::styles::Styles out;
    push_if<1>(out, e.title);
    push_if<2>(out, e.full);
    push_if<3>(out, e.style);
    push_if<4>(out, e.target);
    push_if<5>(out, e.group);
    return out;
}

std::optional<morla_utils::CompactStr> BibliographyElem::local_name(std::string_view lang,
                                                                    std::string_view region) {
    return text::local_name_term(lang, region, "bibliography");
}

const void* BibliographyElem::capability(fnd::content::CapabilityId id) {
    static const fnd::content::Synthesizable kSynthesizable{&bibliography_synthesize};
    static const fnd::content::ShowSettable kShowSet{&bibliography_style_defaults};
    // Capabilities are told apart by the address of their tag. The tables are static because the
    // caller receives a bare pointer to them.
    if (id == &fnd::content::Synthesizable::kTag) return &kSynthesizable;
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSet;
    return fnd::content::marker_capability<fnd::content::Locatable>(id);
}

void BibliographyElem::hash_internal(morla_utils::Hasher& h) const { locale_fields_hash(lang, region, h); }

void locale_fields_hash(const std::optional<text::lang::Lang>& lang,
                        const std::optional<std::optional<text::lang::Region>>& region,
                        morla_utils::Hasher& h) {
    // A presence flag precedes each value, so unset and set never feed the same input. For the
    // region there are two levels: the outer optional says whether a locale was recorded, the
    // inner one whether that locale has a region.
    h.write_usize(lang ? 1 : 0);
    if (lang) fnd::field_value::field_hash(*lang, h);
    h.write_usize(region ? 1 : 0);
    if (region) fnd::field_value::field_hash(*region, h);
}

CslStyleField bibliography_style(const BibliographyElem& elem, const fnd::styles::StyleChain& chain) {
    return el::get_resolved<&BibliographyElem::style>(elem, chain);
}

std::optional<Content> bibliography_title_heading(const Content& bibliography,
                                                  const fnd::styles::StyleChain& chain) {
    const Smart<std::optional<Content>> title =
        el::get_resolved<&BibliographyElem::title>(bibliography.as<BibliographyElem>(), chain);
    Content body = Content::empty();
    // Three cases: `auto` takes the word for a bibliography in the language and region of the
    // styles, given content is used as it is, and `none` yields no heading.
    if (title.is_auto()) {
        const text::Locale locale = text::locale_from_styles(chain);
        body = text::text_elem_from_str(
            fnd::Str(text::localized_term(locale.lang, locale.region, "bibliography")));
    } else if (title.get()) {
        body = *title.get();
    } else {
        return std::nullopt;
    }
    heading::HeadingElem h;
    h.body = std::move(body);
    h.depth = 1;
    // The heading takes the bibliography's span, as it has no source text of its own.
    return fnd::content::content_new(std::move(h)).spanned(bibliography.span());
}

bool bibliography_has_key(engine::Engine& engine, fnd::Label key, morla_syntax::Span span) {
    fnd::selector::Selector all = fnd::selector::Selector::elem(fnd::content::element_of<BibliographyElem>());
    // The query must run before `all` is moved into the introspection record. The record is pushed
    // before the loop, so an early hit and a miss both leave it in the sink.
    const auto found = introspection::ask(engine.introspector).query(all);
    engine::sink_push_introspection(
        engine.sink, morla_utils::make_arc<introspection::query::QueryIntrospection>(std::move(all), span));
    for (const Content& c : found) {
        if (bibliography_of(c.as<BibliographyElem>()).contains(key)) return true;
    }
    return false;
}

fnd::styles::Styles bibliography_style_defaults(const Content&, const fnd::styles::StyleChain&) {
    fnd::styles::Styles out;
    // An empty numbering switches heading numbers off, and the pad property is set to 1em. Both
    // fields are picked by position, so a change of field order in either element must be matched
    // here.
    out.push(el::property<heading::HeadingElem, 3>(std::optional<numbering::Numbering>()));
    out.push(el::property<layout::pad::PadElem, 0>(
        layout::Rel::from_length(layout::Length::from_em(layout::Em(1.0)))));
    return out;
}

diag::SourceResult<void> bibliography_synthesize(Content& elem, engine::Engine&,
                                                 const fnd::styles::StyleChain& chain) {
    const text::Locale locale = text::locale_from_styles(chain);
    BibliographyElem& b = elem.as_mut<BibliographyElem>();
    // Changes the element in place. The region is stored even when the locale has none, which sets
    // the outer optional around an empty inner one.
    b.lang = locale.lang;
    b.region = locale.region;
    return {};
}

std::string citation_locale_code(text::lang::Lang lang, const std::optional<text::lang::Region>& region) {
    std::string out(lang.as_str());
    // Language `en` with region `US` gives `en-US`; without a region the result is just `en`.
    if (region) {
        out += '-';
        out += region->as_str();
    }
    return out;
}

}  // namespace morla_library::model::bibliography
