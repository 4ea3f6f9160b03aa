#pragma once
// What references need of the elements they point at: the referencing
// capability, and the supplement setting (the word in front of a number,
// such as "Figure") that referenceable elements share.
#include <optional>
#include <variant>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/cast.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/field_value.hpp"
#include "morla_library/foundations/func.hpp"
#include "morla_library/foundations/smart.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/model/numbering.hpp"

namespace morla_library::model::reference {

using foundations::Value;
using foundations::content::Content;
using foundations::func::Func;

// A referenceable element: what a reference shows in front of the number,
// the counter that numbers the element, and how the number is displayed.
// Every operation takes the element itself.
struct Referenceable {
    static const foundations::content::CapabilityTag kTag;
    Content (*supplement)(const Content& elem);
    introspection::counter::Counter (*counter)(const Content& elem);
    // Borrowed from the element (or a shared default); null when the element
    // is unnumbered.
    const numbering::Numbering* (*numbering)(const Content& elem);
};

// A supplement given as content, or as a function that receives the
// referenced element and returns content.
class Supplement {
public:
    Supplement(Content content) noexcept : v_(std::move(content)) {}
    Supplement(Func func) noexcept : v_(std::move(func)) {}

    const Content* content() const noexcept { return std::get_if<Content>(&v_); }
    const Func* func() const noexcept { return std::get_if<Func>(&v_); }

private:
    std::variant<Content, Func> v_;
};

bool supplement_eq(const Supplement& a, const Supplement& b);
Value supplement_to_value(const Supplement& s);

// `auto`, none, content (strings and symbols as text) or a function (a type
// as its constructor); else the cast error naming content, function, none
// and auto.
struct SupplementCast {
    using Output = foundations::smart::Smart<std::optional<Supplement>>;
    static diag::HintedResult<Output> cast(Value&& v);
    static foundations::cast::AcceptedTypes input();
};

}  // namespace morla_library::model::reference

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::reference::Supplement> {
    static Value into_value(const model::reference::Supplement& s) {
        return model::reference::supplement_to_value(s);
    }
    static bool equals(const model::reference::Supplement& a, const model::reference::Supplement& b) {
        return model::reference::supplement_eq(a, b);
    }
};
}  // namespace morla_library::foundations::field_value
