#pragma once
// The structure tree as the file holds it: one object per element, the
// parent tree from the pages' marked content and the annotations back to
// their elements, the role map and the identifier tree.
#include <unordered_map>

#include "doc_impl.hpp"

namespace platform_pdf::detail {

// Whether most structure elements are written by a shortcut of their own
// rather than the dictionary writers; tests compare the two.
inline bool struct_shortcuts = true;

struct StructPlan {
    // Per page: the struct-parents key, or -1 without marked content.
    std::vector<int64_t> page_key;
    // Per page and link index: the annotation's struct-parent key, or -1.
    std::vector<std::vector<int64_t>> annot_key;
    int64_t next_key = 0;
    struct Element {
        // Its children are given back once its subtree is written.
        TagElement* e;
        Ref ref;
        Ref parent;
        int64_t page = -1;    // the page of its first marked content
        std::size_t end = 0;  // the index after its subtree
    };
    std::vector<Element> elements;  // in tree order
    Ref root, document;
    std::vector<std::vector<Ref>> mcid_parent;  // per page, per mcid
    std::vector<std::vector<Ref>> annot_parent;
};

// Numbers the elements and checks the tree against the pages; problems
// become the document's errors.
StructPlan plan_struct_tree(DocumentImpl& d);
// Writes the elements (once the annotations have their objects) and the
// trees; gives the StructTreeRoot.
Ref write_struct_tree(DocumentImpl& d, const StructPlan& plan, const std::vector<std::vector<Ref>>& annots);

// The name of a kind in the file, and whether the role map names it.
std::string struct_type_name(const Tag& tag);

}  // namespace platform_pdf::detail
