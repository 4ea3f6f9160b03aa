#pragma once
// The tokenizer without its marks of failed attempts: every attempt scans
// on to its own end. Quadratic on hostile input; the tests and the fuzz
// target compare it with html_tokenize, which must give the same tokens.
#include <string_view>
#include <vector>

#include "dorvex_emit/markdown/html/tokenize.hpp"

namespace dorvex_emit::markdown::html {

HtmlTokens html_tokenize_rescanning(std::string_view text);

}  // namespace dorvex_emit::markdown::html
