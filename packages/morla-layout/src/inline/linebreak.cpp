// Break opportunities and the two line breakers.
#include "morla_layout/inline/linebreak.hpp"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include <unicode/brkiter.h>
#include <unicode/rbbi.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include "inline/plain_breaks.hpp"
#include "inline/segmenter_data.hpp"
#include "inline/segmenter_rules.hpp"
#include "inline/util.hpp"
#include "inline/width_watch.hpp"
#include "morla_hyphen/hyphenate.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::inline_layout {

namespace el = morla_library::foundations::element;
using morla_library::text::TextElem;

namespace {

constexpr double kEpsilon = 0.0001;

// ---- segmenters ----------------------------------------------------------------------

// A line iterator from the locale's rules without the dictionary for complex
// scripts. Compiling the rules is costly (tens of milliseconds), so they are
// loaded in the binary form compiled at build time; that form serves only
// when it holds the very rules the locale gives now, else they are compiled.
icu::BreakIterator* build_segmenter(const icu::Locale& locale, std::span<const std::uint8_t> compiled) {
    const std::optional<icu::UnicodeString> rules = segmenter_rules::line_rules(locale);
    if (!rules) morla_utils::panic("the line segmenter's data is missing");
    UErrorCode err = U_ZERO_ERROR;
    if (!compiled.empty()) {
        auto loaded = std::make_unique<icu::RuleBasedBreakIterator>(
            compiled.data(), static_cast<std::uint32_t>(compiled.size()), err);
        if (U_SUCCESS(err) && loaded->getRules() == *rules) return loaded.release();
        err = U_ZERO_ERROR;
    }
    UParseError pe;
    auto* out = new icu::RuleBasedBreakIterator(*rules, pe, err);
    if (U_FAILURE(err)) morla_utils::panic("the line segmenter could not be built");
    return out;
}

const icu::BreakIterator& default_segmenter() {
    static const icu::BreakIterator* s =
        build_segmenter(icu::Locale::getRoot(), segmenter_data::root_line_rules());
    return *s;
}
const icu::BreakIterator& cj_segmenter() {
    static const icu::BreakIterator* s = build_segmenter(icu::Locale("ja"), segmenter_data::ja_line_rules());
    return *s;
}
const icu::BreakIterator& word_segmenter() {
    static const icu::BreakIterator* s = [] {
        UErrorCode err = U_ZERO_ERROR;
        icu::BreakIterator* it = icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), err);
        if (U_FAILURE(err)) morla_utils::panic("the word segmenter's data is missing");
        return it;
    }();
    return *s;
}

// The thread's own copy of a segmenter, set to each paragraph's text in
// turn: a copy costs more than segmenting a short paragraph. A segmenter's
// walk calls nothing that segments again, so one copy per thread serves.
icu::BreakIterator& thread_segmenter(const icu::BreakIterator& shared) {
    thread_local std::unique_ptr<icu::BreakIterator> line, cj, word;
    std::unique_ptr<icu::BreakIterator>& slot = &shared == &default_segmenter() ? line
                                                : &shared == &cj_segmenter()    ? cj
                                                                                : word;
    if (!slot) slot.reset(shared.clone());
    return *slot;
}

struct UTextCloser {
    void operator()(UText* t) const noexcept { utext_close(t); }
};

bool is_alphabetic(char32_t c) noexcept {
    if (c < 0x80) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Whether every character of `s` is alphabetic, ASCII letters taken a byte
// at a time; `ascii` whether all of them are ASCII.
bool all_alphabetic(std::string_view s, bool& ascii) noexcept {
    ascii = true;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if ((b | 0x20) < 'a' || (b | 0x20) > 'z') return false;
            ++i;
            continue;
        }
        ascii = false;
        const char32_t c = decode_at(s, i);
        if (!is_alphabetic(c)) return false;
        i += utf8_len(c);
    }
    return true;
}

bool all_alphabetic(std::string_view s) noexcept {
    bool ascii = true;
    return all_alphabetic(s, ascii);
}

std::size_t char_count(std::string_view s) noexcept {
    std::size_t n = 0;
    for (unsigned char b : s) n += (b & 0xC0) != 0x80;
    return n;
}

// Which item decides hyphenation at a byte.
bool hyphenate_at(const Preparation& p, std::size_t offset) {
    const InlineConfig& c = *p.config;
    if (c.hyphenate) return *c.hyphenate;
    const InlineItem& item = p.item_at(offset).item;
    const auto* t = std::get_if<ShapedText>(&item);
    if (!t) return false;
    const auto h = el::get_from_styles<TextElem, TextElem::kHyphenate>(t->styles);
    return h.is_auto() ? c.justify : h.get();
}

// A thread's recent hyphenations of short words: a paragraph's words recur
// in the next, and hyphenating one is a pure function of its language and
// letters. A slot a word, found by a hash of both (a word asked about
// takes its slot from the one there), about 128 KB a thread.
class HyphenMemo {
public:
    static constexpr std::size_t kMaxWord = 24;
    static constexpr std::size_t kSlots = 2048;

    void hyphenate(const morla_hyphen::Language& language, std::string_view word,
                   std::vector<std::uint32_t>& breaks) {
        if (word.size() > kMaxWord) {
            language.hyphenate(word, breaks);
            return;
        }
        const std::string_view code = language.code();
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (const char c : code) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        // Zero marks an empty slot.
        h |= 1;
        if (!slots_) slots_ = std::make_unique<std::array<Slot, kSlots>>();
        Slot& slot = (*slots_)[(h ^ h >> 29) % kSlots];
        if (slot.hash == h && slot.length == word.size() && code == std::string_view(slot.code, 2) &&
            std::memcmp(slot.word, word.data(), word.size()) == 0) {
            breaks.assign(slot.at, slot.at + slot.count);
            return;
        }
        language.hyphenate(word, breaks);
        // (Fewer breaks than bytes: each is inside the word.)
        if (breaks.size() > kMaxWord) return;
        slot.hash = h;
        slot.length = static_cast<std::uint8_t>(word.size());
        std::memcpy(slot.code, code.data(), 2);
        std::memcpy(slot.word, word.data(), word.size());
        slot.count = static_cast<std::uint8_t>(breaks.size());
        for (std::size_t k = 0; k < breaks.size(); ++k) slot.at[k] = static_cast<std::uint8_t>(breaks[k]);
    }

private:
    // A word of at most kMaxWord bytes and its breaks, offsets inside it.
    struct Slot {
        std::uint64_t hash = 0;
        char word[kMaxWord];
        char code[2];
        std::uint8_t length = 0;
        std::uint8_t count = 0;
        std::uint8_t at[kMaxWord];
    };
    std::unique_ptr<std::array<Slot, kSlots>> slots_;
};

// The thread's hyphenations. Emptied caches take them along: a compile
// after `evict(0)` hyphenates as a process's first compile does.
HyphenMemo& hyphen_memo() {
    thread_local HyphenMemo memo;
    thread_local std::uint64_t emptied = 0;
    if (const std::uint64_t now = platform_memo::times_emptied(); now != emptied) {
        memo = HyphenMemo();
        emptied = now;
    }
    return memo;
}

template <class F>
struct Walker {
    const Preparation& p;
    F& f;
    std::vector<std::uint32_t> breaks;
    // The language of the last word, found once for the words after it.
    std::optional<Lang> last_lang;
    std::optional<morla_hyphen::Language> last_language;
    // The fewest bytes a word of that language breaks in: a shorter word
    // (most words) has no break to look up.
    std::size_t shortest_broken = 0;
    // The thread's hyphenations, found at the first word hyphenated.
    HyphenMemo* hyphenations = nullptr;

    // `ascii`: the word is ASCII, a character a byte.
    void hyphenate_word(std::size_t o, std::string_view w, bool ascii) {
        std::optional<Lang> lang = p.config->lang;
        if (!lang) {
            const auto* t = std::get_if<ShapedText>(&p.item_at(o).item);
            if (!t) return;
            lang = el::get_from_styles<TextElem, TextElem::kLang>(t->styles);
        }
        if (lang->len() != 2) return;
        if (!last_lang || !(*last_lang == *lang)) {
            last_language = morla_hyphen::Language::of(lang->as_str());
            last_lang = lang;
            if (last_language) shortest_broken = last_language->left_min() + last_language->right_min();
        }
        if (!last_language || w.size() < shortest_broken) return;
        if (!hyphenations) hyphenations = &hyphen_memo();
        hyphenations->hyphenate(*last_language, w, breaks);
        const std::size_t count = ascii ? w.size() : char_count(w);
        std::size_t chars = 0, prev = 0;
        for (std::uint32_t b : breaks) {
            if (b >= w.size()) break;
            chars += ascii ? b - prev : char_count(w.substr(prev, b - prev));
            prev = b;
            const std::size_t at = o + b;
            if (!hyphenate_at(p, at)) continue;
            // An ASCII letter is of the alphabetic class: it never glues.
            if (!ascii) {
                const int cls = line_break_class(decode_before(w, b));
                if (cls == U_LB_GLUE || cls == U_LB_WORD_JOINER || cls == U_LB_ZWJ) continue;
            }
            f(at, Breakpoint::hyphen(static_cast<std::uint8_t>(std::min<std::size_t>(chars, 255)),
                                     static_cast<std::uint8_t>(std::min<std::size_t>(count - chars, 255))));
        }
    }

    // Opportunities inside a link of `n` bytes at `s`.
    void link(std::size_t s, std::string_view l) {
        enum Class { Alpha, Num, Open, Other };
        const auto class_of = [](char32_t c) {
            if (c == '(' || c == '[') return Open;
            if (is_alphabetic(c)) return Alpha;
            const int8_t t = u_charType(static_cast<UChar32>(c));
            if (t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER) return Num;
            return Other;
        };
        Class prev = Other;
        std::size_t piece = 0;
        for (std::size_t end = 0; end < l.size();) {
            const char32_t c = decode_at(l, end);
            const Class cur = class_of(c);
            if (end > 0 && prev != Open &&
                ((cur == Other && prev == Other) || (cur != Other && cur != prev))) {
                if (end - piece < 16) {
                    f(s + end, Breakpoint::normal());
                } else {
                    std::size_t o = piece + utf8_len(decode_at(l, piece));
                    while (o <= end) {
                        f(s + o, Breakpoint::normal());
                        if (o == end) break;
                        o += utf8_len(decode_at(l, o));
                    }
                }
                piece = end;
            }
            prev = cur;
            end += utf8_len(c);
        }
        // The last piece too: a long one at the link's end may break
        // anywhere inside, or the link runs past its line.
        if (l.size() - piece >= 16) {
            for (std::size_t o = piece + utf8_len(decode_at(l, piece)); o < l.size();
                 o += utf8_len(decode_at(l, o)))
                f(s + o, Breakpoint::normal());
        }
    }
};

// The line boundaries of a paragraph in increasing order, from the segmenter
// or, for plain text, from a scan that gives the same boundaries.
class Boundaries {
public:
    Boundaries(std::string_view text, bool cj) : text_(text) {
        if (!cj && is_plain_break_text(text)) return;
        UErrorCode err = U_ZERO_ERROR;
        // The text is opened in place, without an allocation.
        ut_.reset(utext_openUTF8(&ut_storage_, text.data(), static_cast<int64_t>(text.size()), &err));
        it_ = &thread_segmenter(cj ? cj_segmenter() : default_segmenter());
        it_->setText(ut_.get(), err);
        if (U_FAILURE(err)) morla_utils::panic("the line segmenter rejected a paragraph");
    }
    // The opened text points into the object itself.
    Boundaries(const Boundaries&) = delete;
    Boundaries& operator=(const Boundaries&) = delete;

    // Whether the text is plain, its boundaries found by the scan.
    bool plain() const noexcept { return it_ == nullptr; }

    std::int32_t first() {
        if (it_) return it_->first();
        pos_ = 0;
        return 0;
    }
    std::int32_t next() {
        if (it_) return it_->next();
        if (pos_ >= text_.size()) return icu::BreakIterator::DONE;
        pos_ = next_plain_break(text_, pos_);
        return static_cast<std::int32_t>(pos_);
    }

private:
    std::string_view text_;
    UText ut_storage_ = UTEXT_INITIALIZER;
    std::unique_ptr<UText, UTextCloser> ut_;
    icu::BreakIterator* it_ = nullptr;
    std::size_t pos_ = 0;
};

// By byte, for the scan: 0 outside it, 1 an ASCII letter, a digit or a
// space, 2 a separator.
constexpr std::array<std::uint8_t, 256> kPlainBreakClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = 1;
    for (int c = '0'; c <= '9'; ++c) t[c] = 1;
    t[' '] = 1;
    for (const char c : {'.', ',', ':', ';', '-'}) t[static_cast<unsigned char>(c)] = 2;
    return t;
}();

}  // namespace

bool is_plain_break_text(std::string_view text) noexcept {
    char prev = 0;
    for (const char ch : text) {
        const std::uint8_t k = kPlainBreakClass[static_cast<unsigned char>(ch)];
        // A separator after a space has rules of its own.
        if (k == 0 || (k == 2 && prev == ' ')) return false;
        prev = ch;
    }
    return true;
}

std::size_t next_plain_break(std::string_view text, std::size_t pos) noexcept {
    const auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    std::size_t i = pos + 1;
    // A boundary follows only a space or a hyphen-minus: the bytes after
    // the others are passed over at once.
    while (i < text.size() && text[i - 1] != ' ' && text[i - 1] != '-') ++i;
    while (i < text.size() && !(text[i - 1] == ' ' && text[i] != ' ') &&
           !(i >= 2 && text[i - 1] == '-' && letter(text[i])))
        ++i;
    return std::min(i, text.size());
}

std::size_t next_plain_word_break(std::string_view text, std::size_t pos, bool& letters) noexcept {
    const auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto word = [&](char c) { return letter(c) || digit(c); };
    const std::size_t n = text.size();
    letters = pos < n && letter(text[pos]);
    std::size_t i = pos + 1;
    // Letters beside letters and spaces beside spaces hold together
    // whatever stands around them: a run of either is passed over at once.
    if (letters) {
        while (i < n && letter(text[i])) ++i;
    } else if (pos < n && text[pos] == ' ') {
        while (i < n && text[i] == ' ') ++i;
    }
    for (; i < n; ++i) {
        const char x = text[i - 1], y = text[i];
        const bool joined = [&] {
            if (x == ' ' && y == ' ') return true;
            if (word(x) && word(y)) return true;
            if (letter(x) && y == '.' && i + 1 < n && letter(text[i + 1])) return true;
            if (x == '.' && letter(y) && i >= 2 && letter(text[i - 2])) return true;
            if (digit(x) && (y == '.' || y == ',' || y == ';') && i + 1 < n && digit(text[i + 1]))
                return true;
            return (x == '.' || x == ',' || x == ';') && digit(y) && i >= 2 && digit(text[i - 2]);
        }();
        if (!joined) break;
        letters = letters && letter(y);
    }
    return std::min(i, n);
}

std::size_t next_plain_word_break(std::string_view text, std::size_t pos) noexcept {
    bool letters = false;
    return next_plain_word_break(text, pos, letters);
}

namespace {

// Every opportunity, to `f` directly: a call through a function object per
// opportunity costs more than finding the opportunity.
template <class F>
void find_opportunities(const Preparation& p, F&& f);

}  // namespace

const std::vector<std::pair<std::size_t, Breakpoint>>& opportunity_list(const Preparation& p) {
    // The passes of one paragraph walk the same opportunities: find them once.
    if (!p.opportunities) {
        std::vector<std::pair<std::size_t, Breakpoint>> all;
        all.reserve(8);
        find_opportunities(p, [&](std::size_t at, Breakpoint bp) { all.emplace_back(at, bp); });
        p.opportunities = std::move(all);
    }
    return *p.opportunities;
}

void break_opportunities(const Preparation& p, const std::function<void(std::size_t, Breakpoint)>& f) {
    for (const auto& [at, bp] : opportunity_list(p)) f(at, bp);
}

namespace {

template <class F>
void find_opportunities(const Preparation& p, F&& f) {
    const std::string_view text = p.text;
    if (text.empty()) {
        f(0, Breakpoint::mandatory());
        return;
    }
    const InlineConfig& config = *p.config;
    const bool hyphenation = config.hyphenate.value_or(true);
    const bool cj = config.lang && (config.lang->as_str() == "ja" || config.lang->as_str() == "zh");

    UErrorCode err = U_ZERO_ERROR;
    Boundaries boundaries(text, cj);
    Boundaries* it = &boundaries;
    UText wut_storage = UTEXT_INITIALIZER;
    std::unique_ptr<UText, UTextCloser> wut;
    icu::BreakIterator* words = nullptr;

    Walker<std::remove_reference_t<F>> w{p, f, {}, std::nullopt, std::nullopt, 0};
    std::size_t last = 0;
    std::int32_t point = it->first();
    for (;;) {
        // Links after "://" or starting with "www.".
        if ((last >= 3 && text.substr(last - 3, 3) == "://") || text.substr(last, 4) == "www.") {
            const std::size_t len = morla_syntax::lexer::link_prefix(text.substr(last)).len;
            if (len > 0) {
                w.link(last, text.substr(last, len));
                last += len;
                while (point != icu::BreakIterator::DONE && static_cast<std::size_t>(point) < last)
                    point = it->next();
                if (point == icu::BreakIterator::DONE) break;
                // The discarded positions are gone; take `point` as the next.
                goto have_point;
            }
        }
        point = it->next();
    have_point:
        if (point == icu::BreakIterator::DONE) break;
        if (point == 0) continue;
        {
            const std::size_t at = static_cast<std::size_t>(point);
            std::size_t cstart = 0;
            const char32_t c = decode_before(text, at, &cstart);
            Breakpoint kind = Breakpoint::normal();
            if (at == text.size()) {
                kind = Breakpoint::mandatory();
            } else if (!boundaries.plain()) {
                // Plain text holds no mandatory break and no combining mark.
                const int cls = line_break_class(c);
                if (is_mandatory_break_class(cls)) {
                    kind = Breakpoint::mandatory();
                } else if (cls == U_LB_COMBINING_MARK && text.substr(at, 3) == "\uFFFC" &&
                           last + utf8_len(c) == at) {
                    continue;
                }
            }
            if (hyphenation && last < at) {
                if (!words && !boundaries.plain()) {
                    wut.reset(
                        utext_openUTF8(&wut_storage, text.data(), static_cast<int64_t>(text.size()), &err));
                    words = &thread_segmenter(word_segmenter());
                    words->setText(wut.get(), err);
                }
                std::size_t s = last;
                while (s < at) {
                    // Plain text is split into words by a scan that finds the
                    // segmenter's boundaries, and tells the words of letters.
                    if (boundaries.plain()) {
                        // A line boundary follows the first non-space after
                        // a space: a space here starts the run that ends at `at`.
                        if (text[s] == ' ') break;
                        bool letters = false;
                        const std::size_t end = std::min(next_plain_word_break(text, s, letters), at);
                        // A word never runs past a line boundary (spaces and a
                        // hyphen-minus join nothing after them), so `letters` is of
                        // the word cut at `at` too.
                        if (letters && end > s) w.hyphenate_word(s, text.substr(s, end - s), true);
                        s = end > s ? end : at;
                        continue;
                    }
                    const std::int32_t e = words->following(static_cast<int32_t>(s));
                    std::size_t end = e == icu::BreakIterator::DONE ? at : std::min<std::size_t>(e, at);
                    if (end <= s) end = at;
                    const std::string_view seg = text.substr(s, end - s);
                    bool ascii = true;
                    if (!seg.empty() && all_alphabetic(seg, ascii)) w.hyphenate_word(s, seg, ascii);
                    s = end;
                }
            }
            f(at, kind);
            last = at;
        }
    }
}

}  // namespace

// ---- the simple breaker ------------------------------------------------------------------

namespace {

bool fits(double width, double available) { return width <= nan_to_zero(available) + kEpsilon; }

// Whether an opportunity before the end of `text` may be mandatory: some
// character but a last single byte is of a mandatory break's class.
bool may_break_before_end(std::string_view text) noexcept {
    static const std::array<bool, 128> ascii = [] {
        std::array<bool, 128> out{};
        for (char32_t c = 0; c < 128; ++c) out[c] = is_mandatory_break_class(line_break_class(c));
        return out;
    }();
    // Only control characters below 0x0E are of those classes among ASCII
    // (as the table tells): text of other ASCII bytes is passed over eight
    // bytes at a time.
    static const bool none_from_0e = [] {
        for (std::size_t c = 0x0E; c < 128; ++c)
            if (ascii[c]) return false;
        return true;
    }();
    std::size_t i = 0;
    if (none_from_0e) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        for (; i + 9 <= text.size(); i += 8) {
            std::uint64_t x = 0;
            std::memcpy(&x, text.data() + i, 8);
            // Some byte from 0x80 on, or some byte below 0x0E.
            if ((x & kHigh) | ((x - 0x0E * kOnes) & ~x & kHigh)) break;
        }
    }
    for (; i + 1 < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (ascii[b]) return true;
        } else if ((b & 0xC0) != 0x80 && is_mandatory_break_class(line_break_class(decode_at(text, i)))) {
            return true;
        }
    }
    return false;
}

// What the simple breaker's width estimate adds up: the absolute advance
// of each kept glyph at the byte after its start, the absolute width of
// each other item at the byte after its start (at most the text's end), in
// item order, while `f` answers true.
template <class F>
void each_estimate_part(const Preparation& p, F&& f) {
    const std::size_t n = p.text.size();
    for (const PreparedItem& it : p.items) {
        if (const auto* t = std::get_if<ShapedText>(&it.item)) {
            if (t->kept_len() == 0) continue;
            for (const ShapedGlyph *g = t->kept_data(), *e = g + t->kept_len(); g != e; ++g)
                if (g->range_start < n && !f(g->range_start + 1, std::abs(g->width_raw()))) return;
        } else if (!f(it.start + 1 <= n ? it.start + 1 : n, std::abs(inline_item_width(it.item)))) {
            return;
        }
    }
}

// The estimate of a whole text that is not empty, to the bit as the prefix
// sums give it but without them (by byte in increasing order, each byte's
// parts summed first); none when parts come out of byte order. Parts are
// not negative, so the sum only grows: once it and `margin` pass
// `available` the part summed so far answers as well.
std::optional<double> whole_estimate(const Preparation& p, double margin, double available) {
    double total = 0, bucket = 0;
    std::size_t at = 0;
    bool ordered = true;
    each_estimate_part(p, [&](std::size_t b, double v) {
        // Zeros add nothing wherever they go.
        if (v == 0) return true;
        if (b == at) {
            bucket += v;
        } else if (b < at) {
            ordered = false;
            return false;
        } else {
            total += bucket;
            at = b;
            bucket = v;
            if (total + margin > available) return false;
        }
        return true;
    });
    if (!ordered) return std::nullopt;
    return total + bucket;
}

// The estimate of the text before each byte, as prefix sums.
std::vector<double> estimate_prefix(const Preparation& p) {
    std::vector<double> prefix(p.text.size() + 1, 0);
    each_estimate_part(p, [&](std::size_t at, double v) {
        prefix[at] += v;
        return true;
    });
    for (std::size_t i = 1; i < prefix.size(); ++i) prefix[i] += prefix[i - 1];
    return prefix;
}

// A line whose estimated width stays this far within the width fits
// whatever its ends do (a hyphen, kerning across a cut, spacing taken off at
// the edges): it need not be built to know that.
double roomy_margin(const Preparation& p) { return 1.5 * p.config->font_size.to_raw(); }

}  // namespace

namespace {

// The old rule alone: digits and separators (no space, letter, hyphen or
// link) are one plain segment, not hyphenated.
bool digits_alone(std::string_view text) noexcept {
    for (const char ch : text) {
        if (!(ch >= '0' && ch <= '9') && ch != '.' && ch != ',' && ch != ':' && ch != ';') return false;
    }
    return true;
}

std::atomic<bool> g_plain_sole{true};

}  // namespace

void set_plain_sole_opportunity(bool on) noexcept { g_plain_sole.store(on, std::memory_order_relaxed); }

// Whether the text's only opportunity is its end, as the walk over
// opportunities finds them: plain text that the scan breaks nowhere before
// its end, that starts no link, and that holds no word hyphenation may
// split (a word of letters alone, where hyphenation may apply).
bool sole_opportunity_at_end(const Preparation& p) noexcept {
    const std::string_view text = p.text;
    if (text.empty()) return false;
    const InlineConfig& config = *p.config;
    const std::optional<Lang>& lang = config.lang;
    if (lang && (lang->as_str() == "ja" || lang->as_str() == "zh")) return false;
    // Numbers (a list's markers, a table's figures) mostly.
    if (digits_alone(text)) return true;
    if (!g_plain_sole.load(std::memory_order_relaxed)) return false;
    // A space before other text breaks there: most texts of words end here.
    if (const std::size_t space = text.find(' ');
        space != std::string_view::npos && text.find_first_not_of(' ', space) != std::string_view::npos)
        return false;
    if (next_plain_break(text, 0) != text.size() || !is_plain_break_text(text) || text.substr(0, 4) == "www.")
        return false;
    if (config.hyphenate.value_or(true)) {
        for (std::size_t s = 0; s < text.size();) {
            const std::size_t e = next_plain_word_break(text, s);
            if (all_alphabetic(text.substr(s, e - s))) return false;
            s = e;
        }
    }
    return true;
}

namespace {

// The whole paragraph as one line, when that is what a breaker makes of it:
// `only` when its end is its only opportunity (the one choice at any width);
// else when it has no mandatory break before its end and the width is
// unbounded or its estimate fits with room to spare, so that every line
// from its start fits too, and no opportunity need be found.
struct SingleLine {
    Line line;
    bool only = false;
};
std::optional<SingleLine> single_line(Engine& engine, const Preparation& p, Abs width) {
    const auto whole = [&] {
        return build_line(engine, p, 0, p.text.size(), Breakpoint::mandatory(), nullptr);
    };
    if (sole_opportunity_at_end(p)) return SingleLine{whole(), true};
    const double available = width.to_raw();
    if (available == std::numeric_limits<double>::infinity()) {
        if (may_break_before_end(p.text)) return std::nullopt;
        return SingleLine{whole(), false};
    }
    if (!std::isfinite(available)) return std::nullopt;
    const double margin = roomy_margin(p);
    const std::optional<double> estimate_whole =
        p.text.empty() ? std::nullopt : whole_estimate(p, margin, available);
    const double estimate = estimate_whole ? *estimate_whole : estimate_prefix(p).back();
    if (estimate + margin > available || may_break_before_end(p.text)) return std::nullopt;
    Line line = whole();
    if (!fits(line.width, available)) return std::nullopt;
    return SingleLine{std::move(line), false};
}

}  // namespace

std::vector<Line> linebreak_simple(Engine& engine, const Preparation& p, Abs width) {
    std::vector<Line> lines;
    std::size_t start = 0;
    // The pending line is kept as its end, and built when it is needed.
    struct Pending {
        std::optional<Line> line;
        std::size_t end;
        Breakpoint bp;
    };
    std::optional<Pending> pending;
    const double available = width.to_raw();
    const double margin = roomy_margin(p);
    std::vector<double> prefix;
    const auto estimate = [&](std::size_t a, std::size_t b) {
        if (prefix.empty()) prefix = estimate_prefix(p);
        return prefix[b] - prefix[a];
    };
    const auto build = [&](std::size_t end, Breakpoint bp) {
        return build_line(engine, p, start, end, bp, lines.empty() ? nullptr : &lines.back());
    };
    // The walk below builds no line before the last, which it keeps when it
    // fits.
    if (std::optional<SingleLine> one = single_line(engine, p, width)) {
        lines.push_back(std::move(one->line));
        return lines;
    }
    const auto commit_pending = [&] {
        Line line = pending->line ? std::move(*pending->line) : build(pending->end, pending->bp);
        start = pending->end;
        lines.push_back(std::move(line));
        pending.reset();
    };
    break_opportunities(p, [&](std::size_t end, Breakpoint bp) {
        if (!bp.is_mandatory() && std::isfinite(available) && estimate(start, end) + margin <= available) {
            pending = Pending{std::nullopt, end, bp};
            return;
        }
        if (!std::isfinite(available) && !bp.is_mandatory()) {
            pending = Pending{std::nullopt, end, bp};
            return;
        }
        Line attempt = build(end, bp);
        if (!fits(attempt.width, available) && pending) {
            commit_pending();
            attempt = build(end, bp);
        }
        if (!bp.is_mandatory() && fits(attempt.width, available)) {
            pending = Pending{std::move(attempt), end, bp};
            return;
        }
        lines.push_back(std::move(attempt));
        start = end;
        pending.reset();
    });
    if (pending) commit_pending();
    return lines;
}

// ---- costs ---------------------------------------------------------------------------------

CostMetrics cost_metrics(const InlineConfig& config) {
    CostMetrics m;
    m.min_ratio = config.justify ? -1.0 : 0.0;
    m.min_approx_ratio = config.justify ? -0.5 : 0.0;
    m.approx_hyphen_width = finite_or_zero(0.33 * config.font_size.to_raw());
    m.hyphen_cost = 135.0 * (config.costs.hyphenation ? config.costs.hyphenation->get() : 1.0);
    m.runt_cost = 100.0 * (config.costs.runt ? config.costs.runt->get() : 1.0);
    return m;
}

namespace {

// The body of `adjustment_ratio`, inlined into the approximate pass's inner
// loop (one call per candidate line).
template <class Count>
inline double ratio_of(double half_em, double available, double width, double stretch, double shrink,
                       Count justifiables) noexcept {
    double delta = nan_to_zero(available - width);
    if (std::abs(delta) < kEpsilon) delta = 0;
    double adjust = delta < 0 ? shrink : stretch;
    if (adjust < 0) adjust = 0;
    double ratio = nan_to_zero(delta / adjust);
    if (ratio > 1) {
        double r = nan_to_zero(delta - stretch);
        r = nan_to_zero(r / static_cast<double>(std::max<Count>(justifiables, 1)));
        r = nan_to_zero(r / half_em);
        ratio = r + 1;
    }
    return std::clamp(ratio, -2.0, 10.0);
}

}  // namespace

double adjustment_ratio(const InlineConfig& config, double available, double width, double stretch,
                        double shrink, std::size_t justifiables) {
    return ratio_of(0.5 * config.font_size.to_raw(), available, width, stretch, shrink, justifiables);
}

namespace {

double hyphen_penalty(const CostMetrics& m, Breakpoint bp) {
    const double before = std::max(5.0 - bp.before, 0.0);
    const double after = std::max(5.0 - bp.after, 0.0);
    return m.hyphen_cost * (1 + 0.15 * (before + after));
}

double badness_of(double ratio, double min_ratio, bool loose_ok) {
    if (ratio < min_ratio) return 1000001;
    if (loose_ok) return 1;
    const double a = std::abs(ratio);
    const double b = 100 * a * a * a + 1;
    return b != b ? 1 : b;
}

}  // namespace

LineCost line_cost(const InlineConfig& config, const CostMetrics& metrics, double available,
                   std::optional<Dash> previous_dash, const Line& line, Breakpoint bp,
                   bool starts_at_previous) {
    return line_cost(config, metrics, available, previous_dash, measure_line(line), bp, starts_at_previous);
}

namespace {

// The body of `line_cost`, inlined into the bounded search's inner loop.
inline LineCost cost_of(const InlineConfig& config, const CostMetrics& metrics, double available,
                        std::optional<Dash> previous_dash, const LineMeasure& line, Breakpoint bp,
                        bool starts_at_previous) noexcept {
    const double ratio = ratio_of(0.5 * config.font_size.to_raw(), available, line.width, line.stretch,
                                  line.shrink, line.justifiables);
    const double badness =
        badness_of(ratio, metrics.min_ratio, bp.is_mandatory() && ratio >= 0 && !line.justify);
    double penalty = 0;
    if (bp.is_mandatory() && starts_at_previous) penalty += metrics.runt_cost;
    if (bp.is_hyphen()) penalty += hyphen_penalty(metrics, bp);
    if (line.dash && previous_dash) penalty += metrics.hyphen_cost;
    const double c = nan_to_zero(badness + penalty);
    return {ratio, nan_to_zero(c * c)};
}

}  // namespace

LineCost line_cost(const InlineConfig& config, const CostMetrics& metrics, double available,
                   std::optional<Dash> previous_dash, const LineMeasure& line, Breakpoint bp,
                   bool starts_at_previous) {
    return cost_of(config, metrics, available, previous_dash, line, bp, starts_at_previous);
}

// ---- the bounded search -------------------------------------------------------------

namespace {

// An entry of the bounded search: the best line found to end at an
// opportunity. Its line is built only when it is needed.
struct SearchEntry {
    std::optional<Line> line;
    std::size_t pred = 0;
    double total = 0;
    std::size_t end = 0;
    Breakpoint bp = Breakpoint::mandatory();
    std::optional<Dash> dash;
    std::optional<LineStartSide> next;  // of a line starting at `end`
};

// The line of an entry, built on first use. A line after a hard hyphen may
// repeat it, so it needs its predecessor's line (which its own search built).
const Line& entry_line(Engine& engine, const Preparation& p, std::vector<SearchEntry>& table, std::size_t k) {
    SearchEntry& e = table[k];
    if (!e.line) {
        const Line* previous =
            table[e.pred].dash == Dash::Hard ? &entry_line(engine, p, table, e.pred) : nullptr;
        table[k].line = build_line(engine, p, table[table[k].pred].end, table[k].end, table[k].bp, previous);
    }
    return *table[k].line;
}

}  // namespace

std::vector<Line> linebreak_optimized_bounded(Engine& engine, const Preparation& p, Abs width,
                                              const CostMetrics& metrics, double bound) {
    morla_timing::TimingScope scope("linebreak_optimized_bounded");
    std::vector<SearchEntry> table;
    // An entry at most for each opportunity: grown by doubling, the table
    // would move its lines again and again.
    table.reserve(opportunity_list(p).size() + 1);
    table.push_back(SearchEntry{Line{}, 0, 0, 0, Breakpoint::mandatory(), std::nullopt, std::nullopt});
    std::size_t active = 0;
    std::size_t prev_end = 0;
    const double available = width.to_raw();
    const InlineConfig& config = *p.config;

    for (const auto& [end, bp] : opportunity_list(p)) {
        const LineEndSide to = line_end_side(engine, p, end, bp);
        // The best start found so far, kept field by field: an entry is
        // made only for the winner.
        bool found = false;
        std::size_t best_pred = 0;
        double best_total = 0;
        std::optional<Dash> best_dash;
        std::optional<Line> best_line;
        bool pruning = false;
        double threshold = 0;
        const std::size_t count = table.size();
        for (std::size_t i = active; i < count; ++i) {
            if (pruning && table[i].total + threshold > bound + 0.001) continue;
            // Costs are never negative: a start whose total exceeds the best
            // found cannot win (the first start may still move `active`).
            if (pruning && found && i != active && table[i].total > best_total) continue;
            const std::size_t start = table[i].end;
            const std::optional<Dash> previous_dash = table[i].dash;
            // Most candidates are measured without building them.
            std::optional<Line> built;
            if (!table[i].next) table[i].next = line_start_side(p, start);
            std::optional<LineMeasure> m = measure_line_direct(engine, p, *table[i].next, to, previous_dash);
            if (!m) {
                const Line* previous =
                    previous_dash == Dash::Hard ? &entry_line(engine, p, table, i) : nullptr;
                built = build_line(engine, p, start, end, bp, previous);
                m = measure_line(*built);
            }
            const LineCost lc = cost_of(config, metrics, available, previous_dash, *m, bp, start == prev_end);
            if (lc.ratio < metrics.min_ratio && i == active) active = i + 1;
            const double total = table[i].total + lc.cost;
            if (!pruning && lc.ratio > 0 && !m->has_negative_width_items) {
                pruning = true;
                threshold = lc.cost;
            }
            if (total > bound + 0.001) continue;
            // A line built to measure it is kept only where a line after it
            // may repeat its hard hyphen: the others are built again if
            // chosen, as a long paragraph has a best line for every
            // opportunity.
            if (m->dash != Dash::Hard) built.reset();
            if (!found || best_total >= total) {
                found = true;
                best_pred = i;
                best_total = total;
                best_dash = m->dash;
                best_line = std::move(built);
            }
        }
        if (bp.is_mandatory()) active = table.size();
        if (found)
            table.push_back(
                SearchEntry{std::move(best_line), best_pred, best_total, end, bp, best_dash, std::nullopt});
        prev_end = end;
    }

    if (table.back().end != p.text.size() || (p.text.empty() && table.size() == 1)) {
        if (std::isinf(bound)) morla_utils::panic("the unbounded line search found no solution");
        return linebreak_optimized_bounded(engine, p, width, metrics,
                                           std::numeric_limits<double>::infinity());
    }
    std::vector<std::size_t> chosen;
    for (std::size_t i = table.size() - 1; i != 0; i = table[i].pred) chosen.push_back(i);
    std::reverse(chosen.begin(), chosen.end());
    for (std::size_t k : chosen) entry_line(engine, p, table, k);
    std::vector<Line> lines;
    lines.reserve(chosen.size());
    for (std::size_t k : chosen) lines.push_back(std::move(*table[k].line));
    return lines;
}

// ---- the approximate pass ----------------------------------------------------------

namespace {

// Running totals by byte of the glyphs' widths, stretchability,
// shrinkability and justifiable count, side by side.
struct Totals {
    double width = 0;
    double stretch = 0;
    double shrink = 0;
    // A count, kept as an integer: it is converted once per candidate.
    std::int64_t justifiables = 0;
};

// The totals of the thread's last paragraph, lent to the next: a long
// paragraph's were zeroed, written and freed again each time. Taken while
// lent (a line measured here may lay out a paragraph of its own, which
// then makes its own); a buffer grown past a bound is let go.
class TotalsLoan {
public:
    explicit TotalsLoan(std::size_t n) : v_(std::move(kept())) { v_.resize(n); }
    ~TotalsLoan() {
        if (v_.capacity() <= kKeptTotals) kept() = std::move(v_);
    }
    TotalsLoan(const TotalsLoan&) = delete;
    TotalsLoan& operator=(const TotalsLoan&) = delete;
    std::vector<Totals>& get() noexcept { return v_; }

private:
    static constexpr std::size_t kKeptTotals = std::size_t{1} << 14;
    static std::vector<Totals>& kept() noexcept {
        thread_local std::vector<Totals> k;
        return k;
    }
    std::vector<Totals> v_;
};

// By byte, the totals of the bytes before it, into `sums` (of the text's
// length and one); whether no part of a line is negative.
bool fill_totals(const Preparation& p, std::vector<Totals>& sums) {
    // A cluster's glyphs each count its bytes, so an item's glyphs may run
    // past its end, which then cuts them back: what would be cut is not
    // written (a cluster of thousands of marks would take bytes times
    // glyphs). Kept in locals and written field by field: a running total
    // read back from memory stalled every glyph. A lent buffer's old totals
    // are all written over below before they are read.
    sums[0] = Totals{};
    std::size_t reached = 0;
    std::size_t filled = 0, item_end = 0;
    double width_sum = 0, stretch_sum = 0, shrink_sum = 0;
    std::int64_t justifiable_sum = 0;
    const auto fill_any = [&](std::size_t n) __attribute__((noinline)) {
        if (filled + n > item_end) n = item_end > filled ? item_end - filled : 0;
        if (filled + n >= sums.size()) sums.resize(filled + n + 1);
        Totals* v = sums.data() + filled + 1;
        filled += n;
        for (std::size_t k = 0; k < n; ++k) {
            v[k].width = width_sum;
            v[k].stretch = stretch_sum;
            v[k].shrink = shrink_sum;
            v[k].justifiables = justifiable_sum;
        }
    };
    const auto fill = [&](std::size_t n) {
        // Mostly one byte a glyph, within the item and with room.
        if (n == 1 && filled < item_end && filled + 1 < sums.size()) {
            Totals& v = sums[++filled];
            v.width = width_sum;
            v.stretch = stretch_sum;
            v.shrink = shrink_sum;
            v.justifiables = justifiable_sum;
            return;
        }
        fill_any(n);
    };
    bool no_negative_parts = true;
    for (const PreparedItem& it : p.items) {
        item_end = it.end;
        const auto* t = std::get_if<ShapedText>(&it.item);
        // Kept glyphs from the start of their block, before any total has
        // grown: the totals are the block's prefix sums, which the exact
        // search sums the same way and needs as well.
        const bool from_zero = t && t->block && t->begin + t->kept_begin == 0 &&
                               std::bit_cast<std::uint64_t>(width_sum) == 0 &&
                               std::bit_cast<std::uint64_t>(stretch_sum) == 0 &&
                               std::bit_cast<std::uint64_t>(shrink_sum) == 0 && justifiable_sum == 0;
        if (from_zero && t->block->prefix_sums().size() > t->kept_len() && t->block->prefix_nonnegative) {
            const GlyphSums* pre = t->block->prefix_sums().data() + 1;
            const ShapedGlyph* g = t->kept_data();
            const std::size_t n = t->kept_len();
            for (std::size_t k = 0; k < n; ++k) {
                width_sum = pre[k].width;
                stretch_sum = pre[k].stretch;
                shrink_sum = pre[k].shrink;
                justifiable_sum = static_cast<std::int64_t>(pre[k].justifiables);
                fill(g[k].range_end - g[k].range_start);
            }
        } else if (t) {
            for (const ShapedGlyph *g = t->kept_data(), *e = g + t->kept_len(); g != e; ++g) {
                const double sz = g->size.to_raw();
                const double w = g->width_raw();
                const double stretch =
                    finite_or_zero((g->adjustability.stretch_left + g->adjustability.stretch_right) * sz);
                const double shrink =
                    finite_or_zero((g->adjustability.shrink_left + g->adjustability.shrink_right) * sz);
                no_negative_parts &= (w >= 0) & (stretch >= 0) & (shrink >= 0);
                width_sum += w;
                stretch_sum += stretch;
                shrink_sum += shrink;
                justifiable_sum += g->is_justifiable ? 1 : 0;
                fill(g->range_end - g->range_start);
            }
        } else {
            const double w = inline_item_width(it.item);
            no_negative_parts &= w >= 0;
            width_sum += w;
            fill(it.end - it.start);
        }
        if (it.end > filled) {
            fill(it.end - filled);
        } else {
            filled = it.end;
        }
        reached = std::max(reached, filled);
    }
    // What no item reached holds no total, as a fresh buffer's zeros.
    if (reached + 1 < sums.size())
        std::fill(sums.begin() + static_cast<std::ptrdiff_t>(reached + 1), sums.end(), Totals{});
    return no_negative_parts;
}

// The totals by byte of a paragraph of one run whose glyphs' clusters
// follow each other from its start to its end (a byte inside a cluster
// counts the cluster's glyph): the run's prefix sums at the first glyph
// that starts at or after the byte, the same totals `fill_totals` would
// copy out of them.
struct RunTotals {
    const GlyphSums* prefix = nullptr;
    const std::uint32_t* first = nullptr;  // by byte, the first glyph starting there or after

    static RunTotals of(const Preparation& p) {
        const std::size_t len = p.text.size();
        if (p.items.size() != 1 || len == 0) return {};
        const PreparedItem& it = p.items.front();
        const auto* t = std::get_if<ShapedText>(&it.item);
        if (!t || !t->block || it.start != 0 || it.end != len || t->begin + t->kept_begin != 0 ||
            t->kept_len() != t->block->glyphs.size())
            return {};
        const GlyphBlock& block = *t->block;
        const std::vector<GlyphSums>& prefix = block.prefix_sums();
        if (prefix.size() != block.glyphs.size() + 1 || !block.prefix_nonnegative) return {};
        // The starts made here serve the lines' measures too.
        if (!block.clusters_follow(len) || block.starts_base != 0 || block.starts.size() <= len) return {};
        return {prefix.data(), block.starts.data()};
    }
    Totals at(std::size_t b) const noexcept {
        if (b == 0) return Totals{};
        const GlyphSums& s = prefix[first[b]];
        return Totals{s.width, s.stretch, s.shrink, static_cast<std::int64_t>(s.justifiables)};
    }
};

}  // namespace

double linebreak_optimized_approximate(Engine& engine, const Preparation& p, Abs width,
                                       const CostMetrics& metrics) {
    const std::size_t len = p.text.size();
    // Whether no part of a line is negative: then a later start gives a
    // shorter line, whose ratio is no less.
    bool no_negative_parts = true;
    const RunTotals run = RunTotals::of(p);
    std::optional<TotalsLoan> loan;
    const Totals* sums = nullptr;
    if (!run.prefix) {
        loan.emplace(len + 1);
        no_negative_parts = fill_totals(p, loan->get());
        sums = loan->get().data();
    }
    const auto totals = [&](std::size_t b) { return sums ? sums[b] : run.at(b); };

    // An entry keeps the totals at its end, where the lines after it start.
    struct Entry {
        std::size_t pred = 0;
        double total = 0;
        std::size_t end = 0;
        Breakpoint bp = Breakpoint::mandatory();
        bool starts_at_previous = false;
        Totals at;
    };
    // An entry at most for each opportunity.
    std::vector<Entry> table;
    table.reserve(opportunity_list(p).size() + 1);
    table.push_back(Entry{});
    std::size_t active = 0, prev_end = 0, chosen_before = 0;
    const double available = width.to_raw();
    const InlineConfig& config = *p.config;
    const double half_em = 0.5 * config.font_size.to_raw();
    // With no negative part, penalty or total, a start whose line is loose
    // bounds the cost of every later start by its badness squared: once
    // that exceeds the best cost found, the later starts cannot win.
    const bool later_starts_cost_more = no_negative_parts && metrics.hyphen_cost >= 0 &&
                                        metrics.runt_cost >= 0 && metrics.approx_hyphen_width >= 0 &&
                                        metrics.min_ratio <= 0 && metrics.min_approx_ratio <= 0 &&
                                        half_em > 0 && std::isfinite(half_em) && std::isfinite(available);

    for (const auto& [end, bp] : opportunity_list(p)) {
        // Where the trailing white space before the opportunity starts; a
        // line from a later start trims to its start.
        std::size_t space = end;
        while (space > 0) {
            std::size_t cs = 0;
            const char32_t c = decode_before(p.text, space, &cs);
            if (!is_white_space(c)) break;
            space = cs;
        }
        // What every candidate shares: the totals at the trim point, the
        // hyphen's width and the opportunity's penalty.
        const Totals at_space = totals(space);
        const bool hyphen = bp.is_hyphen(), mandatory = bp.is_mandatory();
        const double own_penalty = hyphen ? hyphen_penalty(metrics, bp) : 0.0;
        const double after_hyphen_penalty = hyphen ? own_penalty + metrics.hyphen_cost : 0.0;
        bool found = false;
        std::size_t best = 0;
        double best_total = 0;
        bool best_starts_at_previous = false;
        struct Weighed {
            double ratio;
            double badness;
            double cost;
        };
        const auto weigh = [&](const Entry& e) {
            const std::size_t start = e.end;
            const Totals& a = e.at;
            const Totals& b = start <= space ? at_space : a;
            double w = b.width - a.width;
            if (hyphen) w += metrics.approx_hyphen_width;
            const double ratio = ratio_of(half_em, available, w, b.stretch - a.stretch, b.shrink - a.shrink,
                                          b.justifiables - a.justifiables);
            const double badness = badness_of(ratio, metrics.min_approx_ratio, mandatory && ratio >= 0);
            const bool runt = mandatory && start == prev_end;
            const double penalty = runt                         ? metrics.runt_cost
                                   : hyphen && e.bp.is_hyphen() ? after_hyphen_penalty
                                                                : own_penalty;
            const double c = nan_to_zero(badness + penalty);
            return Weighed{ratio, badness, nan_to_zero(c * c) + e.total};
        };
        // The least total wins, of equal ones the latest start.
        const auto take = [&](std::size_t i, const Weighed& w) {
            if (found && !(w.cost < best_total || (w.cost == best_total && i > best))) return;
            found = true;
            best = i;
            best_total = w.cost;
            best_starts_at_previous = table[i].end == prev_end;
        };
        // Whether no start after one weighed can win. (A mandatory end
        // weighs loose lines alike.)
        const auto later_lose = [&](const Weighed& w) {
            return later_starts_cost_more && !mandatory && w.ratio >= 0 && w.badness * w.badness > best_total;
        };
        const std::size_t count = table.size();
        std::size_t i = active, limit = count;
        // The first start, and the next while the one before was too tight:
        // too tight here, it is for every later opportunity, and leaves.
        while (i < count) {
            const Weighed w = weigh(table[i]);
            const bool tight = w.ratio < metrics.min_ratio;
            if (tight) active = i + 1;
            take(i, w);
            ++i;
            if (later_lose(w)) limit = i;
            if (!tight || limit == i) break;
        }
        // The rest: a line's cost is never negative, so a start whose total
        // exceeds the best cost found cannot win. The start the opportunity
        // before chose mostly wins here too: weighed first, the cost it
        // gives passes more of the others over unweighed.
        if (i < limit) {
            std::size_t first = chosen_before >= i && chosen_before < limit ? chosen_before : i;
            if (table[first].total > best_total) {
                first = limit;
            } else {
                const Weighed w = weigh(table[first]);
                take(first, w);
                if (later_lose(w)) limit = first;
            }
            for (std::size_t j = i; j < limit; ++j) {
                const Entry& e = table[j];
                if (j == first || e.total > best_total) continue;
                const Weighed w = weigh(e);
                take(j, w);
                if (later_lose(w)) break;
            }
        }
        if (mandatory) active = table.size();
        chosen_before = best;
        if (found) table.push_back(Entry{best, best_total, end, bp, best_starts_at_previous, totals(end)});
        prev_end = end;
    }

    std::vector<std::size_t> chosen;
    for (std::size_t i = table.size() - 1; i != 0; i = table[i].pred) chosen.push_back(i);
    std::reverse(chosen.begin(), chosen.end());
    double bound = 0;
    // The previous line is built only when the next repeats its hard hyphen
    // (a line after a hard hyphen is itself always built).
    std::optional<Line> previous;
    std::optional<Dash> previous_dash;
    std::size_t start = 0, previous_start = 0;
    Breakpoint previous_bp;
    for (std::size_t idx : chosen) {
        const Entry& e = table[idx];
        std::optional<LineMeasure> m = measure_line_direct(
            engine, p, line_start_side(p, start), line_end_side(engine, p, e.end, e.bp), previous_dash);
        std::optional<Line> line;
        if (!m) {
            if (previous_dash == Dash::Hard && !previous)
                previous = build_line(engine, p, previous_start, start, previous_bp, nullptr);
            line =
                build_line(engine, p, start, e.end, e.bp, previous_dash == Dash::Hard ? &*previous : nullptr);
            m = measure_line(*line);
        }
        const LineCost lc =
            line_cost(config, metrics, available, previous_dash, *m, e.bp, e.starts_at_previous);
        if (lc.ratio < metrics.min_ratio) return std::numeric_limits<double>::infinity();
        bound += lc.cost;
        previous = std::move(line);
        previous_dash = m->dash;
        previous_start = start;
        previous_bp = e.bp;
        start = e.end;
    }
    return bound;
}

// ---- the optimiser -----------------------------------------------------------------

std::vector<Line> linebreak_optimized(Engine& engine, const Preparation& p, Abs width,
                                      const CostMetrics& metrics) {
    // One roomy line that needs no adjusting costs 1, the least a line can;
    // every other choice has two lines or more. (Alone, its one opportunity
    // may add the runt's cost, but then it is the only choice.)
    if (std::optional<SingleLine> one = single_line(engine, p, width)) {
        if (one->only || (!one->line.justify && line_cost(*p.config, metrics, width.to_raw(), std::nullopt,
                                                          one->line, Breakpoint::mandatory(), false)
                                                        .ratio >= 0)) {
            std::vector<Line> lines;
            lines.push_back(std::move(one->line));
            return lines;
        }
    }
    double bound = 0;
    {
        morla_timing::TimingScope approx("linebreak_optimized_approximate");
        bound = linebreak_optimized_approximate(engine, p, width, metrics);
    }
    return linebreak_optimized_bounded(engine, p, width, metrics, bound);
}

}  // namespace morla_layout::inline_layout
