/*
 * Declares three elements whose fields are optionals, so an element records only what was set on
 * it. Each `kFields` tuple pairs a settable member with the cast for its argument and a lambda
 * giving the default. Both breaks carry flags and no body; `columns` alone holds content. After
 * the elements comes the conversion and hashing of a page parity, which the `to` field of a page
 * break needs.
 */
#pragma once
// Where pages and columns end: `pagebreak`, `colbreak`, and `columns`, which
// lays its body out in equal columns.
#include <cstdint>
#include <optional>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/value/enums.hpp"

namespace morla_library::layout {

using foundations::content::Content;
using foundations::enums::PageParity;

struct PagebreakElem {
    // Unset is distinct from `false`: only an unset field leaves room for the default in
    // `kFields`.
    std::optional<bool> weak;
    // Three states: the outer optional is empty when nothing was set, the inner one when "no
    // parity" was set explicitly. Collapsing the two would lose an explicit none, which is also
    // the default.
    std::optional<std::optional<PageParity>> to;
    // Internal: marks the break between two page runs; never an argument.
    std::optional<bool> boundary;

    static constexpr foundations::element::ElementInfo kInfo{.name = "pagebreak",
                                                             .title = "Page Break",
                                                             .docs = "A manual page break.",
                                                             .source_path = "layout/columns",
                                                             .type_name = "PagebreakElem"};
    // `boundary` is left out on purpose: whatever works from this tuple, such as argument parsing,
    // does not see it.
    static constexpr auto kFields = std::tuple{
        foundations::element::Settable<&PagebreakElem::weak, foundations::args::BoolCast,
                                       [] { return false; }>{
            "weak", "If `true`, the page break is skipped if the current page is already empty."},
        foundations::element::Settable<&PagebreakElem::to, foundations::args::OptionalPageParityCast,
                                       [] { return std::optional<PageParity>(); }>{
            "to",
            "If given, ensures that the next page will be an even/odd page, with an empty page in "
            "between if necessary."},
    };
    // Null for every id: the element claims no capability, unlike one that returns a marker for
    // `NotLabellable`.
    static const void* capability(foundations::content::CapabilityId) noexcept { return nullptr; }
    // A hash over `kFields` alone could not tell a boundary break from a plain weak one, since
    // `boundary` is not listed there.
    void hash_internal(morla_utils::Hasher& h) const;
};

struct ColumnsElem {
    std::optional<std::int64_t> count;
    // A ratio and an absolute length together. The default is the ratio 0.04 with no absolute
    // part, so resolved against 200pt it gives 8pt.
    std::optional<Rel> gutter;
    // Not optional, as its `Required` entry has no default to fall back on; a default-constructed
    // element starts with empty content.
    Content body = Content::empty();

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "columns",
        .title = "Columns",
        .docs = "Separates a region into multiple equally sized columns.",
        .source_path = "layout/columns",
        .type_name = "ColumnsElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Settable<&ColumnsElem::count, foundations::args::ColumnCountCast,
                                       [] { return std::int64_t{2}; }>{"count", "The number of columns.",
                                                                       true},
        foundations::element::Settable<&ColumnsElem::gutter, foundations::args::RelCast,
                                       [] { return Rel::from_ratio(Ratio(0.04)); }>{
            "gutter", "The size of the gutter space between each column."},
        foundations::element::Required<&ColumnsElem::body, foundations::args::ContentCast>{
            "body", "The content that should be layouted into the columns."},
    };
    static const void* capability(foundations::content::CapabilityId) noexcept { return nullptr; }
};

struct ColbreakElem {
    // Independent of the `weak` of a page break: each element has its own field, both defaulting
    // to `false`.
    std::optional<bool> weak;

    static constexpr foundations::element::ElementInfo kInfo{.name = "colbreak",
                                                             .title = "Column Break",
                                                             .docs = "Forces a column break.",
                                                             .source_path = "layout/columns",
                                                             .type_name = "ColbreakElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Settable<&ColbreakElem::weak, foundations::args::BoolCast,
                                       [] { return false; }>{
            "weak", "If `true`, the column break is skipped if the current column is already empty."},
    };
    static const void* capability(foundations::content::CapabilityId) noexcept { return nullptr; }
};

// Whether a page break separates page runs (unset: no).
bool pagebreak_is_boundary(const PagebreakElem& e) noexcept;
// The two page breaks the engine puts around page content, built once and
// shared: a weak one, and a weak one that ends a page run.
const Content& shared_weak_pagebreak();
// Both shared breaks are weak, so `weak` does not tell them apart; ask `pagebreak_is_boundary`.
const Content& shared_boundary_pagebreak();

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {
// Handles a bare parity only, so the empty case of `to` must be dealt with before this is reached.
// C++ requires the specialisation to be declared before any use that would instantiate the
// template for this type.
template <>
struct FieldValue<enums::PageParity> {
    static Value into_value(enums::PageParity p) { return Value::from_str(enums::enum_name(p)); }
    static void hash(enums::PageParity p, morla_utils::Hasher& h) {
        // Hashes the enumerator's number, not its name: renumbering the enum changes hashes, and
        // values must fit in one byte to stay distinct.
        h.write_u8(static_cast<std::uint8_t>(p));
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::layout::PagebreakElem)
MORLA_DECLARE_ELEMENT(morla_library::layout::ColumnsElem)
MORLA_DECLARE_ELEMENT(morla_library::layout::ColbreakElem)
