// The records the endnotes container leaves for the convergence check, and
// the nesting of outline entries.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_html/footnotes.hpp"
#include "morla_html/outline_tree.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/introspection/paged_introspector.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/model/footnote.hpp"

namespace {

namespace lib = morla_library;
using lib::introspection::location::Location;

Location loc(std::uint64_t n) { return Location(morla_utils::Hash128{n, 7}); }

TEST(HtmlIntrospection, DocumentRecordsCompareByLocationAndSpan) {
    const morla_html::DocumentIntrospection a(loc(1), morla_syntax::Span());
    const morla_html::DocumentIntrospection b(loc(1), morla_syntax::Span());
    const morla_html::DocumentIntrospection c(loc(2), morla_syntax::Span());
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.equals(c));
    EXPECT_NE(a.hash(), c.hash());
    // A record of another type must be unequal from either side, so equals is asked in both
    // directions.
    const lib::introspection::query::QueryIntrospection q(
        lib::foundations::selector::Selector::elem(
            lib::foundations::content::element_of<lib::model::footnote::FootnoteElem>()),
        morla_syntax::Span());
    EXPECT_FALSE(a.equals(q));
    EXPECT_FALSE(q.equals(a));
    EXPECT_NE(a.type_id(), q.type_id());
}

// An empty document whose document lookup answers a fixed location, or
// none.
class Lookup final : public lib::introspection::introspector::PagedIntrospector {
public:
    explicit Lookup(std::optional<Location> answer)
        : PagedIntrospector(lib::introspection::introspector::PagedIntrospectorInput{}), answer_(answer) {}
    // The location asked for is ignored, so the loc(9) that check_over passes has no effect on the
    // answer.
    std::optional<Location> document(Location) const override { return answer_; }

private:
    std::optional<Location> answer_;
};

// Runs the check over one introspector per answer, oldest first. The history only borrows its
// pointers; runs owns the objects and must live until check returns. Growing runs moves the
// unique_ptrs but not the objects, so earlier addresses stay valid.
std::optional<lib::diag::Diagnostic> check_over(const std::vector<std::optional<Location>>& answers) {
    std::vector<std::unique_ptr<Lookup>> runs;
    std::vector<const lib::introspection::introspector::Introspector*> history;
    for (const auto& a : answers) {
        runs.push_back(std::make_unique<Lookup>(a));
        history.push_back(runs.back().get());
    }
    lib::engine::Engine engine;
    return morla_html::DocumentIntrospection(loc(9), morla_syntax::Span()).check(engine, history);
}

TEST(HtmlIntrospection, DocumentLookupComparesTheLastTwoAnswers) {
    const std::optional<Location> none;
    EXPECT_FALSE(check_over({none, none, none, none, none, none}).has_value());
    EXPECT_FALSE(check_over({loc(1), loc(2), none, loc(3), loc(4), loc(4)}).has_value())
        << "earlier answers differ, the last two agree";
    // Going from no answer to loc(4) in the last step counts as a change, just as two different
    // locations would.
    const auto w = check_over({none, none, none, none, none, loc(4)});
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->message.view(), "containing document did not stabilize");
}

// The nesting as text: "level(children)".
std::string shape(const morla_html::OutlineTree& tree) {
    std::string out;
    std::vector<std::pair<std::size_t, bool>> stack;
    // A lambda can't name itself, so it gets itself as the argument self to recurse into children.
    const auto list = [&](const std::vector<std::size_t>& items, auto&& self) -> void {
        for (std::size_t i : items) {
            out += std::to_string(tree.nodes[i].level);
            if (!tree.nodes[i].children.empty()) {
                out += '(';
                self(tree.nodes[i].children, self);
                out += ')';
            }
            // The space follows every item, also the last in a list and one with children, hence
            // "1(2 2 ) 1 " with its inner and final spaces.
            out += ' ';
        }
    };
    list(tree.top, list);
    return out;
}

// The entries are all empty content, since only the levels and the flags, one of each per entry,
// shape the tree.
morla_html::OutlineTree nest(std::vector<std::uint64_t> levels, std::vector<bool> included) {
    std::vector<lib::foundations::content::Content> entries(levels.size(),
                                                            lib::foundations::content::Content::empty());
    return morla_html::outline_nest(std::move(entries), levels, included);
}

TEST(HtmlIntrospection, OutlineNesting) {
    EXPECT_EQ(shape(nest({1, 2, 2, 1}, {true, true, true, true})), "1(2 2 ) 1 ");
    EXPECT_EQ(shape(nest({1, 3}, {true, true})), "1(3 ) ");
    EXPECT_EQ(shape(nest({1, 2, 1}, {true, false, true})), "1 1 ");
    // An excluded entry closes the nesting below its level.
    EXPECT_EQ(shape(nest({1, 3, 2, 4}, {true, true, false, true})), "1(3 4 ) ");
    EXPECT_EQ(shape(nest({}, {})), "");
}

// Levels 1 to 50,000: each entry under the one before. Descending from the
// top for every entry would take 1.25e9 steps; along the rightmost path it
// is one step each.
TEST(HtmlIntrospection, DeepOutlineNestsAlongTheRightmostPath) {
    const std::size_t n = 50000;
    std::vector<std::uint64_t> levels(n);
    for (std::size_t i = 0; i < n; ++i) levels[i] = i + 1;
    const auto tree = nest(levels, std::vector<bool>(n, true));
    ASSERT_EQ(tree.top.size(), 1u);
    std::size_t depth = 1;
    // Follows the first child in a loop, as shape would recurse 50,000 calls deep here. The count
    // starts at 1 for the top entry.
    for (std::size_t i = tree.top[0]; !tree.nodes[i].children.empty(); i = tree.nodes[i].children[0]) ++depth;
    EXPECT_EQ(depth, n);
}

}  // namespace
