#pragma once
// The encodings offered in the picker, as labels of the WHATWG Encoding
// Standard, with their catalogue key parts and display names.
#include <array>
#include <string>
#include <string_view>

#include "dorvex_core/texts.hpp"

namespace dorvex_core {

// In picker order. A named encoding must be one of these, spelled exactly so.
inline constexpr std::array<std::string_view, 21> ENCODING_LABELS{
    "UTF-8",        "UTF-16LE",     "UTF-16BE",     "windows-1252", "ISO-8859-15",  "windows-1250",
    "windows-1251", "KOI8-R",       "windows-1253", "windows-1254", "windows-1255", "windows-1256",
    "windows-1257", "windows-1258", "macintosh",    "Shift_JIS",    "EUC-JP",       "gb18030",
    "Big5",         "EUC-KR",       "IBM866"};

bool is_encoding_label(std::string_view label);

// ASCII letters lower-cased, digits kept, anything else "_": "utf_8".
std::string encoding_key(std::string_view label);

struct EncodingEntry {
    std::string_view id;  // the label
    std::string key;      // encoding_key of it
};
std::array<EncodingEntry, 21> encoding_choices();

// The short display name ("encoding.short.<key>" in the catalogue), or the
// label itself when the catalogue has none.
std::string encoding_display(const Texts& texts, std::string_view label);

}  // namespace dorvex_core
