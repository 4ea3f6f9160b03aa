// What the build's own code generators share.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace build_tool {

// A C++ string literal of any bytes: printable ASCII as itself, every other
// byte (and the quote, the backslash and `?`) as a three-digit octal escape,
// which unlike a hex one never runs on into the next character.
inline std::string c_literal(std::string_view bytes) {
    std::string out = "\"";
    out.reserve(bytes.size() + 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += c;
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\%03o", b);
            out += buf;
        }
    }
    return out + "\"";
}

}  // namespace build_tool
