#pragma once
// The two text faces of a value: its representation (the source text that
// would produce it) and its display (the content placed in a document), with
// the building blocks that messages use.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morla_library/foundations/value/value.hpp"

namespace morla_library::visualize {
struct Stroke;
}
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

namespace morla_library::foundations::repr {

// A float as text. With `digits`, rounded to that many decimals first.
// NaN and infinities read "float.nan", "float.inf", "-float.inf" (plus
// " * 1" and the unit when there is one). With `always_float`, the shortest
// round-trip text with a decimal point, or in exponent form when |x| >= 1e16
// or 0 < |x| < 1e-4 ("1.0", "1e20", "1e-5"); otherwise plain notation
// without a forced point ("45", "12.5").
std::string format_float(double x, std::optional<std::int16_t> digits, bool always_float,
                         std::string_view unit);
// The text of a float placed in a document: "NaN", "∞", "−2", "1".
std::string float_display_text(double x);
// The digits of n in the base (2 to 36), with the typographic minus.
std::string int_base_text(std::int64_t n, std::uint32_t base);
// A quoted string literal with escapes.
std::string string_repr(std::string_view s);
// "<name>" when the name reads as a label, otherwise label("name").
std::string label_repr(Label label);
// Whether a text can be written as a label literal <text>.
bool is_label_literal(std::string_view name) noexcept;
std::string length_repr(const layout::Length& l);
// The developer form: "12.0pt + 0.5em", "0.5em", "0.0pt" (floats with at
// least one decimal, in exponent form past 1e16 or below 1e-4).
std::string length_debug(const layout::Length& l);
std::string rel_repr(const layout::Rel& r);

// The parenthesised list layout of list-like representations: one line
// joined by ", " up to 50 bytes, otherwise one part per line, indented by
// two spaces, each ending in a comma.
std::string pretty_array_like(std::span<const std::string> parts, bool trailing_comma);

// The representation of any value (the `repr` of the language). A value
// nested too deeply, or whose text would pass kMaxReprBytes, is a
// ValueLimitError.
Str value_repr(const Value& v);

// What one representation may build, nested parts counted where they are
// joined: shared structure (`a = (a, a)` sixty times) makes a value of a few
// buffers whose text would be exponentially long.
inline constexpr std::size_t kMaxReprBytes = std::size_t(1) << 26;

// One level of a representation: guards the nesting and, at the outermost
// level on the thread, starts a new count against kMaxReprBytes.
class ReprWalk {
public:
    ReprWalk() : outermost_(depth_++ == 0) {
        if (outermost_) built_ = 0;
    }
    ~ReprWalk() { --depth_; }
    ReprWalk(const ReprWalk&) = delete;
    ReprWalk& operator=(const ReprWalk&) = delete;

    // Counts text built by the representation under way (none: no count).
    static void spend(std::size_t bytes) {
        if (depth_ > 0 && (built_ += bytes) > kMaxReprBytes) too_large();
    }
    // Whether a representation is under way on this thread: its parts are
    // then in the marked form that `finish` writes out.
    static bool within() noexcept { return depth_ > 0; }
    // The text of this level: written out at the outermost one.
    Str finish(Str text) const;

private:
    [[noreturn]] static void too_large();
    NestingGuard guard_;  // first: when it throws, nothing else has changed
    bool outermost_;
    static inline thread_local int depth_ = 0;
    static inline thread_local std::size_t built_ = 0;
};

// The record of the native function `repr`.
const native::NativeFuncRecord& repr_native_record();

}  // namespace morla_library::foundations::repr

namespace morla_library::foundations::value {

// The content that stands for the value in a document; consumes the value.
content::Content value_display(Value v);
// The module's content, moved out when the module's record is not shared.
content::Content module_into_content(module::Module m);

}  // namespace morla_library::foundations::value
