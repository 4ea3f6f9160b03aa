#pragma once
// What the processor's parts share: the resolved locale, the intermediate
// output tree, the per-item state the driver keeps, and the renderer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform_csl/processor.hpp"

namespace platform_csl::detail {

// ------------------------------------------------------------------ locale

// The terms and options of one locale code for one style: the style's own
// locale overrides first, then the locale files along the fallback chain.
class LocaleData {
public:
    LocaleData(const Style& style, std::string_view code, const LocaleFiles* files);

    // The term with that name, falling back through the forms (symbol and
    // verb-short to short or verb, then long); null when none.
    const Term* find(std::string_view name, TermForm form,
                     std::optional<Gender> gender_form = std::nullopt) const;
    // The term's text, or empty.
    std::string_view text(std::string_view name, TermForm form = TermForm::long_form,
                          bool plural = false) const;
    // The gender of a noun term (months, locators), when the locale says.
    std::optional<Gender> gender(std::string_view name) const;

    const LocaleDate* date_format(DateForm form) const {
        return form == DateForm::text ? date_text_ : date_numeric_;
    }
    bool punctuation_in_quote() const { return punctuation_in_quote_; }
    bool limit_day_ordinals() const { return limit_day_ordinals_; }

private:
    std::unordered_map<std::string, std::vector<const Term*>> terms_;
    const LocaleDate* date_text_ = nullptr;
    const LocaleDate* date_numeric_ = nullptr;
    bool punctuation_in_quote_ = false;
    bool limit_day_ordinals_ = false;
};

// ---------------------------------------------------------- output tree

struct Out {
    enum class Kind : std::uint8_t { text, group, math, link, supplement };
    Kind kind = Kind::text;
    std::string text;  // text run, math source, link text
    std::string url;
    StyleFormatting formatting;
    DisplayMode display = DisplayMode::none;
    std::optional<Mark> mark;
    bool quotes = false;
    bool protect = false;  // case-protected: text-case leaves it alone
    bool toggle = false;   // rich-text italic: flips inside italic
    std::uint32_t item = 0;
    std::vector<Out> children;

    static Out plain(std::string s) {
        Out o;
        o.text = std::move(s);
        return o;
    }
    static Out group(std::vector<Out> children) {
        Out o;
        o.kind = Kind::group;
        o.children = std::move(children);
        return o;
    }
};

bool out_empty(const std::vector<Out>& nodes);
std::string out_plain(const std::vector<Out>& nodes);
void apply_text_case(std::vector<Out>& nodes, TextCase text_case);
void strip_periods(std::vector<Out>& nodes);
DisplayTree to_display(const std::vector<Out>& nodes, const LocaleData& locale);

// Entry text with its markup as output nodes.
std::vector<Out> rich_to_out(const RichText& text);

// ------------------------------------------------------------ item state

// Per entry, what numbering and disambiguation decided.
struct ItemState {
    std::uint32_t citation_number = 0;  // 1-based, offset included; 0 before numbering
    std::string year_suffix;
    std::uint32_t extra_names = 0;  // added to et-al-use-first
    std::uint8_t given_level = 0;   // 0 as the style says, 1 initials, 2 full given names
    bool disambiguate = false;
};

// Persons the all-names rules expand: "family\x1fgiven" to the level.
using PersonLevels = std::unordered_map<std::string, std::uint8_t>;

enum class Mode : std::uint8_t {
    cite,
    bibliography,
    sort,  // sort keys: names inverted, dates and numbers as sortable text
};

// The first names element a rendering met: for author-only cites, prose,
// cite grouping and subsequent-author-substitute.
struct NamesCapture {
    bool found = false;
    std::vector<Out> output;
    std::vector<std::string> names;  // each rendered name, plain
};

// How subsequent-author-substitute rewrites the first names element.
struct AuthorSubstitute {
    const std::string* text = nullptr;
    SubstituteRule rule = SubstituteRule::complete_all;
    std::uint32_t matching = 0;  // leading names equal to the previous entry's
};

struct RenderInput {
    const Style* style = nullptr;
    const LocaleData* locale = nullptr;
    const Entry* entry = nullptr;
    const ItemState* state = nullptr;
    const PersonLevels* person_levels = nullptr;
    Mode mode = Mode::cite;
    Position position = Position::first;
    bool near_note = false;
    std::optional<std::uint32_t> first_note;
    std::optional<CustomLocator> locator;
    std::uint32_t item = 0;  // index within the request, for placeholders
    bool suppress_author = false;
    bool capture_output = false;        // keep the first names' output (grouping, prose, author-only)
    bool implicit_year_suffix = false;  // the style never calls year-suffix
    const AuthorSubstitute* author_substitute = nullptr;
    // Sort keys: names-min/use-first/use-last overrides.
    std::optional<std::uint32_t> names_min, names_use_first;
    std::optional<bool> names_use_last;
};

struct RenderOutput {
    std::vector<Out> nodes;
    NamesCapture names;
    bool failed = false;  // macro nesting too deep
};

RenderOutput render_elements(const RenderInput& in, const Elements& elements,
                             const std::string& delimiter = {});
// One macro's output as plain text (sort keys).
std::string render_macro_plain(const RenderInput& in, std::uint32_t macro, bool* failed);

// Variable values as the renderer sees them (citation-number, year-suffix
// and citation-label included).
std::string variable_text(const RenderInput& in, Variable var);

// Whether any element of the style (macros included) calls year-suffix.
bool style_calls_year_suffix(const Style& style);

// A style is refused at render time past these: macro calls nested deeper
// than this, or this many elements visited for one entry.
inline constexpr std::uint32_t kMaxMacroDepth = 64;
inline constexpr std::uint32_t kMaxElementVisits = 100000;

}  // namespace platform_csl::detail
