#pragma once
// Small helpers of paragraph layout: number hygiene, UTF-8 steps and the
// character facts that several steps ask for.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <unicode/uscript.h>

#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_utils/hash.hpp"

namespace morla_layout::inline_layout {

inline double nan_to_zero(double v) noexcept { return v != v ? 0.0 : v; }
inline double finite_or_zero(double v) noexcept { return std::isfinite(v) ? v : 0.0; }

// The code point of a sequence of more than one byte at `i`.
char32_t decode_sequence_at(std::string_view s, std::size_t i) noexcept;
// The code point starting at byte `i` (U+FFFD for a broken sequence).
inline char32_t decode_at(std::string_view s, std::size_t i) noexcept {
    if (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) return static_cast<unsigned char>(s[i]);
    return decode_sequence_at(s, i);
}
// The code point of more than one byte, or none, ending at byte `i`, and
// its start.
char32_t decode_sequence_before(std::string_view s, std::size_t i, std::size_t* start) noexcept;
// The code point ending at byte `i` and its start.
inline char32_t decode_before(std::string_view s, std::size_t i, std::size_t* start = nullptr) noexcept {
    if (i > 0 && i <= s.size() && static_cast<unsigned char>(s[i - 1]) < 0x80) {
        if (start) *start = i - 1;
        return static_cast<unsigned char>(s[i - 1]);
    }
    return decode_sequence_before(s, i, start);
}
constexpr std::size_t utf8_len(char32_t c) noexcept {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}
void push_utf8(std::string& out, char32_t c);

// Beyond ASCII, the character facts come from the Unicode data.
std::int16_t non_ascii_script(char32_t c) noexcept;
bool is_non_ascii_white_space(char32_t c) noexcept;
bool is_non_ascii_default_ignorable(char32_t c) noexcept;

inline std::int16_t char_script(char32_t c) noexcept {
    if (c < 0x80) {
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        return static_cast<std::int16_t>(letter ? USCRIPT_LATIN : USCRIPT_COMMON);
    }
    return non_ascii_script(c);
}
inline bool is_white_space(char32_t c) noexcept {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return is_non_ascii_white_space(c);
}
inline bool is_default_ignorable(char32_t c) noexcept {
    return c >= 0x80 && is_non_ascii_default_ignorable(c);
}
// The line-breaking class (ULineBreak).
int line_break_class(char32_t c) noexcept;
// Whether a character of that class ends its line (BK, CR, LF, NL).
bool is_mandatory_break_class(int cls) noexcept;
bool glyph_is_justifiable(char32_t c, std::int16_t script, double x_advance, double stretch_left) noexcept;

// A length at a font size: its absolute part plus its em part (a product
// that is not finite counts as 0, a sum that is not a number as 0).
morla_library::layout::Abs length_at(const morla_library::layout::Length& l,
                                     morla_library::layout::Abs font_size) noexcept;

// The variation settings of a chain in the form font instances take.
morla_library::text::font::FontVariations font_variations_of(
    const morla_library::foundations::styles::StyleChain& chain);

// The text `stroke` of a chain with its lengths resolved and the default's
// parts filled in; none when unset.
std::optional<morla_library::visualize::FixedStroke> text_stroke(
    const morla_library::foundations::styles::StyleChain& styles);

// Whether a thread keeps what it read of a chain by the chain's digest
// (on unless a test compares against reading it every time).
void set_recent_settings(bool on) noexcept;
bool recent_settings() noexcept;
// Whether a text shaped for the memo on a miss keeps its glyphs as they are
// made, not as unpacked from what the memo keeps (on unless a test
// compares).
void set_fresh_shaped_glyphs(bool on) noexcept;
// Whether a run's edges by the font's metrics are found among the thread's
// last (on unless a test compares against resolving them every time).
void set_recent_edges(bool on) noexcept;
// Whether a line's unjustified glyphs keep their advances without the
// arithmetic of justification (on unless a test compares).
void set_plain_commit(bool on) noexcept;

struct Hash128Hasher {
    std::size_t operator()(const morla_utils::Hash128& h) const noexcept {
        return static_cast<std::size_t>(h.lo);
    }
};

// A few values by their keys, the oldest given up for a new one. The
// values are shared, so that a slot taken over while one is in use leaves
// it alive.
template <class T>
class RecentSlots {
public:
    const std::shared_ptr<const T>* find(const morla_utils::Hash128& key) const noexcept {
        for (const Slot& slot : slots_)
            if (slot.value && slot.key == key) return &slot.value;
        return nullptr;
    }
    const std::shared_ptr<const T>& keep(const morla_utils::Hash128& key, std::shared_ptr<const T> value) {
        Slot& slot = slots_[next_];
        next_ = (next_ + 1) % kSlots;
        slot.value = std::move(value);
        slot.key = key;
        return slot.value;
    }

private:
    static constexpr std::size_t kSlots = 8;
    struct Slot {
        morla_utils::Hash128 key;
        std::shared_ptr<const T> value;
    };
    std::array<Slot, kSlots> slots_;
    std::size_t next_ = 0;
};

// What a thread last read from styles at one place, by the hash of the
// properties it was read from: the runs of a paragraph, and the like
// paragraphs after it, mostly share a few. Each caller (each `make`) has
// slots of its own.
template <class T, class Make>
std::shared_ptr<const T> recent_by_hash(const morla_utils::Hash128& key, Make&& make) {
    thread_local RecentSlots<T> slots;
    if (const std::shared_ptr<const T>* found = slots.find(key)) return *found;
    return slots.keep(key, make());
}

// What `read` gives of a chain, the thread's recent answers kept by the
// chain's digest, which stands for all of the chain. Only a digest made
// already (a memo key's, mostly) is used: making one for a new chain costs
// more than the reads it would save.
template <class T, class Read>
T read_by_digest(const morla_library::foundations::styles::StyleChain& chain, Read&& read) {
    if (recent_settings())
        if (const std::optional<morla_utils::Hash128> digest = chain.digest.get())
            return *recent_by_hash<T>(*digest, [&] { return std::make_shared<const T>(read()); });
    return read();
}

// Whether a link holds a property that a paragraph's settings read.
bool holds_paragraph_setting(const morla_library::foundations::styles::StyleChain& link) noexcept;
// Whether a link holds a property of one of the elements.
bool holds_property_of(
    const morla_library::foundations::styles::StyleChain& link,
    std::span<const morla_library::foundations::content::ElementRecord* const> elems) noexcept;

// What `read` gives of a chain that reads only properties of the links
// `holds` answers true for, the thread's recent answers kept by a digest
// that stands for all it reads. Newest links that hold nothing read (an
// item's nesting, a show rule, a link) read as nothing: the chain below
// them stands for the chain there. Like paragraphs that each have a chain
// of their own (the entries of an outline, each under its own link) share
// the link below those, the nearest that holds what is read: its digest
// finds their answer where each one's own does not. That link, made anew
// for each of them (a show rule's text settings) over a chain with a
// digest, is hashed alone, for less than the reads. `read` is given the
// link it reads from.
template <class T, class Holds, class Read>
T read_by_reading_link(const morla_library::foundations::styles::StyleChain& chain, Holds&& holds,
                       Read&& read) {
    using morla_library::foundations::styles::StyleChain;
    if (!recent_settings()) return read(chain);
    thread_local RecentSlots<T> slots;
    // The nearest link with a digest that stands for the chain.
    const StyleChain* own_link = &chain;
    while (!own_link->digest.get() && own_link->parent && !holds(*own_link)) own_link = own_link->parent;
    const std::optional<morla_utils::Hash128> own = own_link->digest.get();
    if (own)
        if (const std::shared_ptr<const T>* found = slots.find(*own)) return **found;
    const StyleChain* at = own_link;
    while (at->parent && !holds(*at)) at = at->parent;
    std::optional<morla_utils::Hash128> below = at->digest.get();
    if (!below && (!at->parent || at->parent->digest.get()))
        below = morla_library::foundations::styles::style_chain_digest(*at);
    if (below && below != own)
        if (const std::shared_ptr<const T>* found = slots.find(*below)) return **found;
    auto value = std::make_shared<const T>(read(*at));
    if (below || own) slots.keep(below ? *below : *own, value);
    return *value;
}

}  // namespace morla_layout::inline_layout
