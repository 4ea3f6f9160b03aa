#pragma once
// A quotation, inline in running text or set apart as a block.
#include <cstdint>
#include <optional>
#include <tuple>
#include <variant>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/smart.hpp"

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<args::ContentOrLabelCast::Output> {
    static Value into_value(const args::ContentOrLabelCast::Output& v) {
        if (const content::Content* c = std::get_if<content::Content>(&v)) return Value::from_content(*c);
        return Value::from_label(std::get<1>(v));
    }
    static bool equals(const args::ContentOrLabelCast::Output& a, const args::ContentOrLabelCast::Output& b) {
        return values_equal(into_value(a), into_value(b));
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::model::quote {
struct QuoteDepth;
}
namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::quote::QuoteDepth> {
    static Value into_value(model::quote::QuoteDepth d);
    static void hash(model::quote::QuoteDepth d, morla_utils::Hasher& h);
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::model::quote {

using foundations::content::Content;
using foundations::smart::Smart;
namespace el = foundations::element;
namespace ar = foundations::args;

struct QuoteElem {
    using Attribution = ar::ContentOrLabelCast::Output;

    std::optional<bool> block;
    std::optional<Smart<bool>> quotes;
    std::optional<std::optional<Attribution>> attribution;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "quote",
                                           .title = "Quote",
                                           .docs = "Displays a quote alongside an optional attribution.",
                                           .source_path = "model/quote",
                                           .type_name = "QuoteElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&QuoteElem::block, ar::BoolCast, [] { return false; }>{"block",
                                                                            "Whether this is a block quote."},
        el::Settable<&QuoteElem::quotes, ar::SmartBoolCast, [] { return Smart<bool>::auto_(); }>{
            "quotes", "Whether quotation marks are added around the body."},
        el::Settable<&QuoteElem::attribution, ar::OptionalContentOrLabelCast,
                     [] { return std::optional<Attribution>(); }>{"attribution",
                                                                  "The attribution of this quote."},
        el::Required<&QuoteElem::body, ar::ContentCast>{"body", "The quote.", true},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept;
};

// The nesting depth of quotes, an internal property summed over the chain.
struct QuoteDepth {
    std::uint64_t value = 0;
    friend constexpr bool operator==(QuoteDepth, QuoteDepth) noexcept = default;
};
inline constexpr std::uint8_t kQuoteDepthField = 4;

// The body between the marks of the text language: double marks at even
// depth, single marks at odd depth; quotes inside see the depth raised.
Content quoted_body(Content body, const foundations::styles::StyleChain& chain);
// An em dash, a space and the attribution (a label becomes its citation).
Content attribution_content(const QuoteElem::Attribution& attribution, morla_syntax::Span span);

// A block quote is padded by 1em on both sides with 2.4em above and 1.8em
// below; an inline quote brings no styles.
foundations::styles::Styles quote_show_set(const Content& elem, const foundations::styles::StyleChain& chain);

}  // namespace morla_library::model::quote

MORLA_DECLARE_ELEMENT(morla_library::model::quote::QuoteElem)
