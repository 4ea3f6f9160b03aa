// The data decoders on arbitrary bytes. Input: a selector byte, then the
// data; the selector's value modulo 6 picks JSON, YAML, CBOR, TOML, XML or
// CSV (the seed files start with the digits 0 to 5). Every outcome must be a
// value or one "failed to parse ..." / "failed to convert ..." message.
#include "morla_library/loading/loaders.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace loading = morla_library::loading;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    const std::span<const uint8_t> rest(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    const bool utf8 = morla_utils::utf8::is_valid(text);

    loading::DecodeResult r = morla_library::foundations::Value();
    switch (selector % 6) {
        case 0:
            r = loading::decode_json(rest);
            break;
        case 1:
            r = loading::decode_yaml(rest);
            break;
        case 2:
            r = loading::decode_cbor(rest);
            break;
        case 3:
            if (!utf8) return 0;  // the loader checks the text first
            r = loading::decode_toml(text);
            break;
        case 4:
            if (!utf8) return 0;
            r = loading::decode_xml(text);
            break;
        default: {
            static constexpr char kDelimiters[] = {',', ';', '\t', '"'};
            const auto row_type = (selector & 0x40) ? loading::CsvRowType::Dict : loading::CsvRowType::Array;
            r = loading::decode_csv(rest, kDelimiters[(selector >> 3) & 3], row_type);
            break;
        }
    }
    if (r.is_err()) {
        const std::string_view m = r.error().message.view();
        if (!m.starts_with("failed to parse ") || !m.ends_with(")"))
            morla_utils::panic("malformed loader failure");
    }
    return 0;
}
