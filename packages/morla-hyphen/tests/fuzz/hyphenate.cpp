// Any bytes as a word in any language. Input: a byte that picks the language
// (past the table's end, the next two bytes are the code), then the word. Checks that the
// breaks ascend, lie inside the word on character boundaries and leave the
// language's minimum of characters at both ends.
#include "morla_hyphen/hyphenate.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::size_t chars(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto all = morla_hyphen::Language::all();
    std::string_view word(reinterpret_cast<const char*>(data + 1), size - 1);
    std::optional<morla_hyphen::Language> lang;
    std::vector<std::uint32_t> breaks;
    if (data[0] < all.size()) {
        lang = all[data[0]];
        lang->hyphenate(word, breaks);
    } else {
        const std::string_view code = word.substr(0, 2);
        word.remove_prefix(code.size());
        lang = morla_hyphen::Language::of(code);
        breaks = morla_hyphen::hyphenate(code, word);
        check(lang || breaks.empty());
        if (!lang) return 0;
    }
    const std::size_t total = chars(word);
    std::size_t prev = 0, before = 0;
    for (std::uint32_t b : breaks) {
        check(b > prev && b < word.size());
        check((static_cast<unsigned char>(word[b]) & 0xC0) != 0x80);
        before += chars(word.substr(prev, b - prev));
        check(before >= lang->left_min() && total - before >= lang->right_min());
        prev = b;
    }
    return 0;
}
