// Outlines as a navigation element of nested, unmarked numbered lists.
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/model/outline.hpp"

#include <algorithm>

#include "common.hpp"
#include "morla_html/outline_tree.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/text/space.hpp"

namespace morla_html {

namespace lib = morla_library;
using lib::foundations::content::Content;

// The three lists run in parallel: levels and included must hold a value for every entry. For
// levels 1, 2, 2, 1, all included, the first node gets the next two as children and the last joins
// the top list.
OutlineTree outline_nest(std::vector<Content> entries, const std::vector<std::uint64_t>& levels,
                         const std::vector<bool>& included) {
    OutlineTree tree;
    tree.nodes.reserve(entries.size());
    // The rightmost path: the last node of the top list, its last child, and
    // so on. Levels rise strictly along it, so the descent stops at the
    // first node of it whose level is not below the bound.
    std::vector<std::size_t> path;
    // Holds the lowest level among the entries left out since the last included one, or nothing if
    // none were.
    std::optional<std::uint64_t> closed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint64_t level = levels[i];
        if (!included[i]) {
            if (!closed || level < *closed) closed = level;
            continue;
        }
        // A left-out entry still ends the sections at or below its level. Take 1, 2, a left-out 2,
        // then 3: the bound is min(3, 2) = 2, so the first 2 is popped and the 3 goes under the 1.
        // Without this it would appear under a section it does not belong to.
        const std::uint64_t bound = closed ? std::min(level, *closed) : level;
        while (!path.empty() && tree.nodes[path.back()].level >= bound) path.pop_back();
        // Nodes are appended in document order, so a child's index is larger than its parent's.
        // outline_lists depends on this when it walks the nodes backwards.
        const std::size_t index = tree.nodes.size();
        tree.nodes.push_back(OutlineNode{std::move(entries[i]), level, {}});
        (path.empty() ? tree.top : tree.nodes[path.back()].children).push_back(index);
        path.push_back(index);
        // The bound has done its work once the path has been cut back to it; keeping it would
        // wrongly flatten later entries.
        closed.reset();
    }
    return tree;
}

lib::diag::SourceResult<OutlineTree> outline_build_tree(const Content& outline, lib::engine::Engine& engine,
                                                        const lib::foundations::styles::StyleChain& styles) {
    using lib::model::outline::OutlineElem;
    const auto& o = outline.as<OutlineElem>();
    const auto target = lib::foundations::element::get_resolved<&OutlineElem::target>(o, styles);
    const lib::introspection::introspector::ContentList found = morla_library::introspection::ask(engine.introspector).query(target);
    // The query is also recorded in the engine's sink, with the outline's span as its origin.
    lib::engine::sink_push_introspection(
        engine.sink,
        morla_utils::make_arc<lib::introspection::query::QueryIntrospection>(target, outline.span()));
    // An unset depth becomes the largest value, so the comparison below then lets every level
    // through.
    const std::uint64_t limit =
        lib::foundations::element::get_resolved<&OutlineElem::depth>(o, styles).value_or(UINT64_MAX);
    std::vector<Content> entries;
    std::vector<std::uint64_t> levels;
    std::vector<bool> included;
    entries.reserve(found.size());
    levels.reserve(found.size());
    included.reserve(found.size());
    for (const Content& elem : found) {
        // The target may match elements that cannot be outlined. One such element fails the whole
        // outline, and the error points at the outline and names the element.
        const auto* cap = elem.elem().capability_of<lib::model::outline::Outlinable>();
        if (!cap) {
            return morla_utils::err(lib::diag::error_at_span_list(
                outline.span(), lib::diag::concat({"cannot outline ", elem.elem().name})));
        }
        // Level 0 is raised to 1, so 1 is the topmost level in the tree.
        const std::uint64_t level = std::max<std::uint64_t>(cap->level(elem), 1);
        lib::model::outline::OutlineEntry entry;
        // The entry stores a signed level, so the value is capped before the cast. The nesting
        // uses the uncapped one.
        entry.level = static_cast<std::int64_t>(std::min<std::uint64_t>(level, INT64_MAX));
        entry.element = elem;
        entries.push_back(lib::foundations::content::content_new(std::move(entry)).spanned(outline.span()));
        levels.push_back(level);
        // Entries that are hidden or too deep are flagged instead of dropped. This keeps the three
        // lists the same length and lets outline_nest see the levels that were left out.
        included.push_back(cap->outlined(elem) && level <= limit);
    }
    return outline_nest(std::move(entries), levels, included);
}

}  // namespace morla_html

namespace morla_html::rules {

namespace {

// An entry brings its own number as a prefix, so the browser's list markers are switched off to
// avoid a second numbering.
HtmlElem unmarked_list(Content items) {
    HtmlElem list = elem_of(tag::ol, std::move(items));
    list.css.push_str("list-style-type", "none");
    return list;
}

// The tree as nested lists, children before parents (they come later in
// the node list), so no recursion follows the nesting.
Content outline_lists(OutlineTree tree) {
    // One slot per node holds its finished li until the list above it takes it.
    std::vector<Content> items(tree.nodes.size(), Content::empty());
    // Moving out of the slots is sound because outline_nest puts each index in exactly one list,
    // either the top list or one parent's children.
    const auto joined = [&](const std::vector<std::size_t>& indices) {
        morla_utils::CowVec<Content> out;
        out.reserve(indices.size());
        for (std::size_t k : indices) out.push_back(std::move(items[k]));
        return fnd::content::content_sequence(std::move(out));
    };
    // The test comes before the decrement, so the index runs from the last node down to 0 and an
    // empty tree skips the loop.
    for (std::size_t i = tree.nodes.size(); i-- > 0;) {
        OutlineNode& node = tree.nodes[i];
        Content body = std::move(node.entry);
        // An entry with children is wrapped in a div to stand apart from the nested list after it.
        // A leaf's entry goes straight into its li.
        if (!node.children.empty()) {
            body = fnd::content::content_concat(finish_element(elem_of(tag::div, std::move(body))),
                                                finish_element(unmarked_list(joined(node.children))));
        }
        items[i] = finish_element(elem_of(tag::li, std::move(body)));
        // Swapping with an empty vector releases the index list at once, whereas clear would keep
        // its capacity.
        std::vector<std::size_t>().swap(node.children);
    }
    // An outline with no entries still yields a list element, just an empty one.
    return finish_element(unmarked_list(joined(tree.top)));
}

}  // namespace

SourceResult<Content> outline_rule(const Content& elem, engine::Engine& engine, const StyleChain& styles) {
    const std::optional<Content> title = lib::model::outline::outline_title_heading(elem, styles);
    // The tree holds outline entries that are still elements; outline_entry_rule turns each into a
    // link later.
    MORLA_TRY_ASSIGN(OutlineTree tree, outline_build_tree(elem, engine, styles));
    Content body =
        fnd::content::content_concat(title ? *title : Content::empty(), outline_lists(std::move(tree)));
    HtmlElem nav = elem_of(tag::nav, std::move(body));
    // This is the ARIA role for a table of contents, which tells assistive technology what the nav
    // is for.
    with_attr(nav, attr::role, CompactStr("doc-toc"));
    return in_block(finish_element(std::move(nav), elem.span()));
}

SourceResult<Content> outline_entry_rule(const Content& elem, engine::Engine& engine,
                                         const StyleChain& styles) {
    using lib::model::outline::OutlineEntry;
    const auto& entry = elem.as<OutlineEntry>();
    auto body_result = lib::model::outline::outline_entry_body(entry);
    // The library's message has no source position, so the span of the entry is attached here.
    if (body_result.is_err())
        return morla_utils::err(diag::error_at_span_list(elem.span(), std::move(body_result).error()));
    Content body = std::move(body_result).value();
    const fnd::context::Context context(std::nullopt, &styles);
    MORLA_TRY_ASSIGN(std::optional<Content> prefix,
                     lib::model::outline::outline_entry_prefix(entry, engine, context, elem.span()));
    // The wrapper's class lets a stylesheet address the number apart from the text. An entry
    // without a prefix is left as its plain body.
    if (prefix) {
        HtmlElem wrapper = elem_of(tag::span, std::move(*prefix));
        with_attr(wrapper, attr::class_, CompactStr("prefix"));
        Content separator = lib::text::space_content();
        // Entries for figures use the separator of the figure's caption, so both read alike. Other
        // entries get a space.
        if (const auto* figure = entry.element.to_packed<lib::model::figure::FigureElem>()) {
            separator = lib::model::figure::figure_caption_separator(figure->caption, styles);
        }
        body = fnd::content::content_sequence_of_three(finish_element(std::move(wrapper), elem.span()),
                                                       std::move(separator), std::move(body));
    }
    auto location = lib::model::outline::outline_entry_location(entry);
    if (location.is_err())
        return morla_utils::err(diag::error_at_span_list_lib(elem.span(), std::move(location).error()));
    // Prefix and text are both inside the link, so the whole entry can be clicked. The result is a
    // link element, and link_rule turns its location into an href.
    lib::model::link::LinkElem link;
    link.dest = lib::model::link::LinkTarget(lib::model::link::LinkDest(location.value()));
    link.body = std::move(body);
    return fnd::content::content_new(std::move(link));
}

}  // namespace morla_html::rules
