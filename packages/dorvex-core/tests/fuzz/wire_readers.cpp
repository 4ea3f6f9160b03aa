// Any bytes as a request's JSON: the wire parser never fails the process,
// reads as the JSON library alone would, and a value that a reader accepts,
// written and read again, is equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/options_check.hpp"

namespace {

using namespace dorvex_core;

void check(bool ok) {
    if (!ok) std::abort();
}

template <class T>
void round_trip(const nlohmann::json& value) {
    auto first = json::read<T>(value);
    if (first.is_err()) return;
    const std::string text = json::to_json(*first);
    auto reparsed = json::parse(text);
    check(reparsed.is_ok());
    auto second = json::read<T>(*reparsed);
    check(second.is_ok() && *second == *first);
    check(json::to_json(*second) == text);
}

template <class T>
void each_member(const nlohmann::json& value) {
    round_trip<T>(value);
    if (value.is_object())
        for (const auto& [key, member] : value.items()) round_trip<T>(member);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = json::parse(bytes);
    // The quick reader and the library agree: the same value or message.
    if (!bytes.starts_with("\xEF\xBB\xBF")) {
        const auto library = json::detail::parse_with_library(bytes, json::WIRE_LIMITS);
        check(value.is_ok() == library.is_ok());
        if (value.is_ok()) check(value->dump() == library->dump());
        if (value.is_err()) check(value.error() == library.error());
    }
    if (value.is_err()) return 0;
    // The parsed value written again parses to the same value.
    each_member<options::ConvertOptions>(*value);
    each_member<scan::ScanOptions>(*value);
    each_member<options::HeaderFooter>(*value);
    each_member<page::PageSize>(*value);
    each_member<page::Margins>(*value);
    each_member<page::Unit>(*value);
    each_member<i18n::Lang>(*value);
    each_member<options_check::OptionField>(*value);
    each_member<SourceKind>(*value);
    return 0;
}
