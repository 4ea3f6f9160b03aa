/*
 * Turns header, footer and date templates into markup values. split_template cuts a template into
 * text and known {name} tokens; the writers then fill in what is known now and leave the rest as
 * token dictionaries. The slot and date templates use different token lists, but both write their
 * tokens through write_token.
 */
#include "dorvex_emit/mrl/hf.hpp"

#include <algorithm>

#include "dorvex_emit/mrl/write.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_emit::mrl {

namespace {
constexpr auto& kSlotTokens = dorvex_core::options::HF_TOKENS;
constexpr std::string_view kDateTokens[] = {"month", "day", "year"};
}  // namespace

std::span<const std::string_view> slot_tokens() noexcept { return kSlotTokens; }
std::span<const std::string_view> date_tokens() noexcept { return kDateTokens; }

// Braces that do not enclose a known token stay as ordinary text, so no input is rejected. In
// "{{page}", with page as a token, the first brace finds the name "{page", which is unknown, and
// becomes text; the second then gives the token. Neighbouring text is gathered into one piece, and
// an empty template gives no pieces.
std::vector<TemplatePiece> split_template(std::string_view text, std::span<const std::string_view> tokens) {
    std::vector<TemplatePiece> out;
    std::string pending;
    std::size_t i = 0;
    std::size_t close = 0;  // the next '}' after the last search; npos when there is none
    while (true) {
        const std::size_t open = text.find('{', i);
        if (open == std::string_view::npos) {
            pending.append(text.substr(i));
            break;
        }
        pending.append(text.substr(i, open - i));
        // Braces that share one '}' search for it once: "{{{…" stays linear.
        if (close != std::string_view::npos && close <= open) close = text.find('}', open + 1);
        if (close != std::string_view::npos) {
            const std::string_view name = text.substr(open + 1, close - open - 1);
            if (std::find(tokens.begin(), tokens.end(), name) != tokens.end()) {
                if (!pending.empty()) out.push_back({TemplatePiece::Text, std::move(pending)});
                pending.clear();
                out.push_back({TemplatePiece::Token, std::string(name)});
                i = close + 1;
                continue;
            }
        }
        pending += '{';
        i = open + 1;
    }
    if (!pending.empty()) out.push_back({TemplatePiece::Text, std::move(pending)});
    return out;
}

// Accepts only names that may remain in the output. "title" and "author" are absent because
// write_slot replaces them with text before it gets here.
Fragment write_token(std::string_view name) {
    static constexpr std::string_view kNames[] = {"page", "pages", "file", "date", "day", "month", "year"};
    if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) {
        morla_utils::panic("a header or footer token that no template has");
    }
    DictEntry e[] = {{"tok", literal_fragment(name)}};
    return write_dict(e);
}

// Known values are joined with the text around them, so "{title}, p. {page}" with the title
// "Notes" gives the literal "Notes, p. " and then a page token. Splitting comes first, so braces
// inside a title or author are never read as tokens. A file token stays a token when the context
// has no file.
Fragment write_slot(std::string_view text, const SlotContext& context) {
    std::vector<Fragment> elements;
    std::string running;
    for (TemplatePiece& p : split_template(text, kSlotTokens)) {
        if (p.kind == TemplatePiece::Text) {
            running += p.text;
        } else if (p.text == "title") {
            running += context.title;
        } else if (p.text == "author") {
            running += context.author;
        } else if (p.text == "file" && context.file) {
            running += *context.file;
        } else {
            if (!running.empty()) elements.push_back(literal_fragment(running));
            running.clear();
            elements.push_back(write_token(p.text));
        }
    }
    if (!running.empty()) elements.push_back(literal_fragment(running));
    return write_array(elements);
}

// The three keys are written even for empty slots, whose value is then an empty array.
Fragment write_hf_slots(const dorvex_core::options::HeaderFooter& slots, const SlotContext& context) {
    DictEntry e[] = {{"left", write_slot(slots.left, context)},
                     {"center", write_slot(slots.center, context)},
                     {"right", write_slot(slots.right, context)}};
    return write_dict(e);
}

// Splits the texts just as write_slot does, so the answer agrees with what would be written. A
// token outside the slot list is never found.
bool hf_uses_token(std::span<const std::string_view> texts, std::string_view token) {
    for (std::string_view t : texts) {
        for (const TemplatePiece& p : split_template(t, kSlotTokens)) {
            if (p.kind == TemplatePiece::Token && p.text == token) return true;
        }
    }
    return false;
}

// Writes the month names in calendar order, so month m is element m - 1, next to the language's
// date pattern. The pattern keeps day, month and year as tokens, so no actual date is needed here.
Fragment write_long_date(dorvex_core::i18n::Lang lang) {
    std::vector<Fragment> months;
    months.reserve(12);
    for (int m = 1; m <= 12; ++m) {
        months.push_back(literal_fragment(dorvex_core::i18n::t(lang, "pdf.month." + std::to_string(m))));
    }
    std::vector<Fragment> pattern;
    for (const TemplatePiece& p : split_template(dorvex_core::i18n::t(lang, "pdf.date.long"), kDateTokens)) {
        pattern.push_back(p.kind == TemplatePiece::Text ? literal_fragment(p.text) : write_token(p.text));
    }
    DictEntry e[] = {{"months", write_array(months)}, {"pattern", write_array(pattern)}};
    return write_dict(e);
}

}  // namespace dorvex_emit::mrl
