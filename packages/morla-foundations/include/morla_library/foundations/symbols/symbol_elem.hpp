/*
 * Ties one text field to compile-time metadata and static hooks so that a symbol's text can be
 * held as content, and declares the struct as an element at the end.
 */
#pragma once
// The symbol element: a symbol's chosen text as content.
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"

namespace morla_library::foundations::symbol {

struct SymbolElem {
    Str text;

    static constexpr element::ElementInfo kInfo{.name = "symbol",
                                                .title = "Symbol",
                                                .docs = "A single character.",
                                                .source_path = "foundations/symbol",
                                                .type_name = "SymbolElem"};
    // The member pointer binds the name "text" to the field above, and StrCast must suit its type,
    // so a change to the field has to be matched here.
    static constexpr auto kFields = std::tuple{
        element::Required<&SymbolElem::text, args::StrCast>{"text", "The symbol's value."},
    };
    static morla_utils::CompactStr repr(const content::Content& c);
    static const void* capability(content::CapabilityId id);
};

// Takes one code point, where symbol_elem_from_str in symbol.hpp takes a whole text.
content::Content symbol_elem_from_char(char32_t c);

}  // namespace morla_library::foundations::symbol

// Stands after the namespace closes, so the type is named in full.
MORLA_DECLARE_ELEMENT(morla_library::foundations::symbol::SymbolElem)
