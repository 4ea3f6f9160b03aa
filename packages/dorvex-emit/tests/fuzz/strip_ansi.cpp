// Any bytes through the escape stripper. Checks that a text without ESC is
// left alone, that the output is the input with whole ranges taken out
// (never more of them than ESC bytes), that every line feed survives, and
// that valid UTF-8 stays valid.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dorvex_emit/formats/ansi.hpp"
#include "morla_utils/utf8.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const auto out = dorvex_emit::formats::ansi::strip_ansi(in);
    const auto escs = static_cast<std::uint64_t>(std::count(in.begin(), in.end(), '\x1b'));
    if (escs == 0) {
        check(!out);
        return 0;
    }
    check(out.has_value());
    check(out->count <= escs && out->text.size() <= in.size());
    check(out->count > 0 || out->text == in);
    // A subsequence of the input.
    std::size_t i = 0;
    for (char c : out->text) {
        while (i < in.size() && in[i] != c) ++i;
        check(i < in.size());
        ++i;
    }
    check(std::count(out->text.begin(), out->text.end(), '\n') == std::count(in.begin(), in.end(), '\n'));
    if (morla_utils::utf8::is_valid(in)) check(morla_utils::utf8::is_valid(out->text));
    return 0;
}
