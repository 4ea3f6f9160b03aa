// Markdown lists and task lists: one `list` or `enum` call whose items are
// content arguments; task items are `dvx-task` calls.
#include <string>

#include "dorvex_emit/mrl/write.hpp"
#include "markdown/state.hpp"

namespace dorvex_emit::markdown {

void md_list(MarkdownState& state, std::uint32_t list, mrl::Fragment& out) {
    const MdNode& n = state.node(list);
    const bool tight = n.flag;
    // One ordinary item makes this false, so a mixed list keeps its markers. A list without
    // children leaves it true.
    bool all_tasks = true;
    for (std::uint32_t c = n.first_child; c != kNoNode; c = state.node(c).next)
        all_tasks = all_tasks && state.node(c).kind == MdKind::TaskItem;
    out.text += n.ordered ? "#enum(tight: " : "#list(tight: ";
    out.text += tight ? "true" : "false";
    if (n.ordered) {
        out.text += ", start: ";
        out.text += std::to_string(n.number);
    } else if (all_tasks) {
        // Hides the bullet, as the task items bring their own dvx-task call. Ordered lists never
        // get here and keep their numbers even when all items are tasks.
        out.text += ", marker: []";
    }
    for (std::uint32_t c = n.first_child; c != kNoNode; c = state.node(c).next) {
        out.text += ", ";
        mrl::Fragment item;
        if (state.node(c).kind == MdKind::TaskItem) {
            item.text += state.node(c).flag ? "#dvx-task(true)" : "#dvx-task(false)";
            mrl::Fragment body;
            // Task content sits one call deeper than a plain item's, inside dvx-task, and passes
            // kTaskNesting for it.
            write_nested_blocks(state, c, body, tight, kTaskNesting);
            mrl::append_bracketed(item, std::move(body));
        } else {
            write_nested_blocks(state, c, item, tight);
        }
        // Ends the item's line in the mirror before the next item adds its text, so that two items
        // do not run together.
        mrl::end_plain_line(state.plain, state.pending);
        mrl::append_bracketed(out, std::move(item));
    }
    out.text += ')';
}

}  // namespace dorvex_emit::markdown
