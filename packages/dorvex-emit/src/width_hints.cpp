#include "dorvex_emit/width_hints.hpp"

#include <algorithm>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit {

namespace {

// The theme lets a run of 30 or more characters break anywhere.
constexpr std::size_t kMaxHintChars = 29;

// Scripts written without spaces, whose lines break inside words.
bool breaks_inside_words(char32_t c) {
    return (c >= 0x0E00 && c <= 0x0EFF) || (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

double look_factor(CellLook look) {
    switch (look) {
        case CellLook::Bold:
            return 0.55;
        case CellLook::Mono:
            return 0.54;
        case CellLook::Plain:
            break;
    }
    return 0.5;
}

double weight(const WidthHint& h) {
    return static_cast<double>(dorvex_core::unicode_text::char_count(h.text)) * look_factor(h.look);
}

void add_piece(std::vector<WidthHint>& list, std::string_view piece, CellLook look) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < piece.size();) {
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(piece, i, len);
        if ((c >= 0x80 && breaks_inside_words(c)) || ++chars > kMaxHintChars) return;
        i += len;
    }
    // Most pieces change nothing: one already listed, or one lighter than
    // the third (the sort below is by weight, then text).
    if (!piece.empty())
        for (const WidthHint& h : list)
            if (h.look == look && h.text == piece) return;
    if (list.size() == 3) {
        const double w =
            static_cast<double>(dorvex_core::unicode_text::char_count(piece)) * look_factor(look);
        const double last = weight(list[2]);
        if (w < last || (w == last && piece > list[2].text)) return;
    }
    list.push_back({std::string(piece), look});
    std::stable_sort(list.begin(), list.end(), [](const WidthHint& a, const WidthHint& b) {
        const double wa = weight(a), wb = weight(b);
        if (wa != wb) return wa > wb;
        return a.text < b.text;
    });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (list.size() > 3) list.resize(3);
}

// White space at byte `i`, its length in `len`; ASCII is read without a call.
bool space_at(std::string_view text, std::size_t i, std::size_t& len) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == ' ') {
        len = 1;
        return true;
    }
    if (b > ' ' && b < 0x80) {
        len = 1;
        return false;
    }
    return dorvex_core::unicode_text::is_white_space(morla_utils::utf8::decode(text, i, len));
}

}  // namespace

void collect_width_hints(HintLists& hints, std::size_t column, std::string_view text, CellLook look) {
    if (column >= hints.size()) return;
    auto& list = hints[column];
    std::size_t i = 0;
    while (i < text.size()) {
        // A word: up to the next white space.
        std::size_t start = i;
        while (start < text.size()) {
            std::size_t len = 1;
            if (!space_at(text, start, len)) break;
            start += len;
        }
        if (start >= text.size()) break;
        std::size_t end = start;
        while (end < text.size()) {
            std::size_t len = 1;
            if (space_at(text, end, len)) break;
            end += len;
        }
        // Its pieces between hyphens; an empty piece before a hyphen counts, none after the last.
        // Lines never break between a hyphen and a digit ("2024-05-01", "-5"): such a hyphen
        // stays inside its piece, or the hint would let the column be narrower than the text.
        const std::string_view word = text.substr(start, end - start);
        std::size_t p = 0;
        while (p < word.size()) {
            std::size_t h = word.find('-', p);
            while (h != std::string_view::npos && h + 1 < word.size() && word[h + 1] >= '0' &&
                   word[h + 1] <= '9')
                h = word.find('-', h + 1);
            if (h == std::string_view::npos) {
                add_piece(list, word.substr(p), look);
                break;
            }
            add_piece(list, word.substr(p, h - p), look);
            p = h + 1;
        }
        i = end;
    }
}

mrl::Fragment write_width_hints(const HintLists& hints) {
    std::string out = "(";
    for (const auto& column : hints) {
        out += '(';
        for (const WidthHint& h : column) {
            out += '(';
            mrl::append_str_literal(out, h.text);
            out += h.look == CellLook::Bold   ? ", \"bold\", ), "
                   : h.look == CellLook::Mono ? ", \"mono\", ), "
                                              : ", \"plain\", ), ";
        }
        out += "), ";
    }
    out += ')';
    return mrl::fragment_of(std::move(out));
}

}  // namespace dorvex_emit
