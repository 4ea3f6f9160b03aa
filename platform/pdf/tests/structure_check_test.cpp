// The accessibility rules on the shape of a structure tree, on trees built
// by hand.
#include <gtest/gtest.h>

#include "platform_pdf/tags.hpp"

namespace {

using namespace platform_pdf;

// Builds an element whose title and level are filled in by default, so that a test spells out just
// what its rule looks at. Without a location the element has no place of its own to report.
TagNode el(TagKind k, std::vector<TagNode> kids = {}, std::optional<uint64_t> location = std::nullopt,
           uint16_t level = 1) {
    Tag t;
    t.kind = k;
    t.level = level;
    t.title = "h";
    t.location = location;
    return tag_node(t, std::move(kids));
}

// Flattens each problem to "message | hint @place", with the last part left out when there is no
// place, so that whole lists compare as strings.
std::vector<std::string> messages(const std::vector<StructureProblem>& ps) {
    std::vector<std::string> out;
    for (const auto& p : ps) {
        std::string s = p.message;
        for (const auto& h : p.hints) s += " | " + h;
        if (p.location) s += " @" + std::to_string(*p.location);
        out.push_back(s);
    }
    return out;
}

TEST(StructureCheck, HeadingLevels) {
    auto h = [](uint16_t level, uint64_t at) { return el(TagKind::Hn, {}, at, level); };
    // Going back from 3 to 2 is fine; the step from 2 to 4 is the one reported, at the heading
    // that skips, 5.
    TagTree tree{{h(1, 1), h(2, 2), h(3, 3), h(2, 4), h(4, 5)}};
    EXPECT_EQ(
        messages(check_structure(tree, "PDF/UA-1")),
        std::vector<std::string>{
            "PDF/UA-1 error: skipped from heading level 2 to 4 | heading levels must be consecutive @5"});
    // The first heading is found inside a Div, so nesting does not hide it. The level 3 after it
    // is not reported, being one step below 2.
    TagTree first{{el(TagKind::Div, {h(2, 7)}), h(3, 8)}};
    EXPECT_EQ(messages(check_structure(first, "PDF/UA-1")),
              std::vector<std::string>{"PDF/UA-1 error: the first heading must be of level 1 @7"});
}

TEST(StructureCheck, ChildrenOfListsTablesAndOutlines) {
    struct Case {
        const char* name;
        TagNode node;
        std::vector<std::string> want;
    };
    // A function and not a value, so that each case gets a fresh row.
    auto tr = [] { return el(TagKind::TR, {el(TagKind::TD)}); };
    std::vector<Case> cases;
    // One caption is a table's own; a second is one too many.
    cases.push_back({"one caption", el(TagKind::Table, {el(TagKind::Caption), tr()}, 1), {}});
    // When both captions have places, each is reported at its own.
    cases.push_back(
        {"two captions",
         el(TagKind::Table, {el(TagKind::Caption, {}, 2), tr(), el(TagKind::Caption, {}, 3)}, 1),
         {"PDF/A-2b, PDF/UA-1 error: invalid table (Table) structure | table (Table) may not contain "
          "multiple caption (Caption) tags | avoid manually calling `figure.caption` @2",
          "PDF/A-2b, PDF/UA-1 error: invalid table (Table) structure | table (Table) may not contain "
          "multiple caption (Caption) tags | avoid manually calling `figure.caption` @3"}});
    // With a place on just one of the captions, a single problem is expected, at the list's place
    // 1 and not at the caption's 2.
    cases.push_back(
        {"captions without place",
         el(TagKind::L, {el(TagKind::Caption, {}, 2), el(TagKind::Caption), el(TagKind::LI)}, 1),
         {"PDF/A-2b, PDF/UA-1 error: invalid list (L) structure | list (L) may not contain multiple "
          "caption (Caption) tags | avoid manually calling `figure.caption` @1"}});
    cases.push_back(
        {"link in outline entry",
         el(TagKind::TOCI, {el(TagKind::Link, {}, 4)}, 1),
         {"PDF/A-2b, PDF/UA-1 error: invalid outline entry (TOCI) structure | outline entry (TOCI) may "
          "not contain link (Link) | this is probably caused by a show rule @4"}});
    cases.push_back(
        {"unplaced child takes the parent's place",
         el(TagKind::LI, {el(TagKind::P)}, 6),
         {"PDF/A-2b, PDF/UA-1 error: invalid list item (LI) structure | list item (LI) may not contain "
          "paragraph (P) | this is probably caused by a show rule @6"}});
    // Two pieces of content sit directly in the row, yet one problem is expected. Content ids
    // carry no place, so the row's 9 is given.
    cases.push_back(
        {"marked content in a row",
         el(TagKind::TR, {tag_node(ContentId{0, 0}), el(TagKind::TH), tag_node(ContentId{0, 1})}, 9),
         {"PDF/A-2b, PDF/UA-1 error: invalid table row (TR) structure | table row (TR) may not contain "
          "marked content directly | this is probably caused by a show rule @9"}});
    // No problems: an outline may hold another outline, and its entries may hold paragraphs.
    cases.push_back(
        {"nested outline", el(TagKind::TOC, {el(TagKind::TOCI, {el(TagKind::P)}), el(TagKind::TOC)}), {}});
    // Not const, as each node is moved into its tree.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TagTree tree{{std::move(c.node)}};
        EXPECT_EQ(messages(check_structure(tree, "PDF/A-2b, PDF/UA-1")), c.want);
    }
}

}  // namespace
