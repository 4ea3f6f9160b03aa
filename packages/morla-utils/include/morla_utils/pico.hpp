#pragma once
// PicoStr: a 64-bit handle for a string that recurs often (names of fields,
// HTML tags and attributes), compared, hashed and copied as a number.
//
// - Inline (bit 63 set): up to 12 characters of "a"-"z", "-", "1"-"4", five
//   bits each, the first character in the lowest bits; no table involved.
// - Predefined (1 to 65): position + 1 in the fixed table below.
// - Interned (66 and up): 66 + index in the process-wide interner.
//
// Equal strings always give equal handles, so handle equality is string
// equality. Inline and predefined handles never touch the interner's lock.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "morla_utils/hash.hpp"

namespace morla_utils::pico {

class PicoStr {
public:
    static constexpr uint64_t kInlineBit = uint64_t(1) << 63;
    static constexpr uint64_t kFirstInterned = 66;

    // The empty string.
    constexpr PicoStr() noexcept : raw_(kInlineBit) {}
    static constexpr PicoStr from_raw(uint64_t raw) noexcept { return PicoStr(raw); }
    constexpr uint64_t raw() const noexcept { return raw_; }

    friend constexpr bool operator==(PicoStr, PicoStr) = default;
    // Orders handles, not texts.
    friend constexpr auto operator<=>(PicoStr, PicoStr) = default;

    template <int C, int D>
    void hash_into(SipHasher<C, D>& h) const noexcept {
        h.write_u64(raw_);
    }

private:
    constexpr explicit PicoStr(uint64_t raw) noexcept : raw_(raw) {}
    uint64_t raw_;
};

namespace detail {

// Names too long for the inline form (or with digits outside it) that are
// common enough to deserve fixed handles. Sorted by their bytes (found by
// binary search); handle = position + 1. Its size fixes where interned
// handles begin.
inline constexpr std::string_view kPredefined[] = {
    "accept-charset",
    "allowfullscreen",
    "annotation-xml",
    "aria-activedescendant",
    "aria-autocomplete",
    "aria-colcount",
    "aria-colindex",
    "aria-controls",
    "aria-describedby",
    "aria-disabled",
    "aria-dropeffect",
    "aria-errormessage",
    "aria-expanded",
    "aria-haspopup",
    "aria-keyshortcuts",
    "aria-labelledby",
    "aria-multiline",
    "aria-multiselectable",
    "aria-orientation",
    "aria-placeholder",
    "aria-posinset",
    "aria-readonly",
    "aria-relevant",
    "aria-required",
    "aria-roledescription",
    "aria-rowcount",
    "aria-rowindex",
    "aria-selected",
    "aria-valuemax",
    "aria-valuemin",
    "aria-valuenow",
    "aria-valuetext",
    "autocapitalize",
    "cjk-latin-spacing",
    "contenteditable",
    "discretionary-ligatures",
    "fetchpriority",
    "formnovalidate",
    "h5",
    "h6",
    "historical-ligatures",
    "linethickness",
    "mmultiscripts",
    "movablelimits",
    "number-clearance",
    "number-margin",
    "numbering-scope",
    "onbeforeprint",
    "onbeforeunload",
    "onlanguagechange",
    "onmessageerror",
    "onrejectionhandled",
    "onunhandledrejection",
    "page-numbering",
    "par-line-marker",
    "popovertarget",
    "popovertargetaction",
    "referrerpolicy",
    "shadowrootclonable",
    "shadowrootcustomelementregistry",
    "shadowrootdelegatesfocus",
    "shadowrootmode",
    "shadowrootserializable",
    "transparentize",
    "writingsuggestions",
};
inline constexpr std::size_t kPredefinedCount = sizeof(kPredefined) / sizeof(kPredefined[0]);
static_assert(kPredefinedCount + 1 == PicoStr::kFirstInterned);

// The 5-bit code of each byte in the inline form; 0 for bytes it cannot hold.
struct InlineCodes {
    uint8_t code[256];
};
constexpr InlineCodes make_inline_codes() noexcept {
    InlineCodes t{};
    for (int c = 'a'; c <= 'z'; ++c) t.code[c] = static_cast<uint8_t>(c - 'a' + 1);
    t.code[static_cast<unsigned char>('-')] = 27;
    for (int c = '1'; c <= '4'; ++c) t.code[c] = static_cast<uint8_t>(c - '1' + 28);
    return t;
}
inline constexpr InlineCodes kInlineCodes = make_inline_codes();

constexpr std::optional<uint64_t> encode_inline(std::string_view text) noexcept {
    if (text.size() > 12) return std::nullopt;
    uint64_t value = 0;
    for (std::size_t i = text.size(); i-- > 0;) {
        uint64_t code = kInlineCodes.code[static_cast<unsigned char>(text[i])];
        if (code == 0) return std::nullopt;
        value = (value << 5) | code;
    }
    return value | PicoStr::kInlineBit;
}

// Position + 1 in the predefined table.
constexpr std::optional<uint64_t> find_predefined(std::string_view text) noexcept {
    std::size_t lo = 0, hi = kPredefinedCount;
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        int c = text.compare(kPredefined[mid]);
        if (c == 0) return mid + 1;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return std::nullopt;
}

constexpr bool predefined_table_is_sound() noexcept {
    for (std::size_t i = 0; i < kPredefinedCount; ++i) {
        if (encode_inline(kPredefined[i])) return false;
        if (i > 0 && !(kPredefined[i - 1] < kPredefined[i])) return false;
    }
    return true;
}
static_assert(predefined_table_is_sound(), "predefined names must be sorted and not inlinable");

[[noreturn]] void static_intern_failed(std::string_view text);

}  // namespace detail

// Any text; never fails.
PicoStr pico_intern(std::string_view text);

// For names fixed in the program: only the inline and predefined forms are
// allowed, anything else is a programming error (a compile error where the
// handle is a constant).
constexpr PicoStr pico_intern_static(std::string_view text) {
    if (std::optional<uint64_t> v = detail::encode_inline(text)) return PicoStr::from_raw(*v);
    if (std::optional<uint64_t> p = detail::find_predefined(text)) return PicoStr::from_raw(*p);
    detail::static_intern_failed(text);
}

// The text of a handle: inline texts in a small buffer of their own,
// predefined and interned texts by reference (valid for the whole process).
class ResolvedPicoStr {
public:
    std::string_view view() const noexcept {
        return ptr_ ? std::string_view(ptr_, len_) : std::string_view(buf_, len_);
    }
    operator std::string_view() const noexcept { return view(); }
    std::size_t size() const noexcept { return len_; }

    friend bool operator==(const ResolvedPicoStr& a, std::string_view b) noexcept { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& os, const ResolvedPicoStr& s);

private:
    friend ResolvedPicoStr pico_resolve(PicoStr s);
    const char* ptr_ = nullptr;  // null: the text is in buf_
    std::size_t len_ = 0;
    char buf_[12] = {};
};

ResolvedPicoStr pico_resolve(PicoStr s);

}  // namespace morla_utils::pico

template <>
struct std::hash<morla_utils::pico::PicoStr> {
    std::size_t operator()(morla_utils::pico::PicoStr s) const noexcept {
        return static_cast<std::size_t>(s.raw() * 0x9E3779B97F4A7C15ull);
    }
};
