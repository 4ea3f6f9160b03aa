/*
 * Starts the groups with a root that has the document's locale and no parent, and at the end moves
 * sequence, marks and groups into a Tags with one stack entry.
 */
#include "tags/tags.hpp"

namespace morla_pdf::tags {

TreeBuilder::TreeBuilder(const morla_library::model::DocumentInfo& info, const PdfOptions&) : sequence_{0} {
    Group root;
    root.kind.kind = 0;
    root.kind.lang = info.locale;
    root.parent = kNoParent;
    groups_.groups.push(std::move(root));
}

Tags TreeBuilder::into_tags() && {
    Tags t;
    t.sequence = std::move(sequence_);
    t.start_marks = std::move(start_marks_);
    t.end_marks = std::move(end_marks_);
    t.groups = std::move(groups_);
    t.stack.push_back(TagStackEntry{});
    return t;
}

}  // namespace morla_pdf::tags
