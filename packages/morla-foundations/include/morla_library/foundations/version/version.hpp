#pragma once
// Version: a list of unsigned 32-bit components (1.2.3), shared and
// copy-on-write. Versions compare as if padded with zeros: 1.2 == 1.2.0.
#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::version {

class Version {
public:
    Version() noexcept = default;
    explicit Version(morla_utils::CowVec<std::uint32_t> components) noexcept
        : components_(std::move(components)) {}

    const morla_utils::CowVec<std::uint32_t>& components() const noexcept { return components_; }
    morla_utils::CowVec<std::uint32_t>& components_mut() noexcept { return components_; }
    std::size_t size() const noexcept { return components_.size(); }

    // "major", "minor" and "patch": the first three components when present;
    // anything else fails with "unknown version component".
    diag::HintedResult<Value> component(std::string_view name) const;

private:
    morla_utils::CowVec<std::uint32_t> components_;
};

static_assert(sizeof(Version) == 8 && alignof(Version) <= 8);

// Equal after padding the shorter list with zeros.
bool version_eq(const Version& a, const Version& b) noexcept;
// Consistent with version_eq: trailing zero components are not fed.
void version_hash(const Version& v, morla_utils::Hasher& h);

}  // namespace morla_library::foundations::version

// ---- operations and natives -------------------------------------------------

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::context {
class Context;
}
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::version {

// Ordering by the zero-extension rule: 1.2 == 1.2.0 < 1.10.
std::strong_ordering version_compare(const Version& a, const Version& b) noexcept;

// The components of one constructor argument: an integer is one component,
// an array one per item (each a 32-bit unsigned integer); anything else is
// the cast error naming integer and array.
diag::HintedResult<std::vector<std::uint32_t>> version_components_from_value(Value v);
// The components of all arguments, in order, as one version.
Version version_from_components(std::vector<std::vector<std::uint32_t>> parts);

// The component at `index`, 0 past the given ones; a negative index counts
// from the back of the given ones and fails below their start with
// "component index out of bounds (index: {index}, len: {len})".
diag::StrResult<std::int64_t> version_at(const Version& v, std::int64_t index);

// The components joined by "." ("1.2.3"); the empty version gives "".
morla_utils::CompactStr version_display(const Version& v);

// The natives `version(..)` and `version.at`.
diag::SourceResult<Value> construct(engine::Engine& engine, const context::Context& context,
                                    args::Args& args);
diag::SourceResult<Value> at(engine::Engine& engine, const context::Context& context, args::Args& args);

extern const native::NativeFuncRecord kConstruct, kAt;

// For the type record: the constructor's record and the type's scope (`at`).
const native::NativeFuncRecord* constructor_record();
scope::Scope version_scope();

}  // namespace morla_library::foundations::version
