// Any bytes decoded under any encoding choice, and the text sniff of the same
// bytes. Input: a byte that picks the choice (a label of the table, or the
// automatic choice past its end), then the file. Checks that the text is
// clean UTF-8 (no CR, no control characters), that the counts agree and the
// encoding is one of the table's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_core/markup.hpp"
#include "dorvex_text/decode.hpp"
#include "dorvex_text/encodings.hpp"
#include "dorvex_text/sniff.hpp"
#include "morla_utils/utf8.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Strips ESC and the byte after it.
std::optional<dorvex_text::StrippedText> strip_pairs(std::string_view text) {
    if (text.find('\x1B') == std::string_view::npos) return std::nullopt;
    dorvex_text::StrippedText out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1B' && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80) {
            ++i;
            ++out.removed;
            continue;
        }
        out.text += text[i];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto all = dorvex_text::encodings();
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::optional<std::string_view> label;
    if (data[0] < all.size()) label = all[data[0]].name;
    const bool strip = data[0] & 0x80;

    const dorvex_text::DecodedText d = dorvex_text::decode_text(bytes, label, strip ? strip_pairs : nullptr);
    check(morla_utils::utf8::is_valid(d.text));
    check(d.text.find('\r') == std::string::npos);
    check(dorvex_text::remove_control_chars(d.text).second == 0);
    check(dorvex_text::encoding_named(d.encoding) != nullptr);
    check(d.escapes <= d.removed);
    check(strip || d.escapes == 0);
    check(d.replaced <= bytes.size() + 1);
    check(d.method != dorvex_text::DecodeMethod::Label || (label && d.encoding == *label));
    // Cleaning clean text changes nothing but a leading mark.
    const auto [again, removed] = dorvex_text::clean_text(d.text);
    check(removed == 0);
    check(again == d.text || (d.text.starts_with("\xEF\xBB\xBF") && again == d.text.substr(3)));

    if (dorvex_text::decodes_unchanged(bytes)) {
        const dorvex_text::DecodedText plain = dorvex_text::decode_text(bytes, std::nullopt);
        check(plain.text == bytes && plain.replaced == 0 && plain.removed == 0 && plain.encoding == "UTF-8" &&
              plain.method == dorvex_text::DecodeMethod::Utf8);
    }

    (void)dorvex_text::sniff::looks_like_text(bytes);
    (void)dorvex_core::looks_like_markup(bytes);
    return 0;
}
