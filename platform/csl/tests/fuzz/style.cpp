// Any bytes, read as a style and as a locale, give a record or an error text,
// within the readers' limits; a style that parses calls only macros it has.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform_csl/locale_parser.hpp"
#include "platform_csl/style_parser.hpp"

namespace {

using namespace platform_csl;

// Declared ahead because the two overloads call each other: an element checks its child lists, and
// a list checks its elements.
void check(const Elements& elements, std::size_t macros);

// Follows the kinds of element that hold others: substitutes of names, children of groups and
// bodies of branches. A macro call is checked by its index alone and not followed, so macros that
// call one another cannot make this walk endless.
void check(const Element& e, std::size_t macros) {
    if (const auto* text = std::get_if<TextElem>(&e.kind)) {
        if (const auto* m = std::get_if<TextElem::Macro>(&text->source); m && m->index >= macros)
            __builtin_trap();
    } else if (const auto* names = std::get_if<NamesElem>(&e.kind)) {
        check(names->substitute, macros);
    } else if (const auto* group = std::get_if<GroupElem>(&e.kind)) {
        check(group->children, macros);
    } else if (const auto* choose = std::get_if<ChooseElem>(&e.kind)) {
        for (const Branch& b : choose->branches) check(b.body, macros);
    }
}

void check(const Elements& elements, std::size_t macros) {
    for (const Element& e : elements) check(e, macros);
}

// Sort keys can refer to macros too, under the same index bound.
void check_keys(const std::vector<SortKey>& keys, std::size_t macros) {
    for (const SortKey& k : keys)
        if (const auto* m = std::get_if<SortKey::MacroRef>(&k.key); m && m->index >= macros) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto style = parse_style(text)) {
        // With n macros the valid indices are 0 to n - 1.
        const std::size_t n = style->macros.size();
        for (const Macro& m : style->macros) check(m.body, n);
        check(style->citation.layout.elements, n);
        check_keys(style->citation.sort, n);
        if (style->bibliography) {
            check(style->bibliography->layout.elements, n);
            check_keys(style->bibliography->sort, n);
        }
    } else if (style.error().empty()) {
        __builtin_trap();
    }
    // The same bytes go to the locale parser whether or not they parsed as a style.
    auto locale = parse_locale(text);
    if (!locale && locale.error().empty()) __builtin_trap();
    return 0;
}
