/*
 * Turns small trees of citation display nodes into document content and checks the result: text,
 * formatting, margin material, links, math and supplements. The builders at the top make the input
 * trees, and a Fixture owns the engine and the supplement and link tables, which reach the
 * conversion through ctx(). Requests to evaluate math go to a stub that records the source in
 * g_evaluated, so a test can tell whether evaluation was tried as well as what was shown. That
 * record is global, so a Fixture must be built before the conversion whose evaluations are to be
 * counted.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "model/bibliography/display_content.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/model/bibliography/csl_elems.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/text/smallcaps.hpp"
#include "morla_library/text/text.hpp"

namespace {

namespace lib = morla_library;
namespace csl = platform_csl;
using lib::foundations::content::Content;
using lib::introspection::location::Location;
using lib::model::bibliography::csl_node_children_to_content;
using lib::model::bibliography::csl_node_to_content;
using lib::model::bibliography::CslConvertContext;

// The math snippets the conversion asked to evaluate; "bad" ones fail.
std::vector<std::string> g_evaluated;

// Takes the place of the engine's string evaluator. The source is recorded before the failure is
// decided, so a snippet that fails still counts as evaluated; the "bad (" case below depends on
// that order. Success gives one fixed text, which differs from the source of each case.
lib::diag::SourceResult<lib::foundations::Value> stub_eval(lib::engine::Engine&,
                                                           const lib::foundations::context::Context&,
                                                           std::string_view text, morla_syntax::Span span,
                                                           morla_syntax::lexer::LexMode,
                                                           const lib::foundations::scope::Scope&) {
    g_evaluated.emplace_back(text);
    if (text.find("bad") != std::string_view::npos) {
        return morla_utils::err(lib::diag::error_at_span_list_lib(span, "unexpected token"));
    }
    return lib::foundations::Value::from_str("evaluated");
}

// The engine holds a pointer to `routines`, a member of the same object, so a Fixture has to stay
// in place and alive while its engine is used; the engine of a copy would still point at the first
// one's table.
struct Fixture {
    element_test::TestEngine t;
    lib::engine::Routines routines;
    std::vector<std::optional<Content>> supplements;
    std::vector<std::optional<Location>> links;
    Fixture() {
        routines.eval_string = &stub_eval;
        t.engine.routines = &routines;
        g_evaluated.clear();
    }
    // Built anew on each call, so a test can replace `supplements` or `links` between two
    // conversions and the second one works with the new table.
    CslConvertContext ctx() { return CslConvertContext{t.engine, {}, supplements, links}; }
};

// Leaves `kind` at its default, which the conversion renders as plain text.
csl::DisplayNode text(std::string s, csl::Formatting f = {}) {
    csl::DisplayNode n;
    n.text = std::move(s);
    n.formatting = f;
    return n;
}
// A mark is what makes an element a candidate for a link; without one the display mode alone
// decides how the children are wrapped.
csl::DisplayNode elem(csl::DisplayMode mode, std::vector<csl::DisplayNode> children,
                      std::optional<csl::Mark> mark = std::nullopt) {
    csl::DisplayNode n;
    n.kind = csl::DisplayNode::Kind::element;
    n.display = mode;
    n.children = std::move(children);
    n.mark = mark;
    return n;
}
// For kinds that carry their payload in `text`. A link node also needs its `url` set by the
// caller, because an empty one is an error.
csl::DisplayNode of_kind(csl::DisplayNode::Kind kind, std::string s) {
    csl::DisplayNode n;
    n.kind = kind;
    n.text = std::move(s);
    return n;
}

// Drops all styling, so a test that cares about a wrapper has to check the element type
// separately.
std::string plain(const Content& c) {
    return std::string(lib::foundations::content::content_plain_text(c).view());
}
std::string debug(const Content& c) { return lib::foundations::content::content_debug(c); }
// Empty means a sequence without children. Other elements give false even if they show nothing, so
// a leftover wrapper round nothing is noticed.
bool is_empty(const Content& c) {
    const auto* seq = c.to_packed<lib::foundations::content::SequenceElem>();
    return seq != nullptr && seq->children.empty();
}

TEST(CslContent, LeadingSpaceGoesOnlyAtTheStartOfACitation) {
    Fixture f;
    const std::vector<csl::DisplayNode> nodes{text(" \u00a0(Doe"), text(" 2020)")};
    // The last argument drops leading whitespace, here a space and a no-break space. Only the
    // start of the first node is affected: the space before "2020" opens the second node and
    // stays, giving "(Doe 2020)".
    auto cited = csl_node_children_to_content(f.ctx(), nodes, nullptr, true);
    ASSERT_TRUE(cited.is_ok());
    EXPECT_EQ(plain(cited.value()), "(Doe 2020)");
    auto referenced = csl_node_children_to_content(f.ctx(), nodes, nullptr, false);
    EXPECT_EQ(plain(referenced.value()), " \u00a0(Doe 2020)");
    // An empty list has no first node to trim and must still succeed, with empty text.
    EXPECT_EQ(plain(csl_node_children_to_content(f.ctx(), {}, nullptr, true).value()), "");
}

TEST(CslContent, FormattingWrapsInnermostFirst) {
    using namespace lib;
    csl::Formatting bold;
    bold.font_weight = csl::FontWeight::bold;
    csl::Formatting light;
    light.font_weight = csl::FontWeight::light;
    csl::Formatting italic_caps;
    italic_caps.font_style = csl::FontStyle::italic;
    italic_caps.font_variant = csl::FontVariant::small_caps;
    csl::Formatting super_bold = bold;
    super_bold.vertical_align = csl::VerticalAlign::superscript;

    const Content t = text::text_elem_from_str("x");
    // Nesting is checked by opening the outer element and looking at its body: italic small caps
    // give small caps around emphasis, and a bold superscript gives a superscript around strong.
    // Swapping two wrapping steps would leave the text the same but fail here.
    const Content b = model::bibliography::apply_csl_formatting(t, bold);
    ASSERT_TRUE(b.is<model::strong::StrongElem>());
    EXPECT_TRUE(model::bibliography::apply_csl_formatting(t, light).is<model::bibliography::CslLightElem>());
    const Content ic = model::bibliography::apply_csl_formatting(t, italic_caps);
    ASSERT_TRUE(ic.is<text::SmallcapsElem>());
    EXPECT_TRUE(ic.as<text::SmallcapsElem>().body.is<model::emph::EmphElem>());
    const Content sb = model::bibliography::apply_csl_formatting(t, super_bold);
    ASSERT_TRUE(sb.is<text::SuperElem>());
    EXPECT_TRUE(sb.as<text::SuperElem>().body.is<model::strong::StrongElem>());
    // Default formatting must hand back the very same content, not an equal copy or an extra
    // wrapper, hence the pointer comparison.
    EXPECT_TRUE(model::bibliography::apply_csl_formatting(t, {}).ptr_eq(t));
}

TEST(CslContent, LeftMarginMaterialMovesIntoThePrefix) {
    Fixture f;
    const std::vector<csl::DisplayNode> body{elem(csl::DisplayMode::left_margin, {text("[1]")}),
                                             text(" Doe")};
    std::optional<Content> prefix;
    // The slot exists but starts empty, so the margin element fills it. Its "[1]" must then be
    // gone from the returned content, or it would be shown twice.
    auto converted = csl_node_children_to_content(f.ctx(), body, &prefix, false);
    ASSERT_TRUE(prefix.has_value());
    EXPECT_EQ(plain(*prefix), "[1]");
    EXPECT_EQ(plain(converted.value()), " Doe");

    // With a first field the margin follows it; a block keeps its own.
    std::optional<Content> with_first = csl_node_to_content(f.ctx(), text("A."), nullptr, false).value();
    const std::vector<csl::DisplayNode> nested{
        elem(csl::DisplayMode::none, {elem(csl::DisplayMode::left_margin, {text("[2]")})}),
        elem(csl::DisplayMode::block, {elem(csl::DisplayMode::left_margin, {text("[3]")})})};
    // The first margin element sits inside a plain element and still reaches the slot, where it is
    // appended to "A." to give "A.[2]". The one inside the block is not passed out, so "[3]" is
    // all that remains in the result.
    auto rest = csl_node_children_to_content(f.ctx(), nested, &with_first, false);
    EXPECT_EQ(plain(*with_first), "A.[2]");
    EXPECT_EQ(plain(rest.value()), "[3]");

    // Without a slot the content stays where it is.
    EXPECT_EQ(plain(csl_node_children_to_content(f.ctx(), body, nullptr, false).value()), "[1] Doe");
}

TEST(CslContent, BlockAndIndentElements) {
    Fixture f;
    auto block = csl_node_to_content(f.ctx(), elem(csl::DisplayMode::block, {text("b")}), nullptr, false);
    EXPECT_TRUE(block.value().is<lib::layout::container::BlockElem>());
    auto indent = csl_node_to_content(f.ctx(), elem(csl::DisplayMode::indent, {text("i")}), nullptr, false);
    // The wrapper type is asserted first, because the text alone would also be "i" if the indent
    // had been lost.
    ASSERT_TRUE(indent.value().is<lib::model::bibliography::CslIndentElem>());
    EXPECT_EQ(plain(indent.value()), "i");
}

TEST(CslContent, EntryMarksLinkToTheirReference) {
    Fixture f;
    const auto marked = elem(csl::DisplayMode::none, {text("Doe")}, csl::Mark{csl::Mark::Kind::entry, 1});
    // The index in the mark selects the slot: 1 is the second entry, the location made from 7 and
    // 9. Slot 0 is left empty so that an index off by one finds no link.
    f.links = {std::nullopt, Location(morla_utils::Hash128{7, 9})};
    auto linked = csl_node_to_content(f.ctx(), marked, nullptr, true);
    ASSERT_TRUE(linked.value().is<lib::model::link::DirectLinkElem>());
    const auto& link = linked.value().as<lib::model::link::DirectLinkElem>();
    EXPECT_EQ(link.loc, Location(morla_utils::Hash128{7, 9}));
    // The alternative text is the plain text of the linked content.
    ASSERT_TRUE(link.alt.has_value());
    EXPECT_EQ(link.alt->view(), "Doe");
    // The table now has one slot, so index 1 lies past its end. The conversion must then return
    // the content unlinked and not read out of range.
    f.links = {Location(morla_utils::Hash128{7, 9})};  // index 1 has none
    EXPECT_FALSE(
        csl_node_to_content(f.ctx(), marked, nullptr, true).value().is<lib::model::link::DirectLinkElem>());
}

TEST(CslContent, LinkUrlLimits) {
    Fixture f;
    auto link = of_kind(csl::DisplayNode::Kind::link, "here");
    // 8000 characters is the longest URL accepted and 8001 the first length refused. The same node
    // is used throughout with only `url` changed, so the differing results come from its length
    // alone.
    link.url = std::string(8000, 'a');
    auto ok = csl_node_to_content(f.ctx(), link, nullptr, false);
    ASSERT_TRUE(ok.is_ok());
    EXPECT_TRUE(ok.value().is<lib::model::link::LinkElem>());
    link.url = std::string(8001, 'a');
    auto too_long = csl_node_to_content(f.ctx(), link, nullptr, false);
    ASSERT_TRUE(too_long.is_err());
    EXPECT_EQ(too_long.error().view(), "URL is too long");
    link.url.clear();
    EXPECT_EQ(csl_node_to_content(f.ctx(), link, nullptr, false).error().view(), "URL must not be empty");
    // The first error ends a list.
    const std::vector<csl::DisplayNode> nodes{text("a"), link, text("b")};
    // The link still has the empty URL from the step above. The middle node therefore fails, and
    // the whole list gives an error instead of the content converted so far.
    EXPECT_TRUE(csl_node_children_to_content(f.ctx(), nodes, nullptr, false).is_err());
}

TEST(CslContent, MathRunsOnlyWithoutEmbeddedCode) {
    // A refused snippet and one that was tried and failed both show their source, so `shown`
    // cannot tell them apart; `evaluated` records whether the stub was reached.
    struct Case {
        const char* source;
        bool evaluated;
        const char* shown;
    };
    // A hash stops evaluation wherever it stands, at the start, after other math or inside a call.
    // So does member access on `std`, even with spaces around the dot. Ordinary calls and names
    // such as `sqrt(x) + alpha` still run.
    const Case cases[] = {
        {"x^2 + y", true, "evaluated"},
        {"#read(\"notes.txt\")", false, "#read(\"notes.txt\")"},
        {"x^2 + #read(\"notes.txt\")", false, "x^2 + #read(\"notes.txt\")"},
        {"sqrt(#{1 + 1})", false, "sqrt(#{1 + 1})"},
        {"std.read(\"notes.txt\")", false, "std.read(\"notes.txt\")"},
        {"x + std . read", false, "x + std . read"},
        {"sqrt(x) + alpha", true, "evaluated"},
        {"bad (", true, "bad ("},  // does not evaluate: shown as its source
    };
    for (const Case& c : cases) {
        // A new Fixture per case clears the record; otherwise one evaluated snippet would make
        // each later case look evaluated too.
        Fixture f;
        auto shown =
            csl_node_to_content(f.ctx(), of_kind(csl::DisplayNode::Kind::math, c.source), nullptr, false);
        ASSERT_TRUE(shown.is_ok()) << c.source;
        EXPECT_EQ(!g_evaluated.empty(), c.evaluated) << c.source;
        EXPECT_EQ(plain(shown.value()), c.shown) << c.source;
    }
    // An escaped hash is plain math.
    EXPECT_TRUE(lib::model::bibliography::csl_math_is_plain("a \\# b"));
}

TEST(CslContent, SupplementPlaceholders) {
    Fixture f;
    f.supplements = {std::nullopt, lib::text::text_elem_from_str("p. 4")};
    csl::DisplayNode placeholder;
    placeholder.kind = csl::DisplayNode::Kind::supplement;
    placeholder.formatting.font_weight = csl::FontWeight::bold;
    // `item` indexes the supplements: 0 is a slot without one, 1 holds "p. 4" and 9 lies past the
    // end. The node is bold throughout, so the two missing cases also show that formatting is not
    // wrapped around nothing.
    placeholder.item = 0;
    auto none = csl_node_to_content(f.ctx(), placeholder, nullptr, false);
    EXPECT_TRUE(is_empty(none.value())) << debug(none.value());
    placeholder.item = 1;
    auto given = csl_node_to_content(f.ctx(), placeholder, nullptr, false);
    EXPECT_TRUE(given.value().is<lib::model::strong::StrongElem>());
    EXPECT_EQ(plain(given.value()), "p. 4");
    placeholder.item = 9;
    EXPECT_TRUE(is_empty(csl_node_to_content(f.ctx(), placeholder, nullptr, false).value()));
}

TEST(CslContent, ElementsNeedABody) {
    using lib::model::bibliography::CslIndentElem;
    using lib::model::bibliography::CslLightElem;
    // Both wrapper elements go through the same checks: calling them without arguments names
    // `body` as missing, and a single positional value fills it.
    for (const auto* rec : {&lib::foundations::content::element_of<CslIndentElem>(),
                            &lib::foundations::content::element_of<CslLightElem>()}) {
        auto missing = element_test::call(*rec, native_test::ArgsBuilder());
        EXPECT_EQ(element_test::error_of(missing), "missing argument: body");
        auto made =
            element_test::call(*rec, native_test::ArgsBuilder().pos(lib::foundations::Value::from_str("x")));
        EXPECT_TRUE(made.is_ok()) << element_test::error_of(made);
        // This holds only if `body` exists and is field 0. An unknown field gives an empty
        // optional, which differs from 0 and so fails as well.
        EXPECT_FALSE(rec->field_index("body") != std::optional<std::uint8_t>(0));
        EXPECT_FALSE(rec->field_index("other").has_value());
    }
}

}  // namespace
