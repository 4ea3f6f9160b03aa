#pragma once
// The class element: forces a math class on content.
#include <string_view>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/math/math.hpp"
#include "morla_syntax/math_class.hpp"

namespace morla_library::math::class_ {

using foundations::content::Content;
using morla_syntax::MathClass;
namespace el = foundations::element;

struct ClassElem {
    MathClass class_ = MathClass::Normal;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "class",
        .title = "Class",
        .docs =
            "Forced use of a certain math class.\n\nThis is useful to treat certain symbols as if they "
            "were of a different class, e.g. to make a symbol behave like a relation. The class of a "
            "symbol defines the way it is laid out, including spacing around it, and how its scripts "
            "are attached by default.\n\n```example\n#let loves = math.class(\n  \"relation\",\n  "
            "sym.suit.heart,\n)\n\n$x loves y and y loves 5$\n```",
        .source_path = "math/mod",
        .type_name = "ClassElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&ClassElem::class_, foundations::args::MathClassCast>{
            "class", "The class to apply to the content."},
        el::Required<&ClassElem::body, foundations::args::ContentCast>{
            "body", "The content to which the class is applied."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

}  // namespace morla_library::math::class_

MORLA_DECLARE_ELEMENT(morla_library::math::class_::ClassElem)
