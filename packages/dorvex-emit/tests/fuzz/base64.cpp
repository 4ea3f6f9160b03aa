// Any text decoded as base64 in both alphabets. What decodes is canonical:
// encoding the bytes again gives the input back, up to its padding (and, for
// the URL-safe alphabet, its two letters).
#include "morla_utils/base64.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string_view unpadded(std::string_view s) {
    while (!s.empty() && s.back() == '=') s.remove_suffix(1);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using morla_utils::base64::Alphabet;
    for (Alphabet alphabet : {Alphabet::Standard, Alphabet::UrlSafe}) {
        const auto bytes = morla_utils::base64::decode(text, alphabet);
        if (!bytes) continue;
        check(bytes->size() <= size / 4 * 3 + 2);
        std::string again;
        morla_utils::base64::encode_into(*bytes, again);
        if (alphabet == Alphabet::UrlSafe) {
            for (char& c : again) c = c == '+' ? '-' : c == '/' ? '_' : c;
        }
        check(unpadded(again) == unpadded(text));
        check(morla_utils::base64::decode(again, Alphabet::Standard) || alphabet == Alphabet::UrlSafe);
    }
    return 0;
}
