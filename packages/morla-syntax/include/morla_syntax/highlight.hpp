#pragma once
// Highlighting classes of Morla source: for one node of a parsed example,
// seen with its parents and siblings, the class it is coloured by, or none
// (the node then takes the colour of its surroundings).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "morla_syntax/linked.hpp"

namespace morla_syntax::highlight {

enum class HighlightTag : std::uint8_t {
    Comment,
    Punctuation,
    Escape,
    Strong,
    Emph,
    Link,
    Raw,
    Label,
    Ref,
    Heading,
    ListMarker,
    ListTerm,
    MathDelimiter,
    MathOperator,
    MathParenthesis,
    Keyword,
    Operator,
    Number,
    String,
    Function,
    Interpolated,
    Error,
};
inline constexpr std::size_t kHighlightTagCount = 22;

// The scope name under which colour themes colour the class
// ("comment.morla", "markup.bold.morla", ...).
std::string_view scope_name(HighlightTag tag) noexcept;

// The class of a node, by its kind, its parent's kind and its neighbours.
std::optional<HighlightTag> classify_node(const LinkedNode& node);
// The class of an identifier (`Ident` or `MathIdent`): a function when a call
// or content block follows it directly, interpolated after a `#`.
std::optional<HighlightTag> classify_identifier(const LinkedNode& node);
// The class of a `#`: that of the expression it introduces.
std::optional<HighlightTag> classify_hash(const LinkedNode& node);

}  // namespace morla_syntax::highlight
