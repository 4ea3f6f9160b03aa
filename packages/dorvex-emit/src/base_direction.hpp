#pragma once
// The base direction of a paragraph by its first strong character outside
// isolates (rules P2 and P3 of the bidirectional algorithm), fed piece by
// piece so that a caller can stop reading as soon as it is decided.
#include <optional>
#include <string_view>

#include <unicode/uchar.h>

#include "morla_utils/utf8.hpp"

namespace dorvex_emit {

// A paragraph separator before any strong character decides left to right.
struct BaseDirection {
    int isolates = 0;
    std::optional<bool> rtl;

    void feed(std::string_view text) {
        for (std::size_t i = 0; i < text.size() && !rtl;) {
            std::size_t len = 1;
            const char32_t c = morla_utils::utf8::decode(text, i, len);
            i += len;
            if (c < 0x80) {
                // ASCII letters are the only strong characters below 0x80.
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                    if (isolates == 0) rtl = false;
                } else if (c == '\n' || c == '\r' || (c >= 0x1C && c <= 0x1E)) {
                    rtl = false;
                }
                continue;
            }
            switch (u_charDirection(static_cast<UChar32>(c))) {
                case U_LEFT_TO_RIGHT_ISOLATE:
                case U_RIGHT_TO_LEFT_ISOLATE:
                case U_FIRST_STRONG_ISOLATE:
                    ++isolates;
                    break;
                case U_POP_DIRECTIONAL_ISOLATE:
                    if (isolates > 0) --isolates;
                    break;
                case U_BLOCK_SEPARATOR:
                    rtl = false;
                    break;
                case U_LEFT_TO_RIGHT:
                    if (isolates == 0) rtl = false;
                    break;
                case U_RIGHT_TO_LEFT:
                case U_RIGHT_TO_LEFT_ARABIC:
                    if (isolates == 0) rtl = true;
                    break;
                default:
                    break;
            }
        }
    }
};

}  // namespace dorvex_emit
