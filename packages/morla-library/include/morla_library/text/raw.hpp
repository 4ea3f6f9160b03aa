#pragma once
// Raw text with an optional language, inline or as a block, and its lines
// (`raw.line`), which realisation fills in from the highlighted text. Also
// the horizontal alignment setting that raw text and math matrices share.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/loading/data_source.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/cow_vec.hpp"
#include "platform_highlight/style.hpp"
#include "platform_highlight/syntax.hpp"
#include "platform_highlight/theme.hpp"

namespace morla_library::engine {
class TrackedWorld;
struct Routines;
}  // namespace morla_library::engine

namespace morla_library::text {

using morla_syntax::Span;

// One line of raw text written in markup, with the span it came from.
struct RawLineText {
    Str text;
    Span span;
};

// The text of raw: one string (from a call of `raw`) or the lines of markup
// raw text. Read as a value it is always one string, the lines joined with
// "\n"; spans never count for equality.
class RawTextValue {
public:
    RawTextValue() = default;
    RawTextValue(Str text) noexcept : v_(std::move(text)) {}
    explicit RawTextValue(morla_utils::CowVec<RawLineText> lines) noexcept : v_(std::move(lines)) {}

    const Str* str() const noexcept { return std::get_if<Str>(&v_); }
    const morla_utils::CowVec<RawLineText>* lines() const noexcept {
        return std::get_if<morla_utils::CowVec<RawLineText>>(&v_);
    }
    // The single string itself (shared), or the lines joined.
    Str joined() const;

    friend bool operator==(const RawTextValue& a, const RawTextValue& b);
    friend bool operator==(const RawTextValue& a, std::string_view b) { return a.joined().view() == b; }

private:
    std::variant<Str, morla_utils::CowVec<RawLineText>> v_;
};

namespace raw {

// One loaded syntax definition file and the set of the one definition read
// from it.
struct RawSyntax : morla_utils::RefCounted {
    loading::LoadedData data;
    platform_highlight::SyntaxSet set;
    morla_utils::Hash128 hash;  // of the file's bytes
    explicit RawSyntax(loading::LoadedData d, platform_highlight::SyntaxSet s = {});
};

// A theme read from a theme file.
struct RawTheme : morla_utils::RefCounted {
    platform_highlight::Theme theme;
    morla_utils::Hash128 hash;  // of the file's bytes
    RawTheme(platform_highlight::Theme t, morla_utils::Hash128 h) noexcept : theme(std::move(t)), hash(h) {}
};

// The `syntaxes` setting: the sources as given, and what was loaded from
// each, in the same order.
struct RawSyntaxes {
    std::vector<loading::DataInput> sources;
    std::vector<morla_utils::Arc<RawSyntax>> syntaxes;
};

// A `theme` given as a data source, with the theme loaded from it.
struct RawThemeSource {
    loading::DataInput source;
    morla_utils::Arc<RawTheme> theme;
};

// One checked file read as a syntax definition ("failed to parse syntax
// (…)" at the reader's line and column otherwise); memoised on the bytes.
diag::SourceResult<morla_utils::Arc<RawSyntax>> load_syntaxes(loading::LoadedData data);

// Reads every source in order, then checks and reads each file in order (a
// syntax file must be UTF-8: "failed to convert to string (file is not
// valid UTF-8)" at the first invalid bytes); the first failure is the
// result.
diag::SourceResult<std::vector<morla_utils::Arc<RawSyntax>>> load_syntax_sources(
    const std::vector<loading::DataInput>& sources, Span span, const engine::TrackedWorld& world);
// Reads the theme's source and the theme in it (read once per distinct
// file content): "failed to parse theme ({detail})", inside the file where
// the reader stopped when it is project text.
diag::SourceResult<morla_utils::Arc<RawTheme>> load_raw_theme(const loading::DataInput& source, Span span,
                                                              const engine::TrackedWorld& world);

// A data source as the value it was given as: a string, path or bytes.
foundations::Value data_input_to_value(const loading::DataInput& input);
// An array with one value per source, in order.
foundations::Value raw_syntaxes_into_value(const RawSyntaxes& syntaxes);

using RawTheming = foundations::smart::Smart<std::optional<RawThemeSource>>;

}  // namespace raw

namespace el = foundations::element;

struct RawElem {
    RawTextValue text;
    std::optional<bool> block;
    std::optional<std::optional<Str>> lang;
    std::optional<layout::HAlignment> align;
    std::optional<raw::RawSyntaxes> syntaxes;
    std::optional<raw::RawTheming> theme;
    std::optional<std::uint64_t> tab_size;
    std::optional<morla_utils::CowVec<Content>> lines;

    static constexpr el::ElementInfo kInfo{.name = "raw",
                                           .title = "Raw Text / Code",
                                           .docs =
                                               "Raw text with optional syntax highlighting.\n\nDisplays "
                                               "the text verbatim and in a monospace font. This is "
                                               "typically used to embed computer code into your "
                                               "document.",
                                           .source_path = "text/raw",
                                           .type_name = "RawElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&RawElem::text, foundations::args::RawTextCast>{"text", "The raw text."},
        el::Settable<&RawElem::block, foundations::args::BoolCast, [] { return false; }>{
            "block", "Whether the raw text is displayed as a separate block."},
        el::Settable<&RawElem::lang, foundations::args::OptionalStrCast, [] { return std::optional<Str>(); }>{
            "lang", "The language to syntax-highlight in."},
        el::Settable<&RawElem::align, foundations::args::HAlignmentCast,
                     [] { return layout::HAlignment::Start; }>{
            "align", "The horizontal alignment that each line in a raw block should have."},
        el::Settable<&RawElem::syntaxes, foundations::args::SyntaxesCast, [] { return raw::RawSyntaxes{}; }>{
            "syntaxes", "Additional syntax definitions to load."},
        el::Settable<&RawElem::theme, foundations::args::ThemeCast, [] { return raw::RawTheming::auto_(); }>{
            "theme", "The theme to use for syntax highlighting."},
        el::Settable<&RawElem::tab_size, foundations::args::NonNegativeIntCast,
                     [] { return std::uint64_t{2}; }>{"tab-size",
                                                      "The size for a tab stop in spaces. A tab is replaced "
                                                      "with enough spaces to align with the next multiple of "
                                                      "the size."},
        el::Synthesized<&RawElem::lines>{"lines", "The stylized lines of raw text."},
    };

    // Both read their settings in field order; `syntaxes` and `theme` are
    // loaded once every setting is cast.
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine,
                                                                    foundations::args::Args& args);
    // The term "raw" in the language and region (two letters, or empty).
    static std::optional<morla_utils::CompactStr> local_name(std::string_view lang, std::string_view region);
    static foundations::scope::Scope scope();
    static const void* capability(foundations::content::CapabilityId id);
};

// One highlighted line of raw text (`raw.line`).
struct RawLine {
    std::int64_t number = 0;
    std::int64_t count = 0;
    Str text;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "line",
                                           .title = "Raw Text / Code Line",
                                           .docs =
                                               "A highlighted line of raw text.\n\nThis is a helper "
                                               "element that is synthesized by `raw` elements.",
                                           .source_path = "text/raw",
                                           .type_name = "RawLine"};
    static constexpr auto kFields = std::tuple{
        el::Required<&RawLine::number, foundations::args::IntCast>{"number",
                                                                   "The line number of the raw line inside "
                                                                   "of the raw block, starts at 1."},
        el::Required<&RawLine::count, foundations::args::IntCast>{"count",
                                                                  "The total number of lines in the raw "
                                                                  "block."},
        el::Required<&RawLine::text, foundations::args::StrCast>{"text", "The line of raw text."},
        el::Required<&RawLine::body, foundations::args::ContentCast>{"body", "The highlighted raw text."},
    };
    static const void* capability(foundations::content::CapabilityId id);
};

// Inline raw code in a language ("mrlc" for values shown as code).
Content raw_elem_inline(Str text, std::string_view lang);

namespace raw {

// ---- highlighting ------------------------------------------------------------

// The built-in theme ("Morla Light"), built once; `theme: auto` selects it.
const platform_highlight::Theme& default_raw_theme();

// The lines of a raw element under `styles`: tabs expanded, split into
// lines, each with its highlighted body. Memoised on everything it reads;
// never fails. `routines` is needed only on the HTML target.
morla_utils::CowVec<Content> highlight_raw(const engine::Routines* routines,
                                           const foundations::styles::StyleChain& styles, const RawElem& elem,
                                           Span span);

// Where a piece is shown: on the HTML target its colour comes from the
// routines' colour wrapper.
struct PieceTarget {
    foundations::target::Target target = foundations::target::Target::Paged;
    const engine::Routines* routines = nullptr;
};

// One highlighted piece: text carrying its span (and its byte offset in the
// line when not 0), filled with the style's foreground where that differs
// from `default_foreground`, then in strong, emph and underline for the
// bold, italic and underline bits, strong innermost.
Content styled_piece(std::string_view text, platform_highlight::Color default_foreground,
                     const platform_highlight::Style& style, Span span, std::uint64_t offset,
                     const PieceTarget& target);

// Turns working lines into unhighlighted `raw.line`s, one per call: the
// line's text as its body, numbered from 1, every one with the same count.
struct RawLinesIter {
    std::span<const RawLineText> lines;
    std::size_t next = 0;
};
std::optional<Content> raw_lines_next(RawLinesIter& it);

// The synthesis of a raw element: its `lines` from the highlighter, stored
// in the element (made unique first, its cached hash cleared).
diag::SourceResult<void> raw_synthesize(Content& elem, engine::Engine& engine,
                                        const foundations::styles::StyleChain& styles);

}  // namespace raw

}  // namespace morla_library::text

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<text::RawTextValue> {
    static Value into_value(const text::RawTextValue& v) { return Value::from_str(v.joined()); }
    static bool equals(const text::RawTextValue& a, const text::RawTextValue& b) { return a == b; }
    // Of the joined text, so that equal values hash alike.
    static void hash(const text::RawTextValue& v, morla_utils::Hasher& h) { h.write_str(v.joined().view()); }
};

template <>
struct FieldValue<text::raw::RawSyntaxes> {
    static Value into_value(const text::raw::RawSyntaxes& v) { return text::raw::raw_syntaxes_into_value(v); }
    static bool equals(const text::raw::RawSyntaxes& a, const text::raw::RawSyntaxes& b);
};

template <>
struct FieldValue<text::raw::RawThemeSource> {
    static Value into_value(const text::raw::RawThemeSource& v) {
        return text::raw::data_input_to_value(v.source);
    }
    static bool equals(const text::raw::RawThemeSource& a, const text::raw::RawThemeSource& b);
};

}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::text::RawElem)
MORLA_DECLARE_ELEMENT(morla_library::text::RawLine)
