// The accessibility rules on the shape of a structure tree.
#include <algorithm>
#include <initializer_list>

#include "platform_pdf/tags.hpp"

namespace platform_pdf {

namespace {

// One row of the nesting table: which element kinds may stand directly under a parent kind. Deeper
// descendants are judged by their own parent's row.
struct ChildRule {
    TagKind parent;
    // A view of a list that is not copied; it lives as long as the table because the rows are
    // brace-initialised at namespace scope.
    std::initializer_list<TagKind> allowed;
    // A caption may stand first in lists and tables, once.
    bool captions;
};

// Each parent kind has one row. A kind without a row accepts any children, marked content
// included.
const ChildRule kRules[] = {
    {TagKind::TOC, {TagKind::TOC, TagKind::TOCI}, false},
    {TagKind::TOCI, {TagKind::TOC, TagKind::P, TagKind::Lbl, TagKind::Reference, TagKind::NonStruct}, false},
    {TagKind::L, {TagKind::L, TagKind::LI}, true},
    {TagKind::LI, {TagKind::Lbl, TagKind::LBody}, false},
    {TagKind::Table, {TagKind::TR, TagKind::THead, TagKind::TBody, TagKind::TFoot}, true},
    {TagKind::TR, {TagKind::TH, TagKind::TD}, false},
    {TagKind::THead, {TagKind::TR}, false},
    {TagKind::TBody, {TagKind::TR}, false},
    {TagKind::TFoot, {TagKind::TR}, false},
};

// Walks the tree once in document order and gathers problems in `out`. Headings are checked on the
// way down and child rules on the way up, so a parent's child problems follow those found inside
// it.
struct Checker {
    std::string_view standards;
    std::vector<StructureProblem> out;
    // 0 until the first heading; shared by the whole walk, so nesting does not restart the levels.
    uint16_t last_level = 0;

    std::string invalid(TagKind parent) const {
        std::string m(standards);
        m += " error: invalid ";
        m += tag_kind_name(parent);
        m += " structure";
        return m;
    }

    void heading(const Tag& t) {
        // Level 0 counts as 1, which keeps 0 free to mean that no heading came before.
        uint16_t f = std::max<uint16_t>(t.level, 1);
        // Only steps deeper are limited: 1 then 3 is reported, 3 then 1 is not.
        if (f > last_level && f - last_level > 1) {
            if (last_level != 0)
                out.push_back({"PDF/UA-1 error: skipped from heading level " + std::to_string(last_level) +
                                   " to " + std::to_string(f),
                               {"heading levels must be consecutive"},
                               t.location});
            else
                out.push_back({"PDF/UA-1 error: the first heading must be of level 1", {}, t.location});
        }
        // Set after a skip too, so 1, 3, 4 gives one problem, not two.
        last_level = f;
    }

    void children(const TagElement& e) {
        const ChildRule* rule = nullptr;
        for (const auto& r : kRules)
            if (r.parent == e.tag.kind) rule = &r;
        if (!rule) return;
        std::string parent_name(tag_kind_name(e.tag.kind));
        bool marked = false;
        std::vector<const Tag*> captions;
        for (const auto& n : e.children) {
            const auto* c = n.element();
            if (!c) {
                marked = true;
                continue;
            }
            TagKind k = c->tag.kind;
            if (rule->captions && k == TagKind::Caption) {
                captions.push_back(&c->tag);
                continue;
            }
            // A caption under a parent whose row takes none, such as TR, gets here and is reported
            // like any other kind.
            if (std::find(rule->allowed.begin(), rule->allowed.end(), k) != rule->allowed.end()) continue;
            out.push_back({invalid(e.tag.kind),
                           {parent_name + " may not contain " + std::string(tag_kind_name(k)),
                            "this is probably caused by a show rule"},
                           c->tag.location ? c->tag.location : e.tag.location});
        }
        if (captions.size() >= 2) {
            std::vector<std::string> hints{parent_name + " may not contain multiple caption (Caption) tags",
                                           "avoid manually calling `figure.caption`"};
            bool all_located = std::all_of(captions.begin(), captions.end(),
                                           [](const Tag* t) { return t->location.has_value(); });
            // With three captions, all located, three problems come out; if one lacks a location,
            // a single problem at the parent stands for them all.
            if (all_located)
                for (const Tag* t : captions) out.push_back({invalid(e.tag.kind), hints, t->location});
            else
                out.push_back({invalid(e.tag.kind), hints, e.tag.location});
        }
        // Reported once per element, however many pieces of content it holds.
        if (marked)
            out.push_back({invalid(e.tag.kind),
                           {parent_name + " may not contain marked content directly",
                            "this is probably caused by a show rule"},
                           e.tag.location});
    }

    void walk(const std::vector<TagNode>& nodes) {
        for (const auto& n : nodes) {
            const auto* e = n.element();
            if (!e) continue;
            if (e->tag.kind == TagKind::Hn) heading(e->tag);
            walk(e->children);
            children(*e);
        }
    }
};

}  // namespace

std::vector<StructureProblem> check_structure(const TagTree& tree, std::string_view standards) {
    Checker c{standards, {}, 0};
    c.walk(tree.children);
    // A member is not moved implicitly on return; without the move the vector would be copied.
    return std::move(c.out);
}

}  // namespace platform_pdf
