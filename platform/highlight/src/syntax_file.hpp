#pragma once
// The reader of sublime-syntax files.
#include <string_view>

#include "morla_utils/result.hpp"
#include "platform_highlight/syntax.hpp"

namespace platform_highlight::detail {

// Reads one definition. With `check_patterns`, every pattern is compiled
// now so that a bad one is an error of the file; otherwise patterns are
// compiled when first used (and one that does not compile never matches).
morla_utils::Result<SyntaxDefinition, SyntaxError> read_syntax(std::string_view text, bool check_patterns);

class SyntaxRules;
class YamlDocument;
// The same into rules made beforehand (for rules read on first use).
morla_utils::Result<SyntaxDefinition, SyntaxError> read_syntax_into(std::string_view text,
                                                                    bool check_patterns, SyntaxRules& rules);
// The same from a document already read (the built-in set keeps its trees).
morla_utils::Result<SyntaxDefinition, SyntaxError> read_syntax_tree(const YamlDocument& doc,
                                                                    bool check_patterns, SyntaxRules& rules);

}  // namespace platform_highlight::detail
