#pragma once
// The symbol catalogue: the static tables of the `sym` and `emoji` modules
// (generated into src/foundations/symbol_table.cpp by scripts/gen_symbols.py)
// and their binding into scopes.
#include <cstdint>
#include <span>
#include <string_view>

#include "morla_library/foundations/symbols/symbol.hpp"

namespace morla_library::foundations::scope {
class Scope;
struct Deprecation;
}  // namespace morla_library::foundations::scope

namespace morla_library::symbols {

enum class CatalogueKind : std::uint8_t { Text = 0, Variants = 1, Module = 2 };

// One entry of a table: a single text, a variant list or a nested module.
struct CatalogueEntry {
    std::string_view name;
    const void* data;     // the text's bytes, the variants or the child entries
    std::uint32_t count;  // bytes of the text, variants or children
    CatalogueKind kind;
    const foundations::scope::Deprecation* deprecation;  // null when none

    std::string_view text() const noexcept { return {static_cast<const char*>(data), count}; }
    std::span<const foundations::symbol::SymbolVariant> variants() const noexcept {
        return {static_cast<const foundations::symbol::SymbolVariant*>(data), count};
    }
    std::span<const CatalogueEntry> children() const noexcept {
        return {static_cast<const CatalogueEntry*>(data), count};
    }
};

// The two modules `emoji` and `sym`, in this order.
std::span<const CatalogueEntry> catalogue_root() noexcept;
// The top-level entries of `sym` (also bound directly into the math scope).
std::span<const CatalogueEntry> sym_table() noexcept;
std::span<const CatalogueEntry> emoji_table() noexcept;

// Binds every entry into `target` in table order: a module as a module value
// of its children (a fresh scope without category), a text as a plain symbol,
// a variant list as a static symbol; each with a detached span, the target's
// category and the entry's deprecation.
void define_symbol_tree(foundations::scope::Scope& target, std::span<const CatalogueEntry> entries);
// The `emoji` and `sym` modules, for the global scope.
void define_symbol_tree(foundations::scope::Scope& target);

}  // namespace morla_library::symbols
