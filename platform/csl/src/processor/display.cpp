/*
 * Walks a display tree depth first, either joining its text in document order or asking whether a
 * citation number is marked anywhere in it.
 */
#include "platform_csl/display.hpp"

namespace platform_csl {

namespace {

void append_plain(const DisplayTree& nodes, std::string& out) {
    for (const DisplayNode& n : nodes) {
        if (n.kind == DisplayNode::Kind::element) {
            append_plain(n.children, out);
        } else {
            out += n.text;
        }
    }
}

}  // namespace

std::string display_plain_text(const DisplayTree& tree) {
    std::string out;
    append_plain(tree, out);
    return out;
}

bool display_has_citation_number(const DisplayTree& tree) {
    for (const DisplayNode& n : tree) {
        if (n.kind != DisplayNode::Kind::element) continue;
        // Testing the mark before descending lets the search stop at the outermost hit.
        if (n.mark && n.mark->kind == Mark::Kind::citation_number) return true;
        if (display_has_citation_number(n.children)) return true;
    }
    return false;
}

}  // namespace platform_csl
