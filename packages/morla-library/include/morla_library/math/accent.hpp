#pragma once
// Accents: a mark above or below a base, one character normalised to its
// combining form through the table of math accents; every accent of the
// table is also reached by calling a symbol that stands for it.
#include <optional>
#include <string_view>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/math/math.hpp"

namespace morla_library::math::accent {

using foundations::content::Content;
using layout::Rel;
namespace el = foundations::element;

// The accent character.
struct Accent {
    char32_t c = 0;
    friend bool operator==(const Accent&, const Accent&) = default;
};

// A string or symbol through the accent table, else its one character; a
// symbol element likewise.
struct AccentCast {
    using Output = Accent;
    static diag::HintedResult<Accent> cast(foundations::Value&& v);
    static foundations::cast::AcceptedTypes input();
};

struct AccentElem {
    Content base = Content::empty();
    Accent accent;
    std::optional<Rel> size;
    std::optional<bool> dotless;

    static constexpr el::ElementInfo kInfo{.name = "accent",
                                           .title = "Accent",
                                           .docs = "Attaches an accent to a base.",
                                           .source_path = "math/accent",
                                           .type_name = "AccentElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&AccentElem::base, foundations::args::ContentCast>{
            "base", "The base to which the accent is applied. May consist of multiple letters."},
        el::Required<&AccentElem::accent, AccentCast>{"accent", "The accent to apply to the base."},
        el::Settable<&AccentElem::size, foundations::args::RelCast, [] { return Rel::from_ratio(layout::Ratio::one()); }>{
            "size", "The size of the accent, relative to the width of the base."},
        el::Settable<&AccentElem::dotless, foundations::args::BoolCast, [] { return true; }>{
            "dotless", "Whether to remove the dot on top of lowercase i and j when adding a top accent."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// The combining accent a text stands for: one of the table's accents or one
// of the texts listed for it.
std::optional<char32_t> combining_accent(std::string_view text);

// The accent function for the accent a text stands for, if any (made once
// per accent, on first use).
std::optional<foundations::func::Func> accent_func(std::string_view text);

}  // namespace morla_library::math::accent

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<math::accent::Accent> {
    static Value into_value(const math::accent::Accent& a);
    static void hash(const math::accent::Accent& a, morla_utils::Hasher& h) { h.write_u32(a.c); }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::math::accent::AccentElem)
