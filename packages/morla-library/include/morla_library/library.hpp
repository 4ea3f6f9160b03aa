#pragma once
// The standard library: the `global` module whose scope holds every name
// Morla code can use without an import, the `math` module of math mode and
// the `std` binding that reaches shadowed globals. Built once per process
// and shared by every compilation.
#include <cstdint>
#include <optional>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_utils/bitset.hpp"

namespace morla_library::library {

// Optional parts of the library.
struct Features {
    static constexpr std::size_t kHtml = 0;     // the `html` module
    static constexpr std::size_t kBundle = 1;   // the `asset` element
    static constexpr std::size_t kPdfTags = 2;  // tagged-table functions of `pdf`
    morla_utils::bitset::BitSet bits;

    bool has(std::size_t feature) const noexcept { return bits.contains(feature); }
};

struct LibraryBuilder {
    const engine::Routines* routines = nullptr;
    Features features;
    std::optional<foundations::dict::Dict> inputs;  // `sys.inputs`; none: empty
};

struct Library {
    foundations::module::Module global;
    foundations::module::Module math;
    foundations::scope::Binding std_binding;
    native_rules::NativeRuleMap rules;
    const engine::Routines* routines = nullptr;
    foundations::styles::Styles styles;
    Features features;

    // The scopes name lookup falls back to; they point into this record.
    foundations::scope::LibraryScopes scopes() const noexcept {
        return {&global.scope(), &math.scope(), &std_binding};
    }
};

// Calls install() first.
Library build_global_module(const LibraryBuilder& builder);

}  // namespace morla_library::library

namespace morla_library {

// Gives the runtime what it reaches of the elements: the natives of the
// types whose methods and constructors are the elements' (lengths, angles,
// gradients, tilings, directions, strokes, locations, counters, states).
// Idempotent and thread-safe; whatever reads those types runs it first.
void install();

}  // namespace morla_library
