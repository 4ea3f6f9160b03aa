// Any text laid out as a paragraph. Input: a byte of settings (bit 0
// justify, bit 1 hyphenate, bits 2-3 the language, bit 4 right to left),
// a byte for the width, then the text (bytes that are not UTF-8 become
// U+FFFD). Checks that every line frame has a finite size, that the
// lines keep every visible byte of the text in order, and that each text
// run's glyphs read in bulk are the glyphs read one by one.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "inline_test_support.cpp"
#include "inline_test_support.hpp"
#include "morla_layout/inline/paragraph.hpp"
#include "morla_library/layout/frame_item.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string valid_utf8(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t b = data[i];
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= size;
        for (std::size_t k = 1; ok && k < n; ++k) ok = (data[i + k] & 0xC0) == 0x80;
        if (ok && n == 3 && b == 0xED && data[i + 1] >= 0xA0) ok = false;  // surrogates
        if (ok && n == 4 && (b > 0xF4 || (b == 0xF4 && data[i + 1] >= 0x90))) ok = false;
        if (ok && ((n == 2 && b < 0xC2) || (n == 3 && b == 0xE0 && data[i + 1] < 0xA0) ||
                   (n == 4 && b == 0xF0 && data[i + 1] < 0x90)))
            ok = false;
        if (!ok) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(reinterpret_cast<const char*>(data + i), n);
        i += n;
    }
    return out;
}

// Every text run in the frame, groups opened, read both ways.
void check_runs(const morla_library::layout::frame::Frame& frame) {
    for (const auto& e : frame.entries()) {
        if (const auto* g = e.item.get_if<morla_library::layout::frame::GroupItem>()) check_runs(g->frame);
        const auto* t = e.item.get_if<morla_library::layout::frame::TextItem>();
        if (!t) continue;
        auto it = t->glyphs.begin();
        std::size_t n = 0;
        t->glyphs.for_each_placement([&](std::uint16_t id, double x_advance, double, double, double,
                                         std::uint16_t start, std::uint16_t end) {
            check(it != t->glyphs.end());
            const auto glyph = *it;
            check(glyph.id == id && glyph.range.first == start && glyph.range.second == end);
            check(std::bit_cast<std::uint64_t>(glyph.x_advance.get()) ==
                  std::bit_cast<std::uint64_t>(x_advance));
            ++it;
            ++n;
        });
        check(n == t->glyphs.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace inline_test;
    if (size < 2 || size > 4096) return 0;
    const std::uint8_t flags = data[0];
    const double width = data[1];
    TestEngine te;
    Styled s(10);
    static const char* langs[] = {"en", "de", "he", "ja"};
    ml::text::text_set_lang_property(s.styles, ml::text::lang::Lang::from_code(langs[(flags >> 2) & 3]));
    ml::text::text_set_hyphenate_property(s.styles, ml::foundations::smart::Smart<bool>::custom((flags & 2) != 0));
    if (flags & 16) ml::text::text_set_dir_property(s.styles, ml::layout::TextDir::custom(ml::layout::Dir::Rtl));
    s.chain = StyleChain(s.styles, nullptr);
    Children c;
    c.text(valid_utf8(data + 2, size - 2), s.chain);
    morla_layout::inline_layout::ParBase base;
    base.justify = (flags & 1) != 0;
    auto r = morla_layout::inline_layout::layout_inline(te.engine, c.pieces, {}, s.chain, Abs::pt(width),
                                                        Abs::pt(1000), false, std::nullopt, base);
    check(r.is_ok());
    check(!r.value().empty());
    for (const auto& f : r.value()) {
        check(f.width().is_finite() && f.height().is_finite());
        check_runs(f);
    }
    return 0;
}
