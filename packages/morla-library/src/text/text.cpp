// The text element.
#include "morla_library/text/text.hpp"

#include <string>

MORLA_DEFINE_ELEMENT(morla_library::text::TextElem)

namespace morla_library::text {

namespace {
void plain_text(const Content& c, std::string& out) { out += c.as<TextElem>().text.view(); }
}  // namespace

morla_utils::CompactStr TextElem::repr(const Content& c) {
    std::string out = "[";
    out += c.as<TextElem>().text.view();
    out += "]";
    return morla_utils::CompactStr(out);
}

const void* TextElem::capability(foundations::content::CapabilityId id) {
    static const foundations::content::PlainText kPlainText{&plain_text};
    return id == &foundations::content::PlainText::kTag ? &kPlainText : nullptr;
}

Content text_elem_from_str(Str text) { return foundations::content::content_new(TextElem{std::move(text)}); }

}  // namespace morla_library::text
