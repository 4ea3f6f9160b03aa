// The symbol element.
#include "morla_library/foundations/symbols/symbol_elem.hpp"

#include <string>

#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_utils/utf8.hpp"

MORLA_DEFINE_ELEMENT(morla_library::foundations::symbol::SymbolElem)

namespace morla_library::foundations::symbol {

namespace {
void plain_text(const content::Content& c, std::string& out) { out += c.as<SymbolElem>().text.view(); }
}  // namespace

morla_utils::CompactStr SymbolElem::repr(const content::Content& c) {
    std::string out = "[";
    // The text goes between the brackets as it stands, so a symbol holding "x" gives "[x]".
    out += c.as<SymbolElem>().text.view();
    out += "]";
    return morla_utils::CompactStr(out);
}

const void* SymbolElem::capability(content::CapabilityId id) {
    // A static local gives the table one lasting address, so the returned pointer stays valid
    // after the call. Ids are compared by the address of the tag, and null means the capability is
    // not offered.
    static const content::PlainText kPlainText{&plain_text};
    return id == &content::PlainText::kTag ? &kPlainText : nullptr;
}

content::Content symbol_elem_from_str(morla_utils::CompactStr text) {
    return content::content_new(SymbolElem{std::move(text)});
}

content::Content symbol_elem_from_char(char32_t c) {
    // One code point can need several bytes in UTF-8, hence a string and not a single char.
    std::string utf8;
    morla_utils::utf8::append(utf8, c);
    return symbol_elem_from_str(morla_utils::CompactStr(utf8));
}

}  // namespace morla_library::foundations::symbol
