#pragma once
// The byte-order marks that choose a decoding (private).
#include <string_view>

namespace dorvex_text::detail {

inline constexpr std::string_view kUtf8Mark("\xEF\xBB\xBF", 3);
inline constexpr std::string_view kUtf16LeMark("\xFF\xFE", 2);
inline constexpr std::string_view kUtf16BeMark("\xFE\xFF", 2);
inline constexpr std::string_view kUtf32LeMark("\xFF\xFE\x00\x00", 4);
inline constexpr std::string_view kUtf32BeMark("\x00\x00\xFE\xFF", 4);

}  // namespace dorvex_text::detail
