// JSON through the reader's event interface.
#include <cstdint>
#include <span>
#include <string_view>

#include "data_sax.hpp"
#include "loaders_internal.hpp"
#include "morla_library/loading/loaders.hpp"

namespace morla_library::loading {

namespace {

using detail::DataSax;
using morla_utils::err;

constexpr std::string_view kFormat = "JSON";

// The size test comes first, so inputs shorter than three bytes never reach the indexing.
bool has_bom(std::span<const std::uint8_t> data) noexcept {
    return data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
}

bool contains(std::string_view text, std::string_view part) noexcept {
    return text.find(part) != std::string_view::npos;
}

// Our words for the reader's failure, chosen by what its message says.
std::string_view reason_of(const DataSax::ReaderFailure& f) {
    // The reader's message names both the context, such as "while parsing value", and the specific
    // cause. Causes inside strings and numbers are therefore tested before the contexts, which
    // would otherwise hide them.
    const std::string_view w = f.what;
    if (f.id == 406) return "number out of range";
    // ("unexpected end of input" holds "expected end of input" too.)
    if (contains(w, "unexpected end of input") || contains(w, "missing closing quote")) {
        return "unexpected end of input";
    }
    if (contains(w, "expected end of input")) return "trailing characters";
    if (contains(w, "control character")) return "control character in string must be escaped";
    if (contains(w, "ill-formed UTF-8")) return "invalid UTF-8 in string";
    if (contains(w, "surrogate") || contains(w, "must be followed by 4 hex digits")) {
        return "invalid unicode escape";
    }
    if (contains(w, "after backslash")) return "invalid escape";
    if (contains(w, "invalid number")) return "invalid number";
    if (contains(w, "while parsing object key")) return "key must be a string";
    if (contains(w, "while parsing object separator")) return "expected `:`";
    if (contains(w, "while parsing object -")) return "expected `,` or `}`";
    if (contains(w, "while parsing array -")) return "expected `,` or `]`";
    // Tested after the container contexts, so a stray word where a comma belongs, as in `[1 x`, is
    // reported as a missing separator and not as a missing value.
    if (contains(w, "invalid literal") || contains(w, "while parsing value")) return "expected value";
    return "syntax error";
}

// Where the nesting first goes past the bound: the reader does not tell
// its position to the events, so the brackets are counted again.
ErrorPosition depth_position(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Skips the escaped character, so `\"` does not end the string. Brackets inside
                // strings are not counted.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The offset is that of the opening bracket that brings the depth to kMaxDataDepth +
            // 1.
            if (++depth > kMaxDataDepth) return detail::at_offset(i);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return ErrorPosition::nowhere();
}

}  // namespace

DecodeResult decode_json(std::span<const std::uint8_t> data) {
    // Checked before parsing because the reader skips a leading byte-order mark and would accept
    // the input.
    if (has_bom(data)) {
        return err(
            detail::parse_failure(kFormat, "unexpected Byte Order Mark", ErrorPosition::line_column(0, 0)));
    }
    DataSax sax(DataSax::Format::Json, data.size());
    // False means either that the reader found an error or that a handler of `sax` stopped the
    // parse. With strict on, anything but whitespace after the first value is an error.
    const bool ok =
        nlohmann::json::sax_parse(data.begin(), data.end(), &sax, nlohmann::json::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
    if (ok) return sax.builder().take_root();
    if (auto own = sax.own_failure()) {
        // Only the depth failure can be located by rescanning the text; other failures of the
        // handler carry no position.
        const ErrorPosition at =
            *own == detail::kTooDeep ? depth_position(detail::as_text(data)) : ErrorPosition::nowhere();
        return err(detail::parse_failure(kFormat, *own, at));
    }
    if (const auto& f = sax.reader_failure()) {
        // The reader's position counts the bytes read, including the offending one, so 5 becomes
        // offset 4. Zero stays zero instead of wrapping around, and the result is capped at the
        // end of the data.
        const std::uint64_t offset =
            std::min<std::uint64_t>(f->position > 0 ? f->position - 1 : 0, data.size());
        return err(detail::parse_failure(kFormat, reason_of(*f), detail::at_offset(offset)));
    }
    return err(detail::parse_failure(kFormat, "syntax error", ErrorPosition::nowhere()));
}

diag::SourceResult<Value> load_json(const LoadedData& loaded) {
    const auto data = loaded.data.as_slice();
    DecodeResult r = decode_json(data);
    if (r.is_ok()) return std::move(r).value();
    diag::Diagnostic d = load_error_at_position(loaded, r.error().position, std::move(r.error().message));
    // decode_json refuses every input with this mark before parsing, so the hint only accompanies
    // that error.
    if (has_bom(data)) diag::diagnostic_push_hint(d, CompactStr("JSON requires UTF-8 without a BOM"));
    return err(diag::diagnostic_list_of(std::move(d)));
}

}  // namespace morla_library::loading
