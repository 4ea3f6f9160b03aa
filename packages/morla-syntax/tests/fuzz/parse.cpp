// Fuzz target of the parser: any bytes, made valid UTF-8, parse in all three
// modes into a tree whose leaves give back the text exactly, whose error
// flag agrees with its error nodes, and whose depth stays bounded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace {

using morla_syntax::SyntaxNode;
using namespace morla_syntax::node;

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string to_utf8(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve(size);
    size_t i = 0;
    while (i < size) {
        const uint8_t b = data[i];
        size_t len = 0;
        uint32_t min = 0;
        uint32_t c = 0;
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, min = 0x80, c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, min = 0x800, c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, c = b & 0x07;
        }
        bool ok = len > 0 && i + len <= size;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (data[i + k] & 0x3F);
        }
        ok = ok && c >= min && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (ok) {
            out.append(reinterpret_cast<const char*>(data + i), len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

struct Walk {
    std::string text;
    bool any_error = false;
};

// Checks lengths on the way; recursion is bounded because the parser bounds
// the depth of its trees.
void walk(const SyntaxNode& n, size_t depth, Walk& w) {
    if (depth > 4 * morla_syntax::parser::kMaxDepth) __builtin_trap();
    const auto children = node_children(n);
    if (node_repr(n) != morla_syntax::NodeRepr::Inner) {
        if (node_kind(n) == morla_syntax::SyntaxKind::Error) w.any_error = true;
        if (node_kind(n) == morla_syntax::SyntaxKind::End) __builtin_trap();
        w.text += node_text(n).view();
        return;
    }
    const size_t before = w.text.size();
    for (const SyntaxNode& c : children) walk(c, depth + 1, w);
    if (w.text.size() - before != node_len(n)) __builtin_trap();
}

void check(const SyntaxNode& root, morla_syntax::SyntaxKind kind, std::string_view text) {
    if (node_kind(root) != kind) __builtin_trap();
    Walk w;
    walk(root, 0, w);
    if (w.text != text) __builtin_trap();
    if (w.any_error != node_erroneous(root)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = to_utf8(data, size);
    check(morla_syntax::parser::parse(text), morla_syntax::SyntaxKind::Markup, text);
    check(morla_syntax::parser::parse_code(text), morla_syntax::SyntaxKind::Code, text);
    check(morla_syntax::parser::parse_math(text), morla_syntax::SyntaxKind::Math, text);
    return 0;
}
