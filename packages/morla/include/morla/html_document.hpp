#pragma once
// A document realised for the HTML target: a tree of HTML elements whose
// bodies are realised in turn, settled over passes as the paged compile
// settles its layout.
#include <memory>
#include <string>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_syntax/source.hpp"

namespace morla_library::world {
class World;
}

namespace morla_html {
class HtmlIntrospector;
}

namespace morla {

struct HtmlDocument {
    // The top-level nodes, in order.
    morla_library::foundations::content::Content tree;
    // Of the last pass: the located elements and their anchors.
    std::shared_ptr<const morla_html::HtmlIntrospector> introspector;
};

// The target set to HTML at the root and the endnotes container appended;
// every HTML element's body is realised under the element's styles, blocks
// give their bodies' pieces, and the passes (at most five) run against an
// introspector of the last tree until its reads settle. The result is the
// sequence of the top-level nodes; delayed errors and warnings go into the
// sink.
morla_library::diag::SourceResult<HtmlDocument> realize_html_document(
    const morla_library::world::World& world, const morla_library::foundations::content::Content& content,
    morla_library::diag::Sink& sink);

// The tree one node a line, two spaces a level: `<tag k="v">` with its
// attributes and a `style` of its declarations (`/>` for an element without
// a body), a run of text and spaces as one string literal, anything else by
// its element's name; " #a" after a node that a link points at. Past 100
// levels the indentation stays and "[depth] " comes in front.
std::string html_tree_dump(const HtmlDocument& document);

// For tools and tests: evaluates the source with the `html` module in its
// library, realises it for HTML and dumps the tree.
morla_library::diag::SourceResult<std::string> html_document_debug(const morla_library::world::World& world,
                                                                   const morla_syntax::Source& source,
                                                                   morla_library::diag::Sink& sink);

}  // namespace morla
