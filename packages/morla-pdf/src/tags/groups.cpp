// The group store: adding groups, children and content, duplicating a
// group that has to split, and the list and outline nesting.
#include <algorithm>

#include "tags/tags.hpp"

namespace morla_pdf::tags {

using platform_pdf::TagKind;

// Keeps the groups of the tag tree as entries addressed by identifier, joined by two links that
// are set apart: a group's `parent` and its place in a parent's `children`. Creating a raw group
// sets the first and `push_child` the second, so code that adds or moves a group has to see to
// both. `push_tagged_group` does so in one call, and the list and outline functions build their
// LI, LBody and TOC levels on it. Splitting rests on `split_class` and `duplicate_group`, which
// have to agree on the kinds they accept.
TagTree::TagTree(const morla_library::model::DocumentInfo& info, const PdfOptions& options)
    : standards(options.standards), tagged(options.tagged) {
    Group root;
    root.kind.kind = Kind::Root;
    if (info.locale) root.kind.lang = intern_locale(*info.locale);
    // The first push answers 0, the identifier that `sequence`, `current` and resolution use for
    // the root, so no group may be pushed before it.
    groups.push(std::move(root));
}

// Identifiers are dead afterwards: with `groups` empty, even looking up the root panics. Locales
// and diagnostics stay in place.
void release_tree(TagTree& tree) {
    give_back(tree.sequence);
    give_back(tree.splits);
    give_back(tree.parks);
    give_back(tree.groups);
    give_back(tree.tags);
    give_back(tree.tables);
    give_back(tree.grids);
    give_back(tree.figures);
    give_back(tree.lists);
    give_back(tree.outlines);
    give_back(tree.bboxes);
    give_back(tree.stack);
    give_back(tree.logical_children);
    give_back(tree.located);
    give_back(tree.by_location);
    give_back(tree.parked);
    give_back(tree.annotations);
}

GroupId push_group_raw(TagTree& tree, GroupKind kind, morla_syntax::Span span, GroupId parent, bool weak) {
    if (parent != kNone && parent >= tree.groups.size()) morla_utils::panic("parent group out of range");
    Group g;
    g.kind = std::move(kind);
    g.span = span;
    g.parent = parent;
    g.weak = weak;
    return tree.groups.push(std::move(g));
}

GroupId push_tagged_group(TagTree& tree, GroupId parent, TagKind kind) {
    platform_pdf::Tag tag;
    tag.kind = kind;
    GroupKind k;
    k.kind = Kind::Standard;
    k.index = tree.push_tag(std::move(tag));
    const GroupId id = push_group_raw(tree, std::move(k), morla_syntax::Span(), parent, false);
    push_child(tree, parent, id);
    return id;
}

void push_child(TagTree& tree, GroupId parent, GroupId child) {
    // This lookup serves as a range check: a bad identifier panics before it gets into the list.
    tree.group(child);
    tree.group(parent).children.push_back(ChildGroup{child});
}

void prepend_children(TagTree& tree, GroupId parent, const std::vector<GroupId>& children) {
    if (children.empty()) return;
    auto& list = tree.group(parent).children;
    std::vector<GroupChild> front;
    front.reserve(children.size() + list.size());
    for (GroupId c : children) front.push_back(ChildGroup{c});
    // Moved, because text runs are held by unique_ptr and cannot be copied.
    std::move(list.begin(), list.end(), std::back_inserter(front));
    list = std::move(front);
}

void push_content(std::vector<GroupChild>& children, const TextAttrs& attrs, platform_pdf::ContentId id) {
    if (!attrs.any()) {
        children.emplace_back(id);
        return;
    }
    if (!children.empty()) {
        // Only the last child can take the piece, so reading order holds: strong, plain, strong
        // gives two runs around a plain child, while strong, strong gives one run of two items.
        if (auto* run = std::get_if<std::unique_ptr<TextRun>>(&children.back());
            run && (*run)->attrs == attrs) {
            (*run)->items.push_back(id);
            return;
        }
    }
    children.emplace_back(std::make_unique<TextRun>(TextRun{{id}, attrs}));
}

bool is_ancestor(const TagTree& tree, GroupId ancestor, GroupId g) {
    for (GroupId p = tree.group(g).parent; p != kNone; p = tree.group(p).parent)
        if (p == ancestor) return true;
    return false;
}

// The copy gets its parent link but is not put in that parent's child list; the caller has to
// attach it.
GroupId duplicate_group(TagTree& tree, GroupId group, GroupId parent) {
    const Group& g = tree.group(group);
    switch (g.kind.kind) {
        case Kind::Artifact:
        case Kind::Link:
        case Kind::Par:
        case Kind::TextAttr:
        case Kind::Standard:
            break;
        default:
            morla_utils::panic("a group of this kind cannot be split");
    }
    GroupKind k = g.kind;
    // The copy starts without a language, so that it can take one from its own content.
    k.lang = kNone;
    // Resolution moves a tag out of its slot and panics on an empty one, so two groups must not
    // share a slot.
    if (k.kind == Kind::Standard) k.index = tree.push_tag(tree.peek_tag(k.index));
    // Copied out before the push, which may move the group storage and leave `g` dangling.
    const morla_syntax::Span span = g.span;
    return push_group_raw(tree, std::move(k), span, parent, true);
}

// A kind given a class here must also pass the switch in `duplicate_group` if it is to be split.
// Standard groups are judged by their tag, which must still be in its slot.
std::optional<SplitClass> split_class(const TagTree& tree, const Group& group) {
    switch (group.kind.kind) {
        case Kind::Artifact:
            return SplitClass{2, 1};
        case Kind::TextAttr:
            return SplitClass{2, 2};
        case Kind::Par:
            return SplitClass{1, 0};
        case Kind::Link:
            return SplitClass{1, 1};
        case Kind::Standard:
            switch (tree.peek_tag(group.kind.index).kind) {
                case TagKind::Span:
                case TagKind::Strong:
                case TagKind::Em:
                    return SplitClass{2, 1};
                case TagKind::P:
                    return SplitClass{1, 0};
                case TagKind::Reference:
                case TagKind::Code:
                case TagKind::Link:
                    return SplitClass{1, 1};
                default:
                    return std::nullopt;
            }
        default:
            return std::nullopt;
    }
}

GroupId list_push_label(TagTree& tree, ListState& state, GroupId list, GroupId label) {
    // An item still open here got a label but no body, so it is closed with an empty LBody. Labels
    // A, B and then a body give LI(A, empty LBody) and LI(B, body).
    if (state.item_open) push_tagged_group(tree, state.item, TagKind::LBody);
    const GroupId item = push_tagged_group(tree, list, TagKind::LI);
    push_child(tree, item, label);
    state.item_open = 1;
    state.item = item;
    return item;
}

GroupId list_take_item(TagTree& tree, ListState& state, GroupId list) {
    if (state.item_open) {
        state.item_open = 0;
        return state.item;
    }
    const GroupId item = push_tagged_group(tree, list, TagKind::LI);
    // A body without a label of its own still gets an Lbl, left empty; the group is not weak, so
    // it stays in the output.
    push_tagged_group(tree, item, TagKind::Lbl);
    return item;
}

void list_push_body(TagTree& tree, ListState& state, GroupId list, GroupId body) {
    const GroupId item = list_take_item(tree, state, list);
    const GroupId lbody = push_tagged_group(tree, item, TagKind::LBody);
    tree.group(body).parent = lbody;
    push_child(tree, lbody, body);
}

void list_push_body_direct(TagTree& tree, ListState& state, GroupId list, GroupId body) {
    const GroupId item = list_take_item(tree, state, list);
    tree.group(body).parent = item;
    push_child(tree, item, body);
    // A nested list that ends the body becomes a sibling of the items.
    auto& children = tree.group(body).children;
    if (children.empty()) return;
    const auto* last = std::get_if<ChildGroup>(&children.back());
    if (!last || tree.group(last->id).kind.kind != Kind::List) return;
    // The identifier is copied first, since `last` points into the element that `pop_back`
    // destroys.
    const GroupId nested = last->id;
    children.pop_back();
    tree.group(nested).parent = list;
    // The item is already in the list, so the nested list lands right after it.
    push_child(tree, list, nested);
}

void outline_push_entry(TagTree& tree, OutlineRecord& record, GroupId outline, std::int64_t level,
                        GroupId entry) {
    // Levels are positive; far deeper levels than any outline shows nest no
    // more than the cap, so a huge level cannot allocate without bound.
    std::int64_t d = std::max<std::int64_t>(level, 1) - 1;
    const auto have = static_cast<std::int64_t>(record.stack.size());
    // With an empty stack, level 1000 gives d = 999, which is cut to 64.
    if (d > have + kMaxOutlineGap) d = have + kMaxOutlineGap;
    while (static_cast<std::int64_t>(record.stack.size()) < d) {
        const GroupId inner = record.stack.empty() ? outline : record.stack.back();
        record.stack.push_back(push_tagged_group(tree, inner, TagKind::TOC));
    }
    // The stack now has at least d entries, so this only closes deeper levels. Levels 1, 3, 2 put
    // the entries in the outline itself, in a second nested TOC, and back in the first one.
    record.stack.resize(static_cast<std::size_t>(d));
    const GroupId into = record.stack.empty() ? outline : record.stack.back();
    tree.group(entry).parent = into;
    push_child(tree, into, entry);
}

}  // namespace morla_pdf::tags
