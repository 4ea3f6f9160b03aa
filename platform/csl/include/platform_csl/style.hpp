#pragma once
// The in-memory form of a parsed independent CSL 1.0.2 style and of a
// locale. The parser fills it; the processor reads it. Plain value types:
// an attribute the file leaves out is an empty optional (inherited or
// defaulted by the processor), never a guessed value, except where a field
// says what its default is.
//
// Macros are referenced by index into `Style::macros`; the parser resolves
// names and refuses unknown and self-calling macros, and the processor
// bounds its recursion all the same.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform_csl/display.hpp"
#include "platform_csl/entry.hpp"

namespace platform_csl {

// Any variable a style can name.
using AnyVariable = std::variant<Variable, NameVariable, DateVariable>;

// ---------------------------------------------------------------- rendering

// Formatting attributes as written: unset means "as the surrounding text".
struct StyleFormatting {
    std::optional<FontStyle> font_style;
    std::optional<FontVariant> font_variant;
    std::optional<FontWeight> font_weight;
    std::optional<TextDecoration> text_decoration;
    std::optional<VerticalAlign> vertical_align;
    friend bool operator==(const StyleFormatting&, const StyleFormatting&) = default;
};

enum class TextCase : std::uint8_t {
    none,
    lowercase,
    uppercase,
    capitalize_first,
    capitalize_all,
    sentence,
    title,
};

// What every rendering element may carry (each element uses the attributes
// CSL allows it; the rest stay at their defaults).
struct Rendering {
    std::string prefix;
    std::string suffix;
    StyleFormatting formatting;
    TextCase text_case = TextCase::none;
    DisplayMode display = DisplayMode::none;
    bool quotes = false;
    bool strip_periods = false;
    friend bool operator==(const Rendering&, const Rendering&) = default;
};

enum class TermForm : std::uint8_t { long_form, short_form, verb, verb_short, symbol };

struct Element;
using Elements = std::vector<Element>;

// The sources of a <text> (outside the element so that they are complete
// where its variant needs them).
struct TextVariable {
    Variable variable = Variable::title;
    bool short_form = false;  // form="short": the -short variant when set
    friend bool operator==(const TextVariable&, const TextVariable&) = default;
};
struct TextMacro {
    std::uint32_t index = 0;
    friend bool operator==(const TextMacro&, const TextMacro&) = default;
};
struct TextTerm {
    std::string name;
    TermForm form = TermForm::long_form;
    bool plural = false;
    friend bool operator==(const TextTerm&, const TextTerm&) = default;
};
struct TextValue {
    std::string text;
    friend bool operator==(const TextValue&, const TextValue&) = default;
};

// <text>: exactly one source.
struct TextElem {
    using VariableRef = TextVariable;
    using Macro = TextMacro;
    using Term = TextTerm;
    using Value = TextValue;
    std::variant<TextVariable, TextMacro, TextTerm, TextValue> source;
    friend bool operator==(const TextElem&, const TextElem&) = default;
};

enum class NumberForm : std::uint8_t { numeric, ordinal, long_ordinal, roman };

struct NumberElem {
    Variable variable = Variable::number;
    NumberForm form = NumberForm::numeric;
    friend bool operator==(const NumberElem&, const NumberElem&) = default;
};

enum class LabelPlural : std::uint8_t { contextual, always, never };

// <label>: outside <names> it labels a number variable (locator, page, ...);
// inside <names> `variable` is unused (the names' variable is labelled).
struct LabelElem {
    Variable variable = Variable::locator;
    TermForm form = TermForm::long_form;
    LabelPlural plural = LabelPlural::contextual;
    friend bool operator==(const LabelElem&, const LabelElem&) = default;
};

enum class DatePartName : std::uint8_t { day, month, year };
enum class DatePartForm : std::uint8_t {
    numeric,                // day, month
    numeric_leading_zeros,  // day, month
    ordinal,                // day
    long_form,              // month, year
    short_form,             // month, year
};

struct DatePart {
    DatePartName name = DatePartName::year;
    std::optional<DatePartForm> form;            // unset: day numeric, month long, year long
    std::optional<std::string> range_delimiter;  // unset: an en dash
    Rendering rendering;                         // affixes, formatting, text-case, strip-periods
    friend bool operator==(const DatePart&, const DatePart&) = default;
};

enum class DateForm : std::uint8_t { text, numeric };
enum class DatePartsShown : std::uint8_t { year_month_day, year_month, year };

// <date>: localized (`form` set: the locale's format, limited by `shown`,
// its parts' attributes overridden by `parts` of the same name) or not
// (`parts` in order, joined by `delimiter`).
struct DateElem {
    DateVariable variable = DateVariable::issued;
    std::optional<DateForm> form;
    DatePartsShown shown = DatePartsShown::year_month_day;
    std::vector<DatePart> parts;
    std::string delimiter;
    friend bool operator==(const DateElem&, const DateElem&) = default;
};

enum class NameAnd : std::uint8_t { none, text, symbol };
enum class DelimiterBehavior : std::uint8_t { contextual, after_inverted_name, always, never };
enum class NameForm : std::uint8_t { long_form, short_form, count };
enum class NameAsSortOrder : std::uint8_t { none, first, all };

// The inheritable name options (on <style>, <citation>, <bibliography> and
// <name>); unset inherits.
struct NameOptions {
    std::optional<NameAnd> and_;
    std::optional<std::string> delimiter;                       // between names, default ", "
    std::optional<DelimiterBehavior> delimiter_precedes_et_al;  // default contextual
    std::optional<DelimiterBehavior> delimiter_precedes_last;   // default contextual
    std::optional<std::uint32_t> et_al_min;
    std::optional<std::uint32_t> et_al_use_first;
    std::optional<std::uint32_t> et_al_subsequent_min;
    std::optional<std::uint32_t> et_al_subsequent_use_first;
    std::optional<bool> et_al_use_last;
    std::optional<NameForm> form;
    std::optional<bool> initialize;  // default true
    std::optional<std::string> initialize_with;
    std::optional<NameAsSortOrder> name_as_sort_order;
    std::optional<std::string> sort_separator;   // default ", "
    std::optional<std::string> names_delimiter;  // between name variables
    friend bool operator==(const NameOptions&, const NameOptions&) = default;
};

struct NamePart {
    enum class Which : std::uint8_t { given, family };
    Which which = Which::family;
    Rendering rendering;  // affixes, formatting, text-case
    friend bool operator==(const NamePart&, const NamePart&) = default;
};

// <name>
struct Name {
    NameOptions options;  // the element's own attributes (`names_delimiter` unused)
    Rendering rendering;  // affixes and formatting of the whole name list
    std::vector<NamePart> parts;
    friend bool operator==(const Name&, const Name&) = default;
};

// <et-al>
struct EtAl {
    std::string term = "et-al";  // or "and others"
    StyleFormatting formatting;
    friend bool operator==(const EtAl&, const EtAl&) = default;
};

// <names>. Inside <substitute>, a <names> without <name> (the short form)
// takes the enclosing names' name, et-al and label for its own variables;
// the parser stores it as written and the processor fills it in.
struct NamesElem {
    std::vector<NameVariable> variables;
    std::optional<Name> name;
    std::optional<EtAl> et_al;
    struct NameLabel {
        LabelElem label;
        Rendering rendering;
        bool before_name = false;  // written before <name>
        friend bool operator==(const NameLabel&, const NameLabel&) = default;
    };
    std::optional<NameLabel> label;
    std::vector<Element> substitute;       // empty: no <substitute>
    std::optional<std::string> delimiter;  // between name variables; unset inherits names-delimiter
    friend bool operator==(const NamesElem&, const NamesElem&);
};

// <group>: renders nothing when it calls a variable and every variable it
// calls is empty.
struct GroupElem {
    std::vector<Element> children;
    std::string delimiter;
    friend bool operator==(const GroupElem&, const GroupElem&);
};

enum class Position : std::uint8_t { first, subsequent, ibid, ibid_with_locator, near_note };

// Locator kinds as CSL names them ('-' and ' ' written '_').
enum class LocatorType : std::uint8_t {
    act,
    appendix,
    article_locator,
    book,
    canon,
    chapter,
    column,
    elocation,
    equation,
    figure,
    folio,
    issue,
    line,
    note,
    opus,
    page,
    paragraph,
    part,
    rule,
    scene,
    section,
    sub_verbo,
    supplement,
    table,
    timestamp,
    title_locator,
    verse,
    volume,
};

enum class Match : std::uint8_t { all, any, none };

// The tests of one <if>/<else-if>; every value of every attribute counts as
// one test, combined by `match`. <else> is a branch with no tests.
struct Condition {
    Match match = Match::all;
    std::optional<bool> disambiguate;
    std::vector<Variable> is_numeric;
    std::vector<DateVariable> is_uncertain_date;
    std::vector<LocatorType> locator;
    std::vector<Position> position;
    std::vector<ItemType> type;
    std::vector<AnyVariable> variable;
    bool is_else() const noexcept {
        return !disambiguate && is_numeric.empty() && is_uncertain_date.empty() && locator.empty() &&
               position.empty() && type.empty() && variable.empty();
    }
    friend bool operator==(const Condition&, const Condition&) = default;
};

struct Branch {
    Condition condition;
    std::vector<Element> body;
    friend bool operator==(const Branch&, const Branch&);
};

// <choose>: the first branch whose condition holds renders.
struct ChooseElem {
    std::vector<Branch> branches;
    friend bool operator==(const ChooseElem&, const ChooseElem&);
};

struct Element {
    std::variant<TextElem, NumberElem, LabelElem, DateElem, NamesElem, GroupElem, ChooseElem> kind;
    Rendering rendering;
    friend bool operator==(const Element&, const Element&);
};

inline bool operator==(const NamesElem& a, const NamesElem& b) {
    return a.variables == b.variables && a.name == b.name && a.et_al == b.et_al && a.label == b.label &&
           a.substitute == b.substitute && a.delimiter == b.delimiter;
}
inline bool operator==(const GroupElem& a, const GroupElem& b) {
    return a.children == b.children && a.delimiter == b.delimiter;
}
inline bool operator==(const Branch& a, const Branch& b) {
    return a.condition == b.condition && a.body == b.body;
}
inline bool operator==(const ChooseElem& a, const ChooseElem& b) { return a.branches == b.branches; }
inline bool operator==(const Element& a, const Element& b) {
    return a.kind == b.kind && a.rendering == b.rendering;
}

struct Macro {
    std::string name;
    Elements body;
    friend bool operator==(const Macro&, const Macro&) = default;
};

// <layout>: affixes and formatting of the whole output, the delimiter
// between cites.
struct Layout {
    Rendering rendering;
    std::string delimiter;
    Elements elements;
    friend bool operator==(const Layout&, const Layout&) = default;
};

struct SortKey {
    struct MacroRef {
        std::uint32_t index = 0;
        friend bool operator==(const MacroRef&, const MacroRef&) = default;
    };
    std::variant<AnyVariable, MacroRef> key;
    bool descending = false;
    std::optional<std::uint32_t> names_min;
    std::optional<std::uint32_t> names_use_first;
    std::optional<bool> names_use_last;
    friend bool operator==(const SortKey&, const SortKey&) = default;
};

// ------------------------------------------------------------------ style

enum class StyleClass : std::uint8_t { in_text, note };
enum class PageRangeFormat : std::uint8_t { chicago, chicago16, expanded, minimal, minimal_two };
enum class DemoteParticle : std::uint8_t { never, sort_only, display_and_sort };
enum class GivennameRule : std::uint8_t {
    all_names,
    all_names_with_initials,
    primary_name,
    primary_name_with_initials,
    by_cite,
};
enum class Collapse : std::uint8_t { none, citation_number, year, year_suffix, year_suffix_ranged };
enum class SecondFieldAlign : std::uint8_t { none, flush, margin };
enum class SubstituteRule : std::uint8_t { complete_all, complete_each, partial_each, partial_first };

struct Info {
    std::string id;
    std::string title;
    std::string title_short;
    StyleClass style_class = StyleClass::in_text;
    friend bool operator==(const Info&, const Info&) = default;
};

struct CitationOptions {
    bool disambiguate_add_names = false;
    bool disambiguate_add_givenname = false;
    GivennameRule givenname_disambiguation_rule = GivennameRule::by_cite;
    bool disambiguate_add_year_suffix = false;
    Collapse collapse = Collapse::none;
    std::optional<std::string> cite_group_delimiter;      // default ", "
    std::optional<std::string> year_suffix_delimiter;     // default: the layout delimiter
    std::optional<std::string> after_collapse_delimiter;  // default: the layout delimiter
    std::uint32_t near_note_distance = 5;
    friend bool operator==(const CitationOptions&, const CitationOptions&) = default;
};

struct Citation {
    CitationOptions options;
    NameOptions name_options;
    std::vector<SortKey> sort;
    Layout layout;
    friend bool operator==(const Citation&, const Citation&) = default;
};

struct BibliographyOptions {
    bool hanging_indent = false;
    SecondFieldAlign second_field_align = SecondFieldAlign::none;
    std::uint32_t line_spacing = 1;
    std::uint32_t entry_spacing = 1;
    std::optional<std::string> subsequent_author_substitute;
    SubstituteRule subsequent_author_substitute_rule = SubstituteRule::complete_all;
    friend bool operator==(const BibliographyOptions&, const BibliographyOptions&) = default;
};

struct BibliographySection {
    BibliographyOptions options;
    NameOptions name_options;
    std::vector<SortKey> sort;
    Layout layout;
    friend bool operator==(const BibliographySection&, const BibliographySection&) = default;
};

// ----------------------------------------------------------------- locale

enum class Gender : std::uint8_t { neuter, masculine, feminine };
enum class OrdinalMatch : std::uint8_t { last_digit, last_two_digits, whole_number };

// One <term>. Ordinals ("ordinal", "ordinal-00".."ordinal-99",
// "long-ordinal-01".."-10") use `gender_form` and `match`; nouns that
// ordinals agree with (months, locators) carry `gender`.
struct Term {
    std::string name;
    TermForm form = TermForm::long_form;
    std::string single;    // the text when there is no plural
    std::string multiple;  // empty unless `has_plural`
    bool has_plural = false;
    std::optional<Gender> gender;
    std::optional<Gender> gender_form;
    OrdinalMatch match =
        OrdinalMatch::last_digit;  // default for "ordinal-0N"; "ordinal-NN" use last_two_digits
    friend bool operator==(const Term&, const Term&) = default;
};

// A locale's <date form="text|numeric">: its parts in order with their
// attributes, and the date's own affixes (the delimiter lives in the parts'
// suffixes, as CSL writes it).
struct LocaleDate {
    std::vector<DatePart> parts;
    Rendering rendering;
    friend bool operator==(const LocaleDate&, const LocaleDate&) = default;
};

struct Locale {
    std::string lang;  // "en-US"; empty for a style's override meant for every language
    std::vector<Term> terms;
    std::optional<LocaleDate> date_text;
    std::optional<LocaleDate> date_numeric;
    std::optional<bool> punctuation_in_quote;
    std::optional<bool> limit_day_ordinals_to_day_1;
    friend bool operator==(const Locale&, const Locale&) = default;
};

struct StyleOptions {
    bool initialize_with_hyphen = true;
    std::optional<PageRangeFormat> page_range_format;  // unset: pages as written
    DemoteParticle demote_non_dropping_particle = DemoteParticle::display_and_sort;
    friend bool operator==(const StyleOptions&, const StyleOptions&) = default;
};

struct Style {
    Info info;
    std::string default_locale;  // empty when the style names none
    StyleOptions options;
    NameOptions name_options;
    Citation citation;
    std::optional<BibliographySection> bibliography;
    std::vector<Macro> macros;
    std::vector<Locale> locales;  // the style's overrides, in file order
    friend bool operator==(const Style&, const Style&) = default;
};

}  // namespace platform_csl
