#pragma once
// Helpers of the parser tests: a compact dump of a tree's kinds, the errors
// of a tree with their byte ranges, and the lossless round trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "morla_syntax/kind.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace parser_testing {

using morla_syntax::SyntaxKind;
using morla_syntax::SyntaxNode;

enum class Mode { Markup, Code, Math };

inline SyntaxNode parse_in(Mode mode, std::string_view text) {
    switch (mode) {
        case Mode::Markup:
            return morla_syntax::parser::parse(text);
        case Mode::Code:
            return morla_syntax::parser::parse_code(text);
        case Mode::Math:
            return morla_syntax::parser::parse_math(text);
    }
    return {};
}

// "(Kind child child)" for inner nodes, "Kind" for leaves and errors.
// Spaces are left out unless `spaces` is set. Recursion is bounded by the
// parser's depth limit.
inline void dump_into(const SyntaxNode& n, bool spaces, std::string& out) {
    using namespace morla_syntax::node;
    const auto children = node_children(n);
    const std::string_view name = morla_syntax::kind::debug_name(node_kind(n));
    if (node_repr(n) != morla_syntax::NodeRepr::Inner) {
        out += name;
        return;
    }
    out += '(';
    out += name;
    for (const SyntaxNode& c : children) {
        if (!spaces && node_kind(c) == SyntaxKind::Space) continue;
        out += ' ';
        dump_into(c, spaces, out);
    }
    out += ')';
}

inline std::string dump(const SyntaxNode& n, bool spaces = false) {
    std::string out;
    dump_into(n, spaces, out);
    return out;
}

// The texts of all leaves and error nodes in order.
inline void leaf_text_into(const SyntaxNode& n, std::string& out) {
    using namespace morla_syntax::node;
    if (node_repr(n) != morla_syntax::NodeRepr::Inner) {
        out += node_text(n).view();
        return;
    }
    for (const SyntaxNode& c : node_children(n)) leaf_text_into(c, out);
}

inline std::string leaf_text(const SyntaxNode& n) {
    std::string out;
    leaf_text_into(n, out);
    return out;
}

struct FoundError {
    std::size_t start;
    std::size_t end;
    std::string message;
    std::vector<std::string> hints;
};

inline void errors_into(const SyntaxNode& n, std::size_t offset, std::vector<FoundError>& out) {
    using namespace morla_syntax;
    using namespace morla_syntax::node;
    const std::size_t len = static_cast<std::size_t>(node_len(n));
    if (node_repr(n) == NodeRepr::Error) {
        SyntaxErrors own = node_errors(n);
        for (const SyntaxError& e : own.errors) {
            FoundError f{offset, offset + len, std::string(e.message.view()), {}};
            for (const auto& h : e.hints) f.hints.emplace_back(h.text.view());
            out.push_back(std::move(f));
        }
        return;
    }
    std::size_t at = offset;
    for (const SyntaxNode& c : node_children(n)) {
        errors_into(c, at, out);
        at += static_cast<std::size_t>(node_len(c));
    }
}

// The warnings of a tree (messages and hints), in document order.
inline std::vector<FoundError> warnings_of(const SyntaxNode& root) {
    std::vector<FoundError> out;
    for (const auto& w : morla_syntax::node::node_errors(root).warnings) {
        FoundError f{0, 0, std::string(w.message.view()), {}};
        for (const auto& h : w.hints) f.hints.emplace_back(h.text.view());
        out.push_back(std::move(f));
    }
    return out;
}

// The error nodes of a tree with their byte ranges, in document order.
inline std::vector<FoundError> errors_of(const SyntaxNode& root) {
    std::vector<FoundError> out;
    errors_into(root, 0, out);
    return out;
}

struct TreeCase {
    Mode mode;
    std::string text;
    std::string tree;  // dump without spaces
};

struct ErrorCase {
    struct Err {
        std::size_t start;
        std::size_t end;
        std::string message;
        std::vector<std::string> hints;
    };
    Mode mode;
    std::string text;
    std::vector<Err> errors;  // every error of the tree, in order
};

inline void check_tree(const TreeCase& c) {
    const SyntaxNode root = parse_in(c.mode, c.text);
    EXPECT_EQ(dump(root), c.tree) << c.text;
    EXPECT_EQ(leaf_text(root), c.text);
}

inline void check_errors(const ErrorCase& c) {
    const SyntaxNode root = parse_in(c.mode, c.text);
    EXPECT_EQ(leaf_text(root), c.text);
    const auto found = errors_of(root);
    ASSERT_EQ(found.size(), c.errors.size()) << c.text << "\n" << dump(root);
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].message, c.errors[i].message) << c.text;
        EXPECT_EQ(found[i].start, c.errors[i].start) << c.text;
        EXPECT_EQ(found[i].end, c.errors[i].end) << c.text;
        EXPECT_EQ(found[i].hints, c.errors[i].hints) << c.text;
    }
}

}  // namespace parser_testing
