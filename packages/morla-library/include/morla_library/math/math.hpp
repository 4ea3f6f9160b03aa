#pragma once
// The `math` module: its scope of element functions, functions and symbols;
// the alignment point of multi-line math; and a cast the math elements share.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_syntax/math_class.hpp"

namespace morla_library::math {

using foundations::Value;
using foundations::content::Content;
namespace el = foundations::element;

// The most cells one matrix, or one table or set of lines of math, may
// have: more would exhaust memory long before anyone could read them.
inline constexpr std::size_t kMathCellLimit = 1'000'000;

// The `math` module: every math element function and math function that
// exists, then the top-level entries of the `sym` catalogue.
foundations::module::Module define_math_module();

// The `&` of math markup: where the columns of multi-line math align.
struct AlignPointElem {
    static constexpr el::ElementInfo kInfo{.name = "align-point",
                                           .title = "Alignment Point",
                                           .docs = "A math alignment point: `&`, `&&`.",
                                           .source_path = "math/mod",
                                           .type_name = "AlignPointElem"};
    static constexpr std::tuple<> kFields{};
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// The one alignment-point content of the process, built on first use; every
// call hands out a new reference to it.
Content align_point_content();

// The result type of the math functions: content.
foundations::cast::AcceptedTypes returns_content();

// A native function made at run time (the delimiter-pair and accent
// functions of symbols), with the texts its record points at. Such
// functions are made once, kept for the process and named "(..) => ..".
struct RuntimeFunc {
    std::string title;
    std::string docs;
    foundations::native::NativeFuncRecord record;
};
// Fills `f` with one shared wrapper, the data it passes along and the
// parameter list.
void runtime_func_init(RuntimeFunc& f, std::string title, std::string docs,
                       foundations::native::NativeCallWithData call, std::uint64_t data,
                       std::vector<foundations::native::ParamInfo> (*params)());

}  // namespace morla_library::math

namespace morla_library::foundations::field_value {
// A math class reads back as its name.
template <>
struct FieldValue<morla_syntax::MathClass> {
    static Value into_value(morla_syntax::MathClass c) { return Value::from_str(enums::math_class_name(c)); }
    static void hash(morla_syntax::MathClass c, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(c));
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::math::AlignPointElem)
