// The string methods on arbitrary text and patterns. Input: a control byte,
// the pattern, a 0xFF byte, then the text; invalid UTF-8 is replaced first
// (strings are always valid). Checks that the pieces put back together give
// the text again and that matches come in order.
#include "morla_library/foundations/str/str_methods.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/str/str_patterns.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace {

namespace str = morla_library::foundations::str;
using morla_library::foundations::Array;
using morla_library::foundations::Str;

std::string valid_utf8(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + n <= in.size() && morla_utils::utf8::is_valid(in.substr(i, n))) {
            out.append(in.substr(i, n));
            i += n;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

// Puts the separator between parts only, so n parts get n - 1 of them and an empty array gives "".
// That makes it the inverse of a split.
std::string joined(const Array& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i].as_str().view();
    }
    return out;
}

// Unlike assert, this test stays in builds that define NDEBUG.
void check(bool ok, const char* what) {
    if (!ok) morla_utils::panic(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no control byte, and size - 1 would wrap around.
    if (size == 0 || size > 4096) return 0;
    const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::uint8_t control = data[0];
    // 0xFF never occurs in valid UTF-8, so the cut cannot fall inside a character. Only the first
    // one separates; later ones stay in the text and turn into '?'.
    const std::size_t cut = raw.find('\xFF');
    const Str pattern(valid_utf8(raw.substr(0, cut)));
    // With no 0xFF the whole rest is the pattern and the text is empty. The npos case needs its
    // own branch because npos + 1 wraps to 0 and would select the whole input again.
    const Str text(valid_utf8(cut == std::string_view::npos ? std::string_view() : raw.substr(cut + 1)));
    const std::string_view s = text.view();

    check(joined(str::clusters_impl(text), "") == s, "clusters do not give the text back");
    check(joined(str::codepoints_impl(text), "") == s, "code points do not give the text back");
    // Reversing twice need not give the text back (a leading mark joins the
    // cluster before it), but it keeps every byte.
    const Str reversed = str::rev_impl(text);
    check(reversed.size() == s.size() && morla_utils::utf8::is_valid(reversed.view()),
          "reversing loses or breaks bytes");
    for (int form = 0; form < 4; ++form)
        (void)str::normalize_impl(text, static_cast<str::NormalizationForm>(form));
    // Read as signed, the control byte covers -128 to 127, so indices from both ends and out of
    // bounds occur. For example, 200 gives index -56, and 200 % 7 passes 4 to the slice.
    const std::int64_t index = static_cast<std::int8_t>(control);
    (void)str::at_impl(text, index, std::nullopt);
    (void)str::slice_impl(text, index, std::nullopt, std::int64_t(control % 7));
    (void)str::first_impl(text, std::nullopt);
    (void)str::last_impl(text, std::nullopt);
    (void)str::split_impl(text, std::nullopt);

    const str::StrPattern literal(pattern);
    // The pattern may be empty or absent from the text; the parts joined with it must still give
    // the text.
    check(joined(str::split_impl(text, literal), pattern.view()) == s,
          "split parts do not give the text back");
    morla_library::engine::Engine engine;
    morla_library::foundations::context::Context context;
    auto same =
        str::replace_impl(text, engine, context, literal, str::Replacement(pattern), {}, std::nullopt, {});
    check(same.is_ok() && same.value().view() == s, "replacing a text by itself changes the string");
    // Bit 0 decides whether a side is given, bit 1 which one, and bit 2 sets the last argument of
    // the trim. So 3 means Start with false, 5 means End with true, and an even value leaves the
    // side out.
    const std::optional<str::StrSide> side =
        control & 1 ? std::optional<str::StrSide>(control & 2 ? str::StrSide::Start : str::StrSide::End)
                    : std::nullopt;
    (void)str::trim_impl(text, literal, side, control & 4);
    (void)str::ends_with_impl(text, literal);

    // Arbitrary text is often no regex, so a failed compile just skips this part.
    auto compiled = str::Regex::compile(pattern.view());
    if (compiled.is_ok()) {
        const str::StrPattern re(std::move(compiled).value());
        const Array all = str::matches_impl(text, re);
        std::int64_t last_end = 0;
        for (const auto& m : all) {
            const std::int64_t start = m.as_dict().get("start")->as_int();
            const std::int64_t end = m.as_dict().get("end")->as_int();
            // Equality is allowed on purpose: matches may touch and may be empty. The ends are
            // held against s.size(), so offsets count bytes.
            check(start >= last_end && end >= start && end <= static_cast<std::int64_t>(s.size()),
                  "matches out of order");
            last_end = end;
        }
        (void)str::split_impl(text, re);
        (void)str::trim_impl(text, re, side, control & 4);
        (void)str::ends_with_impl(text, re);
        (void)str::starts_with_impl(text, re);
        (void)str::replace_impl(text, engine, context, re, str::Replacement(Str("<>")), {},
                                std::uint64_t(control % 5), {});
    }
    return 0;
}
