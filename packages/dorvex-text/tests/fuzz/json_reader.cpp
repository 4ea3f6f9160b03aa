// The JSON reader on arbitrary bytes. The first byte picks a small maximum
// depth (its low four bits) besides the data views' 512; the rest is the text.
// What must hold: validate agrees with count_items, count_values with a
// successful count; a pretty print validates, counts the same and prints
// itself again; unescaping a key or string of valid UTF-8 gives valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dorvex_text/json.hpp"
#include "dorvex_text/json/events.hpp"
#include "dorvex_text/json/unescape.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace json = dorvex_text::json;

namespace {

void check(bool ok, const char* what) {
    if (!ok) morla_utils::panic(what);
}

void check_counts(std::string_view text, unsigned depth) {
    const auto valid = json::validate(text, depth);
    const auto items = json::count_items(text, depth);
    check(valid.is_ok() == items.is_ok(), "validate and count_items disagree");
    if (valid.is_err()) {
        check(valid.error() == items.error(), "validate and count_items report different errors");
    } else {
        check(json::count_values(text, depth) == items.value(), "count_values differs from count_items");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned small_depth = data[0] & 15;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    check_counts(text, small_depth);
    check_counts(text, 512);

    const auto pretty = json::pretty_print(text);
    const auto at_256 = json::count_items(text, 256);
    check(pretty.is_ok() == at_256.is_ok(), "pretty_print and the reader disagree");
    if (pretty.is_err()) check(pretty.error() == at_256.error(), "pretty_print reports another error");
    if (pretty.is_ok()) {
        const auto again = json::count_items(pretty.value(), 512);
        check(again.is_ok() && again.value() == at_256.value(), "a pretty print does not read back alike");
        const auto twice = json::pretty_print(pretty.value());
        check(twice.is_ok() && twice.value() == pretty.value(), "a pretty print is not its own pretty print");
    }

    const bool utf8 = morla_utils::utf8::is_valid(text);
    json::events::JsonReader reader(text, 512);
    while (true) {
        const json::events::JsonEvent e = json::events::next_event(reader);
        if (e.tag == json::events::EventTag::End || e.tag == json::events::EventTag::Error) break;
        const bool string =
            e.tag == json::events::EventTag::Key ||
            (e.tag == json::events::EventTag::Scalar && e.kind == json::events::ScalarKind::String);
        if (!string) continue;
        const std::string plain = json::unescape::unescape(e.raw);
        if (utf8) check(morla_utils::utf8::is_valid(plain), "unescaping valid text gave invalid UTF-8");
    }
    // Tokens that are not whole strings unescape too.
    const std::string any = json::unescape::unescape(text);
    if (utf8) check(morla_utils::utf8::is_valid(any), "unescaping valid text gave invalid UTF-8");
    return 0;
}
