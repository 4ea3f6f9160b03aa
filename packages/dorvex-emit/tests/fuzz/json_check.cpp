// Any text through the JSON reader of the data views and JSON Lines. Checks
// that the reader agrees with the validating pull reader, that one-line JSON
// of what it read is read again to the same line, and that every JSON Lines
// line is a record or a bad line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/formats/records.hpp"
#include "dorvex_text/json.hpp"

using namespace dorvex_emit::formats::data;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TextStore store;
    auto doc = json_check(text, store);
    const auto valid = dorvex_text::json::validate(text, kMaxJsonDepth);
    check(doc.is_ok() == valid.is_ok());
    if (doc.is_ok()) {
        const std::string line = compact_json(doc->root);
        TextStore again_store;
        auto again = json_check(line, again_store);
        check(again.is_ok() && compact_json(again->root) == line);
        if (doc->root.is_list()) dorvex_emit::formats::records::records_table(doc->root.children, store);
    } else {
        check(doc.error().code == kJsonSyntax || doc.error().code == kJsonTooDeep);
        check(doc.error().value >= 1);
    }
    const JsonLines lines = read_json_lines(text, store);
    for (const BadLine& b : lines.bad_lines) check(b.line >= 1);
    return 0;
}
