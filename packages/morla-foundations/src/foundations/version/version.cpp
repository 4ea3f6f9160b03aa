// Version components, equality and hashing.
#include "morla_library/foundations/version/version.hpp"

#include <algorithm>

namespace morla_library::foundations::version {

// A component that was not given is an error here, not zero as in version_at: for 1.2, patch has
// index 2, which is not below the size 2.
diag::HintedResult<Value> Version::component(std::string_view name) const {
    std::size_t index;
    if (name == "major") {
        index = 0;
    } else if (name == "minor") {
        index = 1;
    } else if (name == "patch") {
        index = 2;
    } else {
        return morla_utils::err(diag::hinted_from_str("unknown version component"));
    }
    if (index >= components_.size())
        return morla_utils::err(diag::hinted_from_str("unknown version component"));
    return Value::from_int(static_cast<std::int64_t>(components_[index]));
}

bool version_eq(const Version& a, const Version& b) noexcept {
    const auto& x = a.components();
    const auto& y = b.components();
    std::size_t n = std::max(x.size(), y.size());
    // The shorter version is padded with zeros, so 1.2 equals 1.2.0.
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p = i < x.size() ? x[i] : 0;
        std::uint32_t q = i < y.size() ? y[i] : 0;
        if (p != q) return false;
    }
    return true;
}

void version_hash(const Version& v, morla_utils::Hasher& h) {
    const auto& c = v.components();
    // Trailing zeros are left out to agree with version_eq: 1.2.0 shrinks to two components and
    // hashes like 1.2. The inner zero of 1.0.3 stays. A version of zeros alone hashes like the
    // empty one.
    std::size_t n = c.size();
    while (n > 0 && c[n - 1] == 0) --n;
    h.write_usize(n);
    for (std::size_t i = 0; i < n; ++i) h.write_u32(c[i]);
}

}  // namespace morla_library::foundations::version
