// Stored trees: one record per node, in post-order. A record is a varint
// of the node's kind times two, plus one for an inner node; then the
// leaf's text length or the inner node's child count, as a varint.
#include "morla_syntax/stored_tree.hpp"

#include <cstdint>
#include <vector>

#include "node_access.hpp"

namespace morla_syntax::stored_tree {

namespace {

using detail::NodeAccess;

void put_varint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// False past the end or on a varint longer than 64 bits.
bool get_varint(std::string_view bytes, std::size_t& at, std::uint64_t& v) {
    if (at < bytes.size() && !(static_cast<unsigned char>(bytes[at]) & 0x80)) {
        v = static_cast<unsigned char>(bytes[at++]);
        return true;
    }
    v = 0;
    for (unsigned shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto b = static_cast<unsigned char>(bytes[at++]);
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> encode(const SyntaxNode& root) {
    std::string out;
    // Post-order without recursion: a node is written once its children are.
    struct Frame {
        const SyntaxNode* node;
        std::size_t next;
    };
    std::vector<Frame> stack{{&root, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const SyntaxNode& n = *top.node;
        switch (NodeAccess::tag(n)) {
            case NodeRepr::Leaf:
                put_varint(out, std::uint64_t(NodeAccess::kind(n)) * 2);
                put_varint(out, NodeAccess::leaf_text(n).size());
                stack.pop_back();
                break;
            case NodeRepr::Inner: {
                const std::span<const SyntaxNode> children = NodeAccess::inner(n).children();
                if (top.next < children.size()) {
                    const SyntaxNode* child = &children[top.next++];
                    stack.push_back({child, 0});
                    break;
                }
                put_varint(out, std::uint64_t(NodeAccess::kind(n)) * 2 + 1);
                put_varint(out, children.size());
                stack.pop_back();
                break;
            }
            case NodeRepr::Error:
            case NodeRepr::Warning:
                return std::nullopt;
        }
    }
    return out;
}

std::optional<SyntaxNode> decode(std::string_view bytes, std::string_view text) {
    std::vector<SyntaxNode> stack;
    std::size_t at = 0;
    std::size_t used = 0;  // bytes of `text` the leaves so far spell
    while (at < bytes.size()) {
        std::uint64_t head = 0;
        std::uint64_t value = 0;
        if (!get_varint(bytes, at, head) || !get_varint(bytes, at, value)) return std::nullopt;
        if (head / 2 >= kSyntaxKindCount) return std::nullopt;
        const auto kind = static_cast<SyntaxKind>(head / 2);
        if (head % 2 == 0) {
            if (value > text.size() - used) return std::nullopt;
            NodeAccess::assign_leaf(stack.emplace_back(), kind, text.substr(used, value));
            used += value;
        } else {
            if (value > stack.size()) return std::nullopt;
            const std::size_t first = stack.size() - value;
            SyntaxNode inner = NodeAccess::make_inner(kind, stack.data() + first, value);
            stack.resize(first);
            stack.push_back(std::move(inner));
        }
    }
    if (stack.size() != 1 || used != text.size()) return std::nullopt;
    return std::move(stack.back());
}

}  // namespace morla_syntax::stored_tree
