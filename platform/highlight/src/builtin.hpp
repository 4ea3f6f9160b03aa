#pragma once
// The built-in definitions, as the rules of other syntaxes reach them.
#include <string>
#include <string_view>

namespace platform_highlight::detail {

class SyntaxRules;

// The rules of the built-in definition with this top-level scope (read on
// first use), or null.
const SyntaxRules* builtin_rules_by_scope(std::string_view scope);

// The text of the built-in definition with this top-level scope, as
// embedded; empty when there is none.
std::string builtin_syntax_source(std::string_view scope);

}  // namespace platform_highlight::detail
