#pragma once
// Header and footer slots: templates with tokens in braces, written as
// arrays of literals and token dictionaries; and the long date.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit::mrl {

// page, pages, file, title, date, author.
std::span<const std::string_view> slot_tokens() noexcept;
// month, day, year.
std::span<const std::string_view> date_tokens() noexcept;

struct TemplatePiece {
    enum Kind : std::uint8_t { Text, Token };
    Kind kind = Text;
    std::string text;  // the text, or the token's name
    friend bool operator==(const TemplatePiece&, const TemplatePiece&) = default;
};

std::vector<TemplatePiece> split_template(std::string_view text, std::span<const std::string_view> tokens);

// What a slot shows at once.
struct SlotContext {
    std::string_view title;
    std::string_view author;               // trimmed; empty when none
    std::optional<std::string_view> file;  // a single document's file name
};

Fragment write_slot(std::string_view text, const SlotContext& context);
// "(tok: "name")" for page, pages, file, date, day, month, year.
Fragment write_token(std::string_view name);
// (left: ..., center: ..., right: ...)
Fragment write_hf_slots(const dorvex_core::options::HeaderFooter& slots, const SlotContext& context);
bool hf_uses_token(std::span<const std::string_view> texts, std::string_view token);
// (months: (...), pattern: (...)) in the language.
Fragment write_long_date(dorvex_core::i18n::Lang lang);

}  // namespace dorvex_emit::mrl
