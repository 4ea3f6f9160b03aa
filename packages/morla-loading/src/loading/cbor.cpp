// CBOR through the reader's event interface. Failures carry no position.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data_sax.hpp"
#include "loaders_internal.hpp"
#include "morla_library/loading/loaders.hpp"

namespace morla_library::loading {

namespace {

using detail::DataSax;
using morla_utils::err;

constexpr std::string_view kFormat = "CBOR";

bool contains(std::string_view text, std::string_view part) noexcept {
    return text.find(part) != std::string_view::npos;
}

// The high four bits pick the first digit and the low four the second, so 0x1C gives '1' and 'C',
// and the text is "0x1C".
std::string hex_byte(std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {'0', 'x', kDigits[b >> 4], kDigits[b & 15]};
}

// Our words for the reader's failure. An unexpected initial byte is named
// by what it would have started.
std::string reason_of(const DataSax::ReaderFailure& f, std::span<const std::uint8_t> data) {
    // The reason is picked by searching the reader's message for fixed phrases, so a change in the
    // reader's wording falls through to "invalid data".
    const std::string_view w = f.what;
    // ("unexpected end of input" holds "expected end of input" too.)
    if (contains(w, "unexpected end of input")) return "unexpected end of input";
    if (contains(w, "expected end of input")) return "trailing data after the item";
    // The position counts the offending byte too, so position 1 means data[0]. The bounds keep the
    // index inside the data, and 0 has no byte to name.
    if (contains(w, "invalid byte") && f.position >= 1 && f.position <= data.size()) {
        const std::uint8_t b = data[f.position - 1];
        if (b >= 0xC0 && b <= 0xDB) return "tags are not supported";
        if (b == 0xF7) return "undefined is not supported";
        if ((b >= 0xE0 && b <= 0xF3) || b == 0xF8) return "simple values are not supported";
        return "unexpected byte " + hex_byte(b);
    }
    // Tested after the end-of-input phrases, because a string cut short names the CBOR string in
    // its message as well.
    if (contains(w, "parsing CBOR string")) return "expected a text string";
    if (contains(w, "parsing CBOR binary")) return "expected a byte string";
    return "invalid data";
}

}  // namespace

// A strict parse turns bytes left after the first item into a failure. The root is taken only once
// the whole input was accepted.
DecodeResult decode_cbor(std::span<const std::uint8_t> data) {
    DataSax sax(DataSax::Format::Cbor, data.size());
    const bool ok =
        nlohmann::json::sax_parse(data.begin(), data.end(), &sax, nlohmann::json::input_format_t::cbor,
                                  /*strict=*/true);
    if (ok) return sax.builder().take_root();
    // Asked first, because when the receiver itself stops the parse by returning false, the reader
    // reports no error of its own.
    if (auto own = sax.own_failure())
        return err(detail::parse_failure(kFormat, *own, ErrorPosition::nowhere()));
    if (const auto& f = sax.reader_failure()) {
        return err(detail::parse_failure(kFormat, reason_of(*f, data), ErrorPosition::nowhere()));
    }
    return err(detail::parse_failure(kFormat, "invalid data", ErrorPosition::nowhere()));
}

// The position is Nowhere, so the diagnostic carries no line or column, whether or not the bytes
// happen to be valid UTF-8.
diag::SourceResult<Value> load_cbor(const LoadedData& loaded) {
    DecodeResult r = decode_cbor(loaded.data.as_slice());
    if (r.is_ok()) return std::move(r).value();
    return err(diag::diagnostic_list_of(
        load_error_at_position(loaded, r.error().position, std::move(r.error().message))));
}

}  // namespace morla_library::loading
