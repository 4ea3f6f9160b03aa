// The raw element, its lines, and the loading of its syntaxes and theme.
#include "morla_library/text/raw.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_library/model/bibliography/sources.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/translations.hpp"
#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"

// Defines the raw text element and its lines, and loads the syntaxes and theme that the element
// can name. Both construct and set_rule gather arguments through read_settings, which casts them
// and then loads the files; parsing is memoized by a hash of the content. The loaded objects are
// stored beside the sources they came from. The capability methods connect the elements to plain
// text, synthesis and default styles.
MORLA_DEFINE_ELEMENT(morla_library::text::RawElem)
MORLA_DEFINE_ELEMENT(morla_library::text::RawLine)

namespace morla_library::foundations::field_value {

bool FieldValue<text::raw::RawSyntaxes>::equals(const text::raw::RawSyntaxes& a,
                                                const text::raw::RawSyntaxes& b) {
    // Order matters: the same sources listed in another order compare unequal. The loaded syntaxes
    // are not looked at.
    if (a.sources.size() != b.sources.size()) return false;
    for (std::size_t i = 0; i < a.sources.size(); ++i) {
        if (!loading::data_source_eq(a.sources[i], b.sources[i])) return false;
    }
    return true;
}

bool FieldValue<text::raw::RawThemeSource>::equals(const text::raw::RawThemeSource& a,
                                                   const text::raw::RawThemeSource& b) {
    // Only the source decides; the loaded theme beside it takes no part.
    return loading::data_source_eq(a.source, b.source);
}

}  // namespace morla_library::foundations::field_value

namespace morla_library::text {

namespace fnd = foundations;
using fnd::Value;
using fnd::ValueKind;
using morla_utils::err;

// ---- the text value -------------------------------------------------------------

Str RawTextValue::joined() const {
    if (const Str* s = str()) return *s;
    // A value that is not a string must hold lines, so the pointer is followed without a test.
    const auto& ls = *lines();
    // A single line can hand back its stored string without building a new one.
    if (ls.size() == 1) return ls[0].text;
    std::string out;
    for (std::size_t i = 0; i < ls.size(); ++i) {
        // The newline goes between lines and not after the last: "a" and "b" give "a\nb", and an
        // empty list gives an empty string.
        if (i > 0) out += '\n';
        out += ls[i].text.view();
    }
    return Str(out);
}

bool operator==(const RawTextValue& a, const RawTextValue& b) {
    const auto* la = a.lines();
    const auto* lb = b.lines();
    // Two line lists are compared text by text, which avoids joining them. Other data on a line
    // does not affect equality.
    if (la && lb) {
        if (la->size() != lb->size()) return false;
        for (std::size_t i = 0; i < la->size(); ++i) {
            if ((*la)[i].text != (*lb)[i].text) return false;
        }
        return true;
    }
    if (!la && !lb) return *a.str() == *b.str();
    // One side is a string and the other a list, so both are brought to string form: "a\nb" equals
    // the lines "a" and "b".
    return a.joined() == b.joined();
}

// ---- syntaxes and themes ---------------------------------------------------------

namespace raw {

diag::SourceResult<std::vector<morla_utils::Arc<RawSyntax>>> load_syntax_sources(
    const std::vector<loading::DataInput>& sources, Span span, const engine::TrackedWorld& world) {
    MORLA_TRY_ASSIGN(std::vector<loading::LoadedData> loaded,
                     model::bibliography::load_bibliography_sources(sources, span, world));
    std::vector<morla_utils::Arc<RawSyntax>> out;
    out.reserve(loaded.size());
    for (loading::LoadedData& data : loaded) {
        // Must come before parsing, because read_syntax hands the bytes to the YAML parser as
        // text. The first bad file ends the whole load, so a caller gets either every syntax or an
        // error.
        if (std::optional<loading::Utf8Failure> bad = loading::utf8_check(data.data.as_slice())) {
            return err(diag::DiagnosticList{loading::utf8_error_to_load_error(*bad, data)});
        }
        MORLA_TRY_ASSIGN(auto syntax, load_syntaxes(std::move(data)));
        out.push_back(std::move(syntax));
    }
    return out;
}

namespace {

morla_utils::Hash128 bytes_hash_of(const loading::Bytes& bytes) {
    morla_utils::Hasher h;
    fnd::bytes::bytes_hash(bytes, h);
    return h.finish128();
}

using SyntaxResult = morla_utils::Result<platform_highlight::SyntaxSet, platform_highlight::SyntaxError>;

// Keyed by content: a file named in many places is read once.
SyntaxResult read_syntax(const loading::Bytes& bytes) {
    // The memo is shared by all calls and deliberately never destroyed, so no destructor runs for
    // it at exit.
    static platform_memo::Memo<SyntaxResult>& memo = *new platform_memo::Memo<SyntaxResult>("load_syntaxes");
    return memo.call(bytes_hash_of(bytes), [&]() -> SyntaxResult {
        // The scope sits inside the callback, so time is recorded only when the parse really runs.
        morla_timing::TimingScope scope("load syntaxes");
        const auto data = bytes.as_slice();
        auto def = platform_highlight::syntax_from_yaml(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        // The error carries no file name, because the result is keyed by content and may serve
        // several files. load_syntaxes adds the file when it builds the diagnostic.
        if (def.is_err()) return err(std::move(def).error());
        platform_highlight::SyntaxSet set;
        set.add(std::move(def).value());
        return set;
    });
}

}  // namespace

diag::SourceResult<morla_utils::Arc<RawSyntax>> load_syntaxes(loading::LoadedData data) {
    // Only the bytes are lent here. The data stays whole, to be moved into the syntax on success
    // or to locate the error on failure.
    SyntaxResult set = read_syntax(data.data);
    if (set.is_ok()) return morla_utils::make_arc<RawSyntax>(std::move(data), std::move(set).value());
    const platform_highlight::SyntaxError& e = set.error();
    // An error without a position is still reported, just not tied to a place in the file.
    const loading::ErrorPosition position =
        e.position ? loading::ErrorPosition::line_column(e.position->line, e.position->column)
                   : loading::ErrorPosition::nowhere();
    return err(diag::DiagnosticList{loading::load_error_at_position(
        data, position, morla_utils::CompactStr("failed to parse syntax (" + e.message + ")"))});
}

namespace {

using ThemeResult = morla_utils::Result<morla_utils::Arc<RawTheme>, platform_highlight::ThemeError>;

// Keyed by content: a theme named in many places is read once.
ThemeResult read_theme(const loading::Bytes& bytes) {
    static platform_memo::Memo<ThemeResult>& memo = *new platform_memo::Memo<ThemeResult>("load_raw_theme");
    // The hash is used twice: as the memo key and as a value stored in the theme.
    const morla_utils::Hash128 key = bytes_hash_of(bytes);
    return memo.call(key, [&]() -> ThemeResult {
        const auto data = bytes.as_slice();
        auto theme = platform_highlight::theme_from_plist(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (theme.is_err()) return err(std::move(theme).error());
        // The shared pointer itself is the memoized result, so files with equal content get the
        // same theme object. load_syntaxes differs: it makes a new RawSyntax on each successful
        // call, since that also holds the loaded data.
        return morla_utils::make_arc<RawTheme>(std::move(theme).value(), key);
    });
}

}  // namespace

// The hash is taken from the member data, not from the parameter d, which has been moved from by
// then. This needs data to be declared before hash in the class.
RawSyntax::RawSyntax(loading::LoadedData d, platform_highlight::SyntaxSet s)
    : data(std::move(d)), set(std::move(s)), hash(bytes_hash_of(data.data)) {}

diag::SourceResult<morla_utils::Arc<RawTheme>> load_raw_theme(const loading::DataInput& source, Span span,
                                                              const engine::TrackedWorld& world) {
    MORLA_TRY_ASSIGN(loading::LoadedData data, loading::load_source_bytes(source, span, world));
    ThemeResult theme = read_theme(data.data);
    if (theme.is_ok()) return std::move(theme).value();
    const platform_highlight::ThemeError& e = theme.error();
    // Capped before the cast so that a huge offset cannot wrap: 5000000000 becomes 4294967295
    // instead of 705032704. The 0 for a missing offset is never used, as the position is then
    // nowhere.
    const auto at = e.offset ? static_cast<std::uint32_t>(std::min<std::size_t>(*e.offset, UINT32_MAX)) : 0;
    // Start and end are equal, so the range marks a point rather than a stretch of text.
    const loading::ErrorPosition position =
        e.offset ? loading::ErrorPosition::range(at, at) : loading::ErrorPosition::nowhere();
    return err(diag::DiagnosticList{loading::load_error_at_position(
        data, position, morla_utils::CompactStr("failed to parse theme (" + e.message + ")"))});
}

Value data_input_to_value(const loading::DataInput& input) {
    if (const auto* s = std::get_if<Str>(&input)) return Value::from_str(*s);
    if (const auto* p = std::get_if<morla_syntax::path::RootedPath>(&input)) return fnd::path::path_value(*p);
    // Bytes is what remains after the two tests above; std::get would throw for any further
    // alternative added to the variant.
    return Value::from_bytes(std::get<loading::Bytes>(input));
}

Value raw_syntaxes_into_value(const RawSyntaxes& syntaxes) {
    // The array lists the sources in their given order and leaves the loaded syntaxes out.
    fnd::Array out;
    out.reserve(syntaxes.sources.size());
    for (const loading::DataInput& s : syntaxes.sources) out.push_back(data_input_to_value(s));
    return Value::from_array(std::move(out));
}

}  // namespace raw

// ---- the element ------------------------------------------------------------------

namespace {

// Appends to out and keeps what is already there, as line_plain_text does too.
void raw_plain_text(const Content& c, std::string& out) { out += c.as<RawElem>().text.joined().view(); }

// The look of every raw text: monospace, smaller, English, without
// hyphenation, overhang or CJK-Latin spacing; a block is not justified.
// Built once for each of the two kinds.
fnd::styles::Styles raw_default_styles(bool block) {
    fnd::styles::Styles s;
    text_set_overhang_property(s, false);
    text_set_lang_property(s, lang::Lang::english());
    text_set_hyphenate_property(s, Smart<bool>::custom(false));
    // Given in em, so it scales with the surrounding text: 10pt around it gives 8pt.
    text_set_size_property(s, TextSize::from_em(layout::Em(0.8)));
    text_set_font_property(s, FontList{font::font_family_from_name("DejaVu Sans Mono")});
    text_set_cjk_latin_spacing_property(s, CjkLatinSpacing::None);
    if (block) model::par::styles_push_par_flag(s, false);
    return s;
}

fnd::styles::Styles raw_show_set(const Content& c, const fnd::styles::StyleChain& chain) {
    static const fnd::styles::Styles kInline = raw_default_styles(false);
    static const fnd::styles::Styles kBlock = raw_default_styles(true);
    // The flag is resolved through the chain, so a set rule for block selects the block styles
    // even when the element leaves the field empty.
    return fnd::element::get_resolved<&RawElem::block>(c.as<RawElem>(), chain) ? kBlock : kInline;
}
void line_plain_text(const Content& c, std::string& out) { out += c.as<RawLine>().text.view(); }

template <std::size_t I, class C>
diag::SourceResult<std::optional<typename C::Output>> named(fnd::args::Args& args) {
    return fnd::args::take_named<C>(args, std::get<I>(RawElem::kFields).name);
}

// The settings of a call or set rule, cast in field order and then loaded.
diag::SourceResult<void> read_settings(engine::Engine& engine, fnd::args::Args& args, RawElem& e) {
    // The numbers 1 to 6 are field positions and must follow any reordering of the fields. Index 0
    // is not read here, since construct takes the text as a positional argument.
    MORLA_TRY_ASSIGN(e.block, (named<1, fnd::args::BoolCast>(args)));
    MORLA_TRY_ASSIGN(e.lang, (named<2, fnd::args::OptionalStrCast>(args)));
    MORLA_TRY_ASSIGN(e.align, (named<3, foundations::args::HAlignmentCast>(args)));
    // Syntaxes and theme are held in locals because the cast yields only sources and spans.
    // Loading waits until all casts have passed, so a wrong tab size is reported before any file
    // is read.
    MORLA_TRY_ASSIGN(auto syntaxes, (named<4, fnd::args::SyntaxesCast>(args)));
    MORLA_TRY_ASSIGN(auto theme, (named<5, fnd::args::ThemeCast>(args)));
    MORLA_TRY_ASSIGN(e.tab_size, (named<6, fnd::args::NonNegativeIntCast>(args)));
    if (syntaxes) {
        // Loading has to finish before the next statement, which moves the sources away.
        MORLA_TRY_ASSIGN(auto loaded,
                         raw::load_syntax_sources(syntaxes->sources, syntaxes->span, engine.world));
        e.syntaxes = raw::RawSyntaxes{std::move(syntaxes->sources), std::move(loaded)};
    }
    if (theme) {
        // Three given states are kept apart: auto, none and a source. An argument left out is a
        // fourth, where e.theme stays empty and a set rule pushes nothing for it.
        if (theme->is_auto()) {
            e.theme = raw::RawTheming::auto_();
        } else if (!theme->get()) {
            // None is stored as a custom value without a theme, so it counts as a choice and is
            // not mistaken for auto.
            e.theme = raw::RawTheming::custom(std::nullopt);
        } else {
            auto& given = *theme->get();
            MORLA_TRY_ASSIGN(auto loaded, raw::load_raw_theme(given.v, given.span, engine.world));
            e.theme = raw::RawTheming::custom(raw::RawThemeSource{std::move(given.v), std::move(loaded)});
        }
    }
    return {};
}

template <std::size_t I, class T>
void push_if(fnd::styles::Styles& out, std::optional<T>& v) {
    // A setting that was not given adds no property, so this rule does not override one set
    // further out. The value is moved, leaving v unfit for further use.
    if (v) out.push(el::property<RawElem, I>(std::move(*v)));
}

}  // namespace

diag::SourceResult<Content> RawElem::construct(engine::Engine& engine, fnd::args::Args& args) {
    RawElem e;
    // The text is taken first, so a call without it fails before any syntax or theme is loaded.
    MORLA_TRY_ASSIGN(e.text, fnd::args::expect_positional<fnd::args::RawTextCast>(args, "text"));
    MORLA_TRY(read_settings(engine, args, e));
    return fnd::content::content_new(std::move(e));
}

diag::SourceResult<fnd::styles::Styles> RawElem::set_rule(engine::Engine& engine, fnd::args::Args& args) {
    // Serves only as a holder for the settings; it never becomes content, and its text is left
    // untouched.
    RawElem e;
    MORLA_TRY(read_settings(engine, args, e));
    fnd::styles::Styles out;
    // Each index must name the same field as the member beside it, matching the numbers in
    // read_settings.
    push_if<1>(out, e.block);
    push_if<2>(out, e.lang);
    push_if<3>(out, e.align);
    push_if<4>(out, e.syntaxes);
    push_if<5>(out, e.theme);
    push_if<6>(out, e.tab_size);
    return out;
}

std::optional<morla_utils::CompactStr> RawElem::local_name(std::string_view lang, std::string_view region) {
    return local_name_term(lang, region, "raw");
}

fnd::scope::Scope RawElem::scope() {
    fnd::scope::Scope s;
    // Makes the line element reachable as a function named "line" in the scope of raw.
    s.define_func("line", fnd::func::Func::element(fnd::content::element_of<RawLine>()));
    return s;
}

const void* RawElem::capability(fnd::content::CapabilityId id) {
    // These tables are static because their addresses are returned and must outlive the call. The
    // pointer is untyped, so the caller has to read it as the type belonging to the id it asked
    // for.
    static const fnd::content::PlainText kPlainText{&raw_plain_text};
    static const fnd::content::Taggable kTaggable{};
    static const fnd::content::Synthesizable kSynthesizable{&raw::raw_synthesize};
    static const fnd::content::ShowSettable kShowSettable{&raw_show_set};
    // Ids are compared by address, so a match means the very same tag object.
    if (id == &fnd::content::Taggable::kTag) return &kTaggable;
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSettable;
    if (id == &fnd::content::Synthesizable::kTag) return &kSynthesizable;
    if (id == &fnd::content::FigureBodyKind::kTag)
        return fnd::content::marker_capability<fnd::content::FigureBodyKind>(id);
    return id == &fnd::content::PlainText::kTag ? &kPlainText : nullptr;
}

const void* RawLine::capability(fnd::content::CapabilityId id) {
    static const fnd::content::PlainText kPlainText{&line_plain_text};
    static const fnd::content::Taggable kTaggable{};
    if (id == &fnd::content::Taggable::kTag) return &kTaggable;
    // An id that matches neither table yields null, meaning the line lacks that capability.
    return id == &fnd::content::PlainText::kTag ? &kPlainText : nullptr;
}

Content raw_elem_inline(Str text, std::string_view lang) {
    RawElem e;
    e.text = RawTextValue(std::move(text));
    // Set on the element itself instead of being left to the styles, so the result is explicitly
    // inline.
    e.block = false;
    // The outer optional says that the field is set, the inner one that it holds a language. The
    // remaining settings stay empty.
    e.lang = std::optional<Str>(Str(lang));
    return fnd::content::content_new(std::move(e));
}

}  // namespace morla_library::text
