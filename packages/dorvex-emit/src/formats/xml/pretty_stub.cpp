// STAND-IN, replaced when the XML check and printer land: the listing's
// XML branch is written against formats/xml.hpp, and until then every text
// counts as well formed and re-indents to itself. Delete this file with
// that change.
#include "dorvex_emit/formats/xml.hpp"

namespace dorvex_emit::formats::xml {

namespace parse {

XmlProblem xml_problem_cached(std::string_view) { return XmlProblem{}; }

}  // namespace parse

namespace pretty {

std::string xml_pretty_text(std::string_view text) { return std::string(text); }

}  // namespace pretty

}  // namespace dorvex_emit::formats::xml
