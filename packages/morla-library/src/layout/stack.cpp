// Stack children and the `stack` element.
#include "morla_library/layout/stack.hpp"

#include "morla_library/casts.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::layout {

using foundations::Value;
using foundations::ValueKind;
namespace cast = foundations::cast;
namespace ty = foundations::ty;

// Handles stack children, each of which is either a spacing or a piece of content, and builds the
// stack element from its arguments. Casting tries the spacing kinds first and then whatever can
// become content; equality, hashing and conversion back to a value all branch on is_spacing in the
// same way. Children of different alternatives are never equal, and the accessor for an
// alternative is called only after that check.
bool operator==(const StackChild& a, const StackChild& b) {
    if (a.is_spacing() != b.is_spacing()) return false;
    if (a.is_spacing()) return a.spacing() == b.spacing();
    return foundations::content::content_equals(a.content(), b.content());
}

diag::HintedResult<StackChild> stack_child_from_value(Value v) {
    switch (v.kind()) {
        case ValueKind::Length:
        case ValueKind::Ratio:
        case ValueKind::Relative:
        case ValueKind::Fraction: {
            MORLA_TRY_ASSIGN(Spacing s, spacing_from_value(std::move(v)));
            return StackChild(s);
        }
        default:
            // Asking first whether v can become content leaves it unmoved for the error below,
            // which can then name the spacing types along with content.
            if (cast::is_content_castable(v)) {
                MORLA_TRY_ASSIGN(foundations::content::Content c, cast::content_from_value(std::move(v)));
                return StackChild(std::move(c));
            }
            return morla_utils::err(cast::expected_found_error(
                cast::accepted_types_of({&ty::kRelativeType, &ty::kFractionType, &ty::kContentType}), v));
    }
}

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {

Value FieldValue<layout::StackChild>::into_value(const layout::StackChild& c) {
    // Goes through the simplest form, so a child held as 2pt + 0% comes back as a plain length.
    if (c.is_spacing()) return layout::spacing_to_value(c.spacing());
    return Value::from_content(c.content());
}

void FieldValue<layout::StackChild>::hash(const layout::StackChild& c, morla_utils::Hasher& h) {
    // The leading 1 or 0 marks the alternative, matching operator==, which compares the
    // alternative before the payload.
    h.write_usize(c.is_spacing() ? 1 : 0);
    if (c.is_spacing()) {
        c.spacing().hash(h);
    } else {
        content::content_hash(c.content(), h);
    }
}

}  // namespace morla_library::foundations::field_value

namespace morla_library::layout::stack {

diag::SourceResult<foundations::content::Content> StackElem::construct(engine::Engine&, args::Args& a) {
    StackElem e;
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // argument. A failure in either field returns before the children are read.
    MORLA_TRY((foundations::element::detail::construct_field<StackElem, 0>(e, a)));
    MORLA_TRY((foundations::element::detail::construct_field<StackElem, 1>(e, a)));
    MORLA_TRY_ASSIGN(e.children, args::take_all_positional<args::StackChildCast>(a));
    return foundations::content::content_new(std::move(e));
}

}  // namespace morla_library::layout::stack

MORLA_DEFINE_ELEMENT(morla_library::layout::stack::StackElem)
