#pragma once
// Spacing: a relative length or a fraction of the remaining space; and the
// elements that insert it, `h` into a paragraph and `v` into a flow.
#include <cstdint>
#include <optional>
#include <string>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/field_value.hpp"

namespace morla_library::layout {

class Spacing {
public:
    enum class Kind : std::uint8_t { Rel, Fr };

    constexpr Spacing() noexcept = default;  // zero
    static constexpr Spacing rel(Rel r) noexcept { return Spacing(Kind::Rel, r, Fr()); }
    static constexpr Spacing fr(Fr f) noexcept { return Spacing(Kind::Fr, Rel(), f); }

    constexpr Kind kind() const noexcept { return kind_; }
    constexpr bool is_fr() const noexcept { return kind_ == Kind::Fr; }
    // Meaningful for their own kind only.
    constexpr const Rel& rel_value() const noexcept { return rel_; }
    constexpr Fr fr_value() const noexcept { return fr_; }

    friend constexpr bool operator==(const Spacing& a, const Spacing& b) noexcept {
        if (a.kind_ != b.kind_) return false;
        return a.kind_ == Kind::Rel ? a.rel_ == b.rel_ : a.fr_ == b.fr_;
    }
    void hash(morla_utils::Hasher& h) const;

private:
    constexpr Spacing(Kind k, Rel r, Fr f) noexcept : kind_(k), rel_(r), fr_(f) {}
    Kind kind_ = Kind::Rel;
    Rel rel_;
    Fr fr_;
};

// A length, ratio or relative length as relative spacing; a fraction. Else
// the cast error naming relative length and fraction.
diag::HintedResult<Spacing> spacing_from_value(foundations::Value v);
// A fraction, or a relative length in its simplest form: a length when the
// ratio is zero, a ratio when the length is zero, else a relative length.
foundations::Value spacing_to_value(const Spacing& s);
// The simplest value of a relative length (as for spacing).
foundations::Value rel_to_simplest_value(const Rel& r);

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<layout::Spacing> {
    static Value into_value(const layout::Spacing& s) { return layout::spacing_to_value(s); }
    static void hash(const layout::Spacing& s, morla_utils::Hasher& h) { s.hash(h); }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::layout::spacing {

namespace el = foundations::element;
namespace args = foundations::args;

// The amount of `h` and `v`: spacing whose parts stay within the largest
// page, so that no spacing takes content to where no page can hold it.
struct AmountCast {
    using Output = Spacing;
    static diag::HintedResult<Spacing> cast(foundations::Value&& v);
    static bool admits(const foundations::Value& v) noexcept { return args::SpacingCast::admits(v); }
    static foundations::cast::AcceptedTypes input() { return args::SpacingCast::input(); }
};

// Horizontal spacing in a paragraph.
struct HElem {
    Spacing amount;
    std::optional<bool> weak;

    static constexpr el::ElementInfo kInfo{.name = "h",
                                           .title = "Spacing (H)",
                                           .docs = "Inserts horizontal spacing into a paragraph.",
                                           .source_path = "layout/spacing",
                                           .type_name = "HElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&HElem::amount, AmountCast>{"amount", "How much spacing to insert."},
        el::Settable<&HElem::weak, args::BoolCast, [] { return false; }>{
            "weak",
            "If true, the spacing collapses at the start or end of a paragraph, and of several adjacent "
            "weak spacings all but the largest collapse."},
    };
};

// Vertical spacing in a flow of blocks. `attach` marks spacing that belongs
// with the paragraph before it (lists make it); it has no field record.
struct VElem {
    Spacing amount;
    std::optional<bool> weak;
    std::optional<bool> attach;

    static constexpr el::ElementInfo kInfo{.name = "v",
                                           .title = "Spacing (V)",
                                           .docs = "Inserts vertical spacing into a flow of blocks.",
                                           .source_path = "layout/spacing",
                                           .type_name = "VElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&VElem::amount, AmountCast>{"amount", "How much spacing to insert."},
        el::Settable<&VElem::weak, args::BoolCast, [] { return false; }>{
            "weak",
            "If true, the spacing collapses at the start or end of a flow, and of several adjacent weak "
            "spacings all but the largest collapse; weak spacing also collapses adjacent paragraph "
            "spacing."},
    };

    // `attach` takes part in equality and hashing beside the fields.
    static bool equals(const foundations::content::Content& a, const foundations::content::Content& b);
    void hash_internal(morla_utils::Hasher& h) const { h.write_usize(attach ? (*attach ? 2 : 1) : 0); }
};

// The index of the internal `attach` property of `v`, which has no record.
inline constexpr std::uint8_t kVAttachIndex = 2;
// Whether a `v` attaches to the paragraph before it: its own flag, else a
// style, else false.
bool v_attach(const VElem& v, const foundations::styles::StyleChain& chain);

}  // namespace morla_library::layout::spacing

MORLA_DECLARE_ELEMENT(morla_library::layout::spacing::HElem)
MORLA_DECLARE_ELEMENT(morla_library::layout::spacing::VElem)
