#pragma once
// Raw text with an optional language, inline or as a block.
#include <optional>
#include <tuple>

#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/text/text.hpp"

namespace morla_library::text {

struct RawElem {
    Str text;
    std::optional<bool> block;
    std::optional<std::optional<Str>> lang;

    struct LangCast {
        using Output = std::optional<Str>;
        static diag::HintedResult<std::optional<Str>> cast(foundations::Value&& v);
        static foundations::cast::AcceptedTypes input();
    };

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "raw",
        .title = "Raw Text / Code",
        .docs = "Raw text with optional syntax highlighting.",
        .source_path = "text/raw",
        .type_name = "RawElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Required<&RawElem::text, foundations::args::StrCast>{"text", "The raw text."},
        foundations::element::Settable<&RawElem::block, foundations::args::BoolCast, [] { return false; }>{
            "block", "Whether the raw text is displayed as a separate block."},
        foundations::element::Settable<&RawElem::lang, LangCast, [] { return std::optional<Str>(); }>{
            "lang", "The language to syntax-highlight in."},
    };
    static const void* capability(foundations::content::CapabilityId id);
};

// Inline raw code in a language ("mrlc" for values shown as code).
Content raw_elem_inline(Str text, std::string_view lang);

}  // namespace morla_library::text

MORLA_DECLARE_ELEMENT(morla_library::text::RawElem)
