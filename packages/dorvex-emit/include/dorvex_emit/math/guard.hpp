#pragma once
// The math guard: decides, formula by formula, whether converted TeX math may
// be typeset. A formula is converted to Morla math, some symbol names are
// renamed, and the result is checked against an allow-list of names; only an
// accepted formula is ever evaluated, every other one is shown as its source.
// Verdicts are cached per formula text for the whole process.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "morla_syntax/node.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit::math {

// One verdict on one formula, immutable and shared. `text` is the checked
// Morla math for `Accepted`, the reason for `ConvertFailed` and
// `CheckFailed` (never shown to the user), and empty for `TypesetFailed`.
struct MathVerdict final : morla_utils::RefCounted {
    enum class Kind : std::uint8_t { Accepted, ConvertFailed, CheckFailed, TypesetFailed };

    MathVerdict(Kind kind, std::string text) : kind(kind), text(std::move(text)) {}

    bool accepted() const noexcept { return kind == Kind::Accepted; }

    const Kind kind;
    const std::string text;
};

using SharedVerdict = morla_utils::Arc<const MathVerdict>;

// The shared verdict for a formula's TeX text: from the cache, or computed
// (outside the cache's lock) and cached. Safe to call from any thread.
SharedVerdict math_guard_cached(std::string_view tex);

// Computes a verdict without the cache.
SharedVerdict math_guard(std::string_view tex);

// What the guard converts with: the TeX converter with its default commands.
// Tests hand in another to see how a stopped converter is handled.
using MathConverter = morla_utils::Result<std::string, std::string> (*)(std::string_view tex);
SharedVerdict math_guard_with(std::string_view tex, MathConverter convert);

// Stores a verdict for a formula's text in the cache, replacing any verdict
// for the same text (the math fallback marks formulas that failed to typeset
// this way). A cache that holds 4,096 entries is emptied first.
void cache_math_verdict(std::string_view tex, SharedVerdict verdict);

// The cache's number of entries, and emptying it (for tests and tools).
std::size_t math_guard_cache_size();
void clear_math_guard_cache();

// The names converted math may use; built once per process, never changed.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
};
using AllowedNames = std::unordered_set<std::string, NameHash, std::equal_to<>>;
const AllowedNames& math_allowed_names();

// The first problem of parsed math (a `Math` tree of `parse_math`), or none.
std::optional<std::string> check_math_node(const morla_syntax::SyntaxNode& node);

}  // namespace dorvex_emit::math
