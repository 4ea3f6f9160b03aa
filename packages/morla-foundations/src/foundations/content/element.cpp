// The shared parts of the element declaration mechanism: the debug struct
// form and the debug text of values.
#include "morla_library/foundations/content/element.hpp"

#include <string>

#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::field_value {

// Provides debug text for field values and whole elements, equality of style lists, and stock
// functions for elements that refuse construction or have no set rule. debug_struct visits the set
// fields and prints each through value_debug, which gives lengths their own debug form and other
// values their usual repr.
std::string value_debug(const Value& v) {
    if (v.is(ValueKind::Length)) return repr::length_debug(v.as_length());
    return repr::value_repr(v).to_string();
}

bool FieldValue<styles::Styles>::equals(const styles::Styles& a, const styles::Styles& b) {
    if (a.ptr_eq(b)) return true;
    if (a.size() != b.size()) return false;
    // Entries are compared by hash and in order, so the same styles in a different order are
    // unequal. The pointer test above skips this work for shared lists.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (styles::style_entry_hash(a.entries()[i]) != styles::style_entry_hash(b.entries()[i]))
            return false;
    }
    return true;
}

}  // namespace morla_library::foundations::field_value

namespace morla_library::foundations::element {

diag::SourceResult<Content> construct_refused(args::Args& args) {
    return morla_utils::err(
        diag::error_at_span_list(args.span, morla_utils::CompactStr("cannot be constructed manually")));
}

namespace detail {

diag::SourceResult<Styles> empty_set_rule(engine::Engine&, args::Args&) { return Styles{}; }

void debug_struct(const Content& c, std::string& out, bool alternate) {
    const ElementRecord& e = c.elem();
    out += e.type_name;
    bool any = false;
    content::content_for_each_set_field(c, [&](const FieldRecord& f, Value v) {
        // The first field opens the brace and later ones add a separator: two fields give "T { a:
        // 1, b: 2 }". With no set field the flag stays false and only the type name is printed.
        out += any ? (alternate ? ",\n    " : ", ") : (alternate ? " {\n    " : " { ");
        any = true;
        out += f.name;
        out += ": ";
        out += field_value::value_debug(v);
    });
    if (any) out += alternate ? ",\n}" : " }";
}

}  // namespace detail

}  // namespace morla_library::foundations::element
