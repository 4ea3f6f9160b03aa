#pragma once
// The smart quote element: a straight quote of markup that paragraph
// collection turns into the opening or closing mark of the text language
// (see smartquote.hpp), with its settings and the custom-quote values.
#include <optional>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"

namespace morla_library::text::smartquote {

using diag::HintedResult;
using foundations::Str;
using foundations::Value;
using foundations::content::Content;
using foundations::smart::Smart;

// An opening and a closing text, each of any length.
struct SmartQuoteSet {
    Str open;
    Str close;
    friend bool operator==(const SmartQuoteSet&, const SmartQuoteSet&) = default;
};

// Custom double and single quotes; auto keeps the language's marks.
struct SmartQuoteDict {
    Smart<SmartQuoteSet> double_;
    Smart<SmartQuoteSet> single;
    friend bool operator==(const SmartQuoteDict&, const SmartQuoteDict&) = default;
};

// An array of exactly two strings, or a string of exactly two grapheme
// clusters; else the cast error naming array and string.
HintedResult<SmartQuoteSet> smart_quote_set_from_value(Value v);
// Auto, or a set as above; the cast error names array, string and auto.
HintedResult<Smart<SmartQuoteSet>> smart_quote_set_or_auto_from_value(Value v);
// A dictionary of `double` and `single` (each auto or a set), or one set
// for the double quotes; the cast error names dictionary, array and string.
HintedResult<SmartQuoteDict> smart_quote_dict_from_value(Value v);
// {double: auto or (open, close), single: ...}.
Value smartquote_dict_into_value(const SmartQuoteDict& d);

struct SmartQuoteElem {
    std::optional<bool> double_;
    std::optional<bool> enabled;
    std::optional<bool> alternative;
    std::optional<Smart<SmartQuoteDict>> quotes;

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "smartquote",
        .title = "Smartquote",
        .docs =
            "A language-aware quote that reacts to its context.\n\nAutomatically turns into an "
            "appropriate opening or closing quote based on the active text language.",
        .source_path = "text/smartquote",
        .type_name = "SmartQuoteElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Settable<&SmartQuoteElem::double_, foundations::args::BoolCast,
                                       [] { return true; }>{"double",
                                                            "Whether this should be a double quote."},
        foundations::element::Settable<&SmartQuoteElem::enabled, foundations::args::BoolCast,
                                       [] { return true; }>{
            "enabled",
            "Whether smart quotes are enabled.\n\nTo disable smartness for a single quote, you can also "
            "escape it with a backslash."},
        foundations::element::Settable<&SmartQuoteElem::alternative, foundations::args::BoolCast,
                                       [] { return false; }>{
            "alternative",
            "Whether to use alternative quotes.\n\nDoes nothing for languages that don't have alternative "
            "quotes, or if explicit quotes were set."},
        foundations::element::Settable<&SmartQuoteElem::quotes, foundations::args::QuotesCast,
                                       [] { return Smart<SmartQuoteDict>::auto_(); }>{
            "quotes",
            "The quotes to use.\n\n- When set to `auto`, the appropriate single quotes for the text "
            "language will be used. This is the default.\n- Custom quotes can be passed as a string, "
            "array, or dictionary of either\n  - string: a string consisting of two characters containing "
            "the opening and closing double quotes (characters here refer to Unicode grapheme clusters)\n  "
            "- array: an array containing the opening and closing double quotes\n  - dictionary: an array "
            "containing the double and single quotes, each specified as either `auto`, string, or array"},
    };
    static const void* capability(foundations::content::CapabilityId id);
};

}  // namespace morla_library::text::smartquote

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<text::smartquote::SmartQuoteDict> {
    static Value into_value(const text::smartquote::SmartQuoteDict& d) {
        return text::smartquote::smartquote_dict_into_value(d);
    }
    static void hash(const text::smartquote::SmartQuoteDict& d, morla_utils::Hasher& h);
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::text::smartquote::SmartQuoteElem)
