// Languages and regions of text.
#include "morla_library/text/lang.hpp"

#include <string>

#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::text::lang {

namespace {

using foundations::Str;
using morla_utils::err;

// Checks language codes, converts language, region and script codes to string values, and tells
// which languages run right to left. Incoming values pass through lang_from_value, which accepts
// what is_code allows and otherwise uses split_region to word a hint. Outgoing codes all go
// through code_value.
bool is_ascii(std::string_view s) noexcept {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Sizes are in bytes: "é" is two bytes in UTF-8, so it passes the size test and is refused by
// is_ascii.
bool is_code(std::string_view s) noexcept { return (s.size() == 2 || s.size() == 3) && is_ascii(s); }

char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "en-US": a language code, a hyphen and two ASCII bytes; the two parts as
// written.
std::optional<std::pair<std::string_view, std::string_view>> split_region(std::string_view s) noexcept {
    // Splits at the first hyphen: "zh-Hant-TW" leaves "Hant-TW" as the region, which is not two
    // bytes long, so the result is empty. The returned views point into s, which must outlive
    // them.
    const std::size_t dash = s.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view lang = s.substr(0, dash);
    const std::string_view region = s.substr(dash + 1);
    if (!is_code(lang) || region.size() != 2 || !is_ascii(region)) return std::nullopt;
    return std::pair{lang, region};
}

// A short code as a string value. Copied through a buffer of the inline
// capacity so that the string's word-wise loads stay inside one object.
Value code_value(std::string_view code) {
    char buf[16] = {};
    // Anything of 16 bytes or more is cut to its first 15.
    const std::size_t n = code.size() < sizeof buf ? code.size() : sizeof buf - 1;
    for (std::size_t i = 0; i < n; ++i) buf[i] = code[i];
    return Value::from_str(std::string_view(buf, n));
}

}  // namespace

Lang Lang::from_code(std::string_view code) {
    // Callers holding user text must test is_code first, as lang_from_value does, since a bad code
    // panics here.
    if (!is_code(code)) morla_utils::panic("a language code of two or three ASCII bytes was expected");
    // Case is folded and a missing third letter becomes a space: "DE" is stored as 'd', 'e', ' '
    // with length 2.
    return Lang(ascii_lower(code[0]), ascii_lower(code[1]), code.size() == 3 ? ascii_lower(code[2]) : ' ',
                static_cast<std::uint8_t>(code.size()));
}

HintedResult<Lang> lang_from_value(Value v) {
    MORLA_TRY_ASSIGN(Str text, foundations::str::str_from_value(std::move(v)));
    const std::string_view s = text.view();
    if (is_code(s)) return Lang::from_code(s);
    diag::HintedString error =
        diag::hinted_from_str("expected two or three letter language code (ISO 639-1/2/3)");
    // This shapes the hint only; the value is still refused. For "en-US" the hint says to leave
    // "en" and to give "US" as the region.
    if (auto parts = split_region(s)) {
        std::string hint = "you should leave only \"";
        hint += parts->first;
        hint += "\" in the `lang` parameter and specify \"";
        hint += parts->second;
        hint += "\" in the `region` parameter";
        error.push_hint(morla_utils::CompactStr(hint));
    }
    return err(std::move(error));
}

Value lang_to_value(Lang lang) { return code_value(lang.as_str()); }

bool lang_is_rtl(Lang lang) noexcept {
    // The table holds two-letter codes only, so a three-letter code is answered without a scan.
    if (lang.len() != 2) return false;
    static constexpr std::string_view kRtl[] = {"ar", "dv", "fa", "he", "ks", "pa",
                                                "ps", "sd", "ug", "ur", "yi"};
    const std::string_view code = lang.as_str();
    for (std::string_view r : kRtl) {
        if (code == r) return true;
    }
    return false;
}

Value region_to_value(const Region& region) { return code_value(region.as_str()); }

Value script_code_to_value(const foundations::enums::WritingScript& script) {
    return code_value(script.as_str());
}

}  // namespace morla_library::text::lang
