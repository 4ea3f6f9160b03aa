#pragma once
// The built-in definitions, as the rules of other syntaxes reach them.
#include <string_view>

#include "morla_utils/result.hpp"
#include "platform_highlight/syntax.hpp"
#include "yaml_tree.hpp"

namespace platform_highlight::detail {

class SyntaxRules;

// The rules of the built-in definition with this top-level scope (read on
// first use), or null.
const SyntaxRules* builtin_rules_by_scope(std::string_view scope);

// The tree of the built-in definition with this top-level scope, as
// embedded; an error when there is none.
morla_utils::Result<YamlDocument, SyntaxError> builtin_syntax_tree(std::string_view scope);

}  // namespace platform_highlight::detail
