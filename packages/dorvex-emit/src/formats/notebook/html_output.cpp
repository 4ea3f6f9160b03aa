// A text/html output shown from its HTML.
#include "formats/notebook/writer.hpp"

namespace dorvex_emit::formats::notebook {

bool write_html_output(NbWriter& w, std::string_view html, std::optional<std::string_view> label,
                       mrl::Fragment& body) {
    (void)w;
    (void)html;
    (void)label;
    (void)body;
    return false;
}

}  // namespace dorvex_emit::formats::notebook
