#pragma once
// The symbol renames of converted math: names the TeX converter writes that
// the math library spells differently, and the spaces beside bars that the
// guard drops, as edits of the converted text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morla_syntax/node.hpp"

namespace dorvex_emit::math {

// A letter or digit as the guard counts them: ASCII, Unicode Alphabetic, or
// a Unicode number (Nd, Nl, No).
bool is_letter_or_digit(char32_t c) noexcept;

struct SymbolRename {
    std::string_view old_name;
    std::string_view new_name;
};

// The 23 renames, sorted by old name.
std::span<const SymbolRename> symbol_renames() noexcept;

// The new name of `name`, or none when it is not renamed.
std::optional<std::string_view> renamed_symbol(std::string_view name) noexcept;

// Replaces the bytes start..end of a text.
struct TextEdit {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string_view replacement;
};

// Appends the edits of a parsed math tree whose text starts at `offset`:
// renamed identifiers and the spaces between a bar and a letter or digit.
void collect_renames(const morla_syntax::SyntaxNode& node, std::uint64_t offset,
                     std::vector<TextEdit>& edits);

// The text with the edits applied (sorted by start here; they never overlap).
std::string apply_edits(std::string_view text, std::vector<TextEdit>& edits);

}  // namespace dorvex_emit::math
