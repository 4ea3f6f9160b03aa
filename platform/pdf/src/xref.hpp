#pragma once
// The lines of the cross-reference table.
#include <cstddef>
#include <cstring>
#include <string>

namespace platform_pdf::detail {

// An object's entry: its offset in ten digits or more, then generation 0.
inline void push_xref_entry(std::string& out, std::size_t offset) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + offset % 10);
        offset /= 10;
    } while (offset != 0);
    char line[40];
    char* p = line;
    for (int k = n; k < 10; ++k) *p++ = '0';
    while (n > 0) *p++ = digits[--n];
    std::memcpy(p, " 00000 n\r\n", 10);
    out.append(line, static_cast<std::size_t>(p + 10 - line));
}

}  // namespace platform_pdf::detail
