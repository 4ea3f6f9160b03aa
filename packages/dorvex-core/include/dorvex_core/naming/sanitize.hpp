#pragma once
// The one sanitiser that file names derived from inputs or typed by the user
// pass before they reach the file system.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_core::naming::sanitize {

// A name holds at most this many characters and this many UTF-8 bytes.
inline constexpr std::size_t NAME_MAX_CHARS = 200;
inline constexpr std::size_t NAME_MAX_BYTES = 230;

// What `sanitize_name` gives for a name with nothing left: the English
// catalogue text "naming.fallback", whatever the interface language.
inline constexpr std::string_view FALLBACK_NAME = "document";

enum class BlockReason : std::uint8_t { InvalidChar, TooLong };
DORVEX_DESCRIBED(BlockReason)

// A safe, non-empty file name: no forbidden or control characters, no
// leading white space, no trailing white space or dots, within the length
// limit, and never a reserved device name.
std::string sanitize_name(std::string_view text);

struct Truncated {
    std::string_view prefix;
    bool cut;
};
// The longest prefix within the length limit.
Truncated truncate_name(std::string_view text);

struct Filtered {
    std::string text;
    std::optional<BlockReason> reason;
};
// What the name field shows while the user types: forbidden and control
// characters removed and the length limit applied, nothing else.
Filtered filter_typed_name(std::string_view text);

// Whether `c` may not appear in a file name: the characters Windows forbids
// besides its separators, this system's separators ("/", and "\" on
// Windows) and the control characters.
bool is_forbidden_char(char32_t c);

}  // namespace dorvex_core::naming::sanitize

namespace dorvex_core {
DORVEX_VARIANT_NAMES(naming::sanitize::BlockReason, "InvalidChar", "TooLong")
}  // namespace dorvex_core
