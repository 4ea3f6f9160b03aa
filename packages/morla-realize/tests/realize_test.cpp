// Realisation from C++: modes the document root does not reach (containers,
// paragraph bodies), the locator's derivation, the introspection elements
// and content too deep to realise.
#include "morla_realize/realize.hpp"

#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/counter_elems.hpp"
#include "morla_library/introspection/metadata.hpp"
#include "morla_library/introspection/state.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/page.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/document.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/stack.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace lib = morla_library;
namespace fnd = lib::foundations;
using fnd::content::Content;
using fnd::content::content_new;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using lib::introspection::locator::Locator;
using lib::introspection::locator::SiblingLocator;
using lib::realize::ContainerKind;
using lib::realize::RealizeArenas;
using lib::realize::RealizeMode;
using morla_utils::Hash128;

Content text(std::string_view s) { return content_new(lib::text::TextElem{morla_utils::CompactStr(s)}); }
Content space() { return content_new(lib::text::SpaceElem{}); }
Content parbreak() { return content_new(lib::model::par::ParbreakElem{}); }
Content linebreak() { return content_new(lib::text::LinebreakElem{}); }
Content seq(std::vector<Content> items) {
    morla_utils::CowVec<Content> v;
    for (Content& c : items) v.push_back(std::move(c));
    return fnd::content::sequence_new(std::move(v));
}
Content styled(Content child, fnd::styles::Property p) {
    return fnd::styles::content_styled_with_map(
        std::move(child), fnd::styles::styles_from_one(fnd::styles::Style(std::move(p))));
}
fnd::styles::Property page_width() {
    const auto& page = fnd::content::element_of<lib::layout::PageElem>();
    return fnd::styles::Property::make<int>(page, *page.field_index("width"), 1);
}
fnd::styles::Property document_author() {
    using lib::model::document::DocumentElem;
    return fnd::element::property<DocumentElem,
                                  fnd::element::field_index_of<DocumentElem, &DocumentElem::author>()>(
        std::vector<fnd::Str>{fnd::Str("x")});
}

// A show rule that replaces the pattern's matches with "X".
Styles regex_rule(std::string_view pattern) {
    auto regex = fnd::str::Regex::compile(pattern);
    fnd::styles::Recipe rule{fnd::selector::selector_value(fnd::selector::Selector::regex(regex.value())),
                             fnd::styles::Transformation(text("X")),
                             {},
                             false};
    return fnd::styles::styles_from_one(fnd::styles::Style(std::move(rule)));
}

// One realisation with its engine, locator and arenas.
struct Realization {
    lib::diag::Sink sink;
    lib::engine::Route route;
    lib::engine::Routines routines;
    lib::engine::Engine engine;
    SiblingLocator locator{Locator()};
    RealizeArenas arenas;

    Realization() {
        morla_realize::install_realize(routines);
        engine.routines = &routines;
        engine.sink = sink;
        engine.route = route;
    }
    lib::diag::SourceResult<std::vector<lib::realize::StyledPiece>> operator()(RealizeMode mode,
                                                                               const Content& c) {
        return engine.routines->realize(mode, engine, locator, arenas, c, StyleChain());
    }
    // The pieces' lines, or the first error's message.
    std::string lines(RealizeMode mode, const Content& c) {
        auto r = (*this)(mode, c);
        if (r.is_err()) return "error: " + std::string(r.error()[0].message.view());
        return morla_realize::pieces_debug(r.value());
    }
};

TEST(Realize, EmptySequenceGivesNothingInEveryMode) {
    lib::model::DocumentInfo info;
    ContainerKind kind = ContainerKind::Block;
    for (RealizeMode mode :
         {RealizeMode::bundle_root(), RealizeMode::document_root(info), RealizeMode::container_body(kind),
          RealizeMode::paragraph(), RealizeMode::math()}) {
        Realization run;
        EXPECT_EQ(run.lines(mode, Content::empty()), "");
    }
}

TEST(Realize, ContainerOfInlineMaterialStaysInline) {
    struct Case {
        std::vector<Content> body;
        ContainerKind kind;
        std::string lines;
    };
    std::vector<Case> cases;
    cases.push_back(
        {{text("a"), space(), text("b"), space()}, ContainerKind::Inline, "\"a\"\nspace\n\"b\"\n"});
    cases.push_back({{text("a"), parbreak(), text("b")},
                     ContainerKind::Block,
                     "start par #1\npar[\"a\"]\nend #1\nstart par #2\npar[\"b\"]\nend #2\n"});
    for (Case& c : cases) {
        Realization run;
        ContainerKind kind = ContainerKind::Block;
        EXPECT_EQ(run.lines(RealizeMode::container_body(kind), seq(std::move(c.body))), c.lines);
        EXPECT_EQ(kind, c.kind);
    }
}

// A body of plain text, spacing and spaces realises alike whether a show
// rule is in force (the rule matches nothing here) or none is.
TEST(Realize, PlainBodiesRealiseAsUnderAnUnusedRule) {
    using lib::layout::spacing::HElem;
    HElem weak;
    weak.amount = lib::layout::Spacing::rel(lib::layout::Rel::from_length(lib::layout::Length()));
    weak.weak = true;
    HElem strong;
    strong.amount = weak.amount;
    const std::vector<std::vector<Content>> bodies = {
        {},
        {space(), space()},
        {text("a")},
        {space(), text("a"), space(), space(), text("b"), space()},
        {content_new(strong), text("1."), content_new(weak), space(), text("Title")},
        {text("a"), space(), content_new(weak), space(), content_new(strong), space(), text("b"), space()},
    };
    const Styles rules = regex_rule("zz");
    const std::string rule_list = "  [Show(regex(\"zz\"), Text(X))]";
    for (const std::vector<Content>& body : bodies) {
        Realization plain, ruled;
        ContainerKind plain_kind = ContainerKind::Block, ruled_kind = ContainerKind::Block;
        const std::string bare = plain.lines(RealizeMode::container_body(plain_kind), seq(body));
        std::string under = ruled.lines(RealizeMode::container_body(ruled_kind),
                                        fnd::styles::content_styled_with_map(seq(body), rules));
        for (std::size_t at; (at = under.find(rule_list)) != std::string::npos;)
            under.erase(at, rule_list.size());
        EXPECT_EQ(bare, under);
        EXPECT_EQ(plain_kind, ruled_kind);
    }
}

TEST(Realize, SpacesSqueezeInParagraphs) {
    using lib::layout::spacing::HElem;
    HElem weak;
    weak.amount = lib::layout::Spacing::rel(lib::layout::Rel::from_length(lib::layout::Length()));
    weak.weak = true;
    struct Case {
        std::vector<Content> body;
        std::string lines;
    };
    std::vector<Case> cases;
    cases.push_back({{space(), text("a"), space(), space(), text("b"), space()}, "\"a\"\nspace\n\"b\"\n"});
    cases.push_back({{text("a"), space(), linebreak(), space(), text("b")}, "\"a\"\nlinebreak\n\"b\"\n"});
    cases.push_back({{text("a"), space(), content_new(weak), space(), text("b")}, "\"a\"\nh\n\"b\"\n"});
    for (Case& c : cases) {
        Realization run;
        EXPECT_EQ(run.lines(RealizeMode::paragraph(), seq(std::move(c.body))), c.lines);
    }
}

TEST(Realize, AttachedSpacingSurvivesOnlyAfterAParagraph) {
    lib::layout::spacing::VElem v;
    v.attach = true;
    const Content attached = content_new(v);
    struct Case {
        std::vector<Content> body;
        std::string lines;
    };
    std::vector<Case> cases;
    cases.push_back({{text("a"), attached}, "start par #1\npar[\"a\"]\nend #1\nv\n"});
    cases.push_back({{attached, text("a")}, "start par #1\npar[\"a\"]\nend #1\n"});
    cases.push_back({{text("a"), parbreak(), attached}, "start par #1\npar[\"a\"]\nend #1\n"});
    for (Case& c : cases) {
        Realization run;
        lib::model::DocumentInfo info;
        EXPECT_EQ(run.lines(RealizeMode::document_root(info), seq(std::move(c.body))), c.lines);
    }
}

// In math a regex rule sees one text element at a time.
TEST(Realize, RegexRulesInMathMatchSingleElements) {
    const Styles rules = regex_rule("ab");
    const std::string rule_list = "  [Show(regex(\"ab\"), Text(X))]";
    for (auto [body, lines] :
         {std::pair{seq({text("cabd")}),
                    "\"c\"" + rule_list + "\n\"X\"  [Show(regex(\"ab\"), Text(X)), RecipeIndex(1)]\n\"d\"" +
                        rule_list + "\n"},
          std::pair{seq({text("a"), text("b")}), "\"a\"" + rule_list + "\n\"b\"" + rule_list + "\n"}}) {
        Realization run;
        EXPECT_EQ(run.lines(RealizeMode::math(), fnd::styles::content_styled_with_map(body, rules)), lines);
    }
}

// Siblings whose chains differ: each is searched with its own chain's rules
// only, through property links (short and long) stacked on a rule's link,
// also below long links of properties that the walk passes over again and
// again, each in turn the one it last passed, and in a long link that holds
// a rule among its properties.
TEST(Realize, EachChainSeesOnlyItsOwnRules) {
    const auto& h = fnd::content::element_of<lib::layout::spacing::HElem>();
    const auto weak = [&] { return fnd::styles::Property::make<bool>(h, *h.field_index("weak"), true); };
    const auto long_link = [&](const Styles* rule) {
        Styles out;
        for (int i = 0; i < 9; ++i) fnd::styles::styles_append(out, fnd::styles::styles_from_one(weak()));
        if (rule) fnd::styles::styles_append(out, *rule);
        return out;
    };
    const Styles rule_a = regex_rule("a"), rule_b = regex_rule("b");
    const Styles long_1 = long_link(nullptr), long_2 = long_link(nullptr), mixed = long_link(&rule_b);
    const auto under = [](Content c, const Styles& map) {
        return fnd::styles::content_styled_with_map(c, map);
    };
    const std::vector<std::pair<Content, std::string>> cases = {
        {seq({under(text("ab"), rule_a), text("ab"), under(styled(text("ab"), weak()), rule_b),
              under(text("ab"), rule_a), under(under(text("ab"), long_1), rule_b),
              under(under(styled(text("ab"), weak()), rule_a), rule_b), text("ab")}),
         "XbabaXXbaXXXab"},
        {seq({under(under(text("ab"), long_1), rule_a), under(under(text("ab"), long_2), rule_b),
              under(under(text("ab"), long_1), rule_b), under(under(text("ab"), long_2), rule_a),
              under(text("ab"), mixed), under(under(text("ab"), long_1), long_2), text("ab")}),
         "XbaXaXXbaXabab"},
    };
    for (const auto& [body, expected] : cases) {
        Realization run;
        auto r = run(RealizeMode::math(), body);
        ASSERT_TRUE(r.is_ok());
        std::string texts;
        for (const lib::realize::StyledPiece& p : r.value())
            if (p.content->is<lib::text::TextElem>())
                texts += p.content->as<lib::text::TextElem>().text.view();
        EXPECT_EQ(texts, expected);
    }
}

TEST(Realize, PageAndDocumentRulesInsideContainersFail) {
    for (auto [prop, message] :
         {std::pair{page_width(), "page configuration is not allowed inside of containers"},
          std::pair{document_author(), "document set rules are not allowed inside of containers"}}) {
        Realization run;
        ContainerKind kind = ContainerKind::Block;
        EXPECT_EQ(run.lines(RealizeMode::container_body(kind), styled(text("x"), prop)),
                  std::string("error: ") + message);
    }
}

// A document set rule between two runs of one paragraph: the second run is
// styled with the (outside) property and realising the paragraph's body
// must not refuse it.
TEST(Realize, DocumentPropertyInsideAParagraphBodyIsAccepted) {
    Realization run;
    lib::model::DocumentInfo info;
    const Content doc = seq({text("Some"), space(), styled(seq({space(), text("more")}), document_author())});
    auto pieces = run(RealizeMode::document_root(info), doc);
    ASSERT_TRUE(pieces.is_ok());
    ASSERT_EQ(info.author, std::vector<std::string>{"x"});
    EXPECT_FALSE(info.locale.has_value());
    const lib::realize::StyledPiece* par = nullptr;
    for (const auto& p : pieces.value())
        if (p.content->is<lib::model::par::ParElem>()) par = &p;
    ASSERT_NE(par, nullptr);
    Realization inner;
    auto body =
        inner.engine.routines->realize(RealizeMode::paragraph(), inner.engine, inner.locator, inner.arenas,
                                       par->content->as<lib::model::par::ParElem>().body, par->chain());
    EXPECT_TRUE(body.is_ok()) << (body.is_err() ? body.error()[0].message.view() : "");
}

// Tags of an element around or overlapping a paragraph's start end up
// inside the paragraph together.
TEST(Realize, TagPairsStayTogetherAtParagraphEdges) {
    using lib::introspection::tag::Tag;
    using lib::introspection::tag::tag_to_content;
    Content elem = text("e");
    elem.set_location(lib::introspection::location::Location(Hash128{5, 6}));
    const Content start = tag_to_content(Tag::start_of(elem, {}));
    const Content end = tag_to_content(Tag::end_at(*elem.location(), Hash128{}, {}));
    struct Case {
        std::vector<Content> body;
        std::string lines;
    };
    std::vector<Case> cases;
    // Around the whole paragraph.
    cases.push_back({{start, text("a"), end, parbreak(), text("b")},
                     "start par #1\npar[{tag \"a\" tag}]\nend #1\nstart par #2\npar[\"b\"]\nend #2\n"});
    // Starting before the first word, ending inside.
    cases.push_back({{start, text("a"), end, space(), text("b")},
                     "start par #1\npar[{tag \"a\" tag space \"b\"}]\nend #1\n"});
    for (Case& c : cases) {
        Realization run;
        lib::model::DocumentInfo info;
        EXPECT_EQ(run.lines(RealizeMode::document_root(info), seq(std::move(c.body))), c.lines);
    }
}

// The pieces live as long as the layout that reads them: a long group
// that closes into a few pieces keeps no room for the many it held.
TEST(Realize, PiecesOfClosedGroupsLeaveNoRoomBehind) {
    lib::model::DocumentInfo info;
    ContainerKind kind = ContainerKind::Block;
    for (RealizeMode mode : {RealizeMode::document_root(info), RealizeMode::container_body(kind)}) {
        std::vector<Content> body;
        for (int i = 0; i < 20000; ++i) {
            body.push_back(text("w"));
            body.push_back(space());
        }
        body.push_back(parbreak());
        Realization run;
        auto pieces = run(mode, seq(std::move(body)));
        ASSERT_TRUE(pieces.is_ok());
        EXPECT_EQ(pieces.value().size(), 3u);  // start tag, paragraph, end tag
        EXPECT_LE(pieces.value().capacity(), 2 * pieces.value().size() + 64);
    }
}

// A document's pieces in a row on one chain point at one stored copy of it
// (and so share its digest, computed once); each copy has the digest its
// entries give on a fresh copy of the link.
TEST(Realize, PiecesInARowShareOneStoredChain) {
    using lib::layout::spacing::VElem;
    using lib::model::par::ParElem;
    const auto justify = [](bool on) {
        return fnd::element::property<ParElem, fnd::element::field_index_of<ParElem, &ParElem::justify>()>(
            on);
    };
    std::uint64_t next = 1;
    const auto located_v = [&] {
        Content c = content_new(VElem{});
        c.set_location(lib::introspection::location::Location(Hash128{next++, 7}));
        return c;
    };
    const auto run_of = [&](int n) {
        std::vector<Content> items;
        for (int i = 0; i < n; ++i) items.push_back(located_v());
        return seq(std::move(items));
    };
    struct Case {
        Content body;
        std::size_t runs;    // of pieces on one chain
        std::size_t copies;  // stored: a chain come back to after another is one copy
    };
    std::vector<Case> cases;
    // One link under all of them.
    cases.push_back({styled(run_of(50), justify(true)), 1, 1});
    // A new link for each element: shared by its tags and itself only.
    {
        std::vector<Content> items;
        for (int i = 0; i < 20; ++i) items.push_back(styled(located_v(), justify(i % 2 == 0)));
        cases.push_back({seq(std::move(items)), 20, 20});
    }
    // Links nested and left again, the same entries on two parents.
    cases.push_back({styled(seq({run_of(3), styled(run_of(3), justify(false)), run_of(3),
                                 styled(run_of(1), justify(true))}),
                            justify(true)),
                     4, 3});
    for (Case& c : cases) {
        Realization run;
        lib::model::DocumentInfo info;
        auto pieces = run(RealizeMode::document_root(info), c.body);
        ASSERT_TRUE(pieces.is_ok());
        std::size_t runs = 0;
        std::set<const StyleChain*> copies;
        const StyleChain* last = nullptr;
        for (const lib::realize::StyledPiece& p : pieces.value()) {
            const StyleChain& chain = p.chain();
            if (last && *last == chain) EXPECT_EQ(last, p.styles);
            if (p.styles != last) ++runs;
            last = p.styles;
            copies.insert(p.styles);
            const StyleChain fresh(std::span<const fnd::styles::StyleEntry>(chain.entries, chain.len),
                                   chain.parent);
            EXPECT_EQ(fnd::styles::style_chain_digest(chain), fnd::styles::style_chain_digest(fresh));
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(copies.size(), c.copies);
    }
}

// Siblings styled each with a link of their own keep one copy of the chain
// they share as their links' parent, however many they are and whether
// they are one content shared by every place or each their own; the
// pieces read it as a fresh copy of the chain would.
TEST(Realize, SiblingsStyledAloneShareTheirParentChain) {
    using lib::model::par::ParElem;
    const auto justify = [](bool on) {
        return fnd::element::property<ParElem, fnd::element::field_index_of<ParElem, &ParElem::justify>()>(
            on);
    };
    const auto justified = [](const StyleChain& chain) {
        return fnd::element::get_from_styles<ParElem,
                                             fnd::element::field_index_of<ParElem, &ParElem::justify>()>(
            chain);
    };
    const Content shared = styled(text("s"), justify(false));
    struct Case {
        std::string name;
        Content body;
        std::size_t pieces;
    };
    std::vector<Case> cases;
    {
        std::vector<Content> items;
        for (int i = 0; i < 100000; ++i) items.push_back(styled(text("w"), justify(i % 2 == 0)));
        cases.push_back({"100000 siblings", styled(seq(std::move(items)), justify(true)), 100000});
    }
    {
        std::vector<Content> items(1000, shared);
        cases.push_back({"one content in 1000 places", styled(seq(std::move(items)), justify(true)), 1000});
    }
    {
        // 500 levels of sequences, each styled element two deep in one.
        Content c = styled(text("d"), justify(true));
        for (int i = 0; i < 500; ++i) c = seq({c, styled(text("d"), justify(i % 2 == 0))});
        cases.push_back({"nested 500 deep", c, 501});
    }
    for (Case& c : cases) {
        Realization run;
        auto pieces = run(RealizeMode::paragraph(), c.body);
        ASSERT_TRUE(pieces.is_ok()) << c.name;
        ASSERT_EQ(pieces.value().size(), c.pieces) << c.name;
        std::set<const StyleChain*> parents;
        for (const lib::realize::StyledPiece& p : pieces.value()) {
            const StyleChain& chain = p.chain();
            ASSERT_NE(chain.parent, nullptr) << c.name;
            parents.insert(chain.parent);
            const StyleChain fresh(std::span<const fnd::styles::StyleEntry>(chain.entries, chain.len),
                                   chain.parent);
            EXPECT_EQ(fnd::styles::style_chain_digest(chain), fnd::styles::style_chain_digest(fresh));
            EXPECT_EQ(justified(chain), justified(fresh));
        }
        // The sequences pass their chain on: every styled element's parent
        // is one copy of it.
        EXPECT_EQ(parents.size(), 1u) << c.name;
    }
}

// On the stack the depth limit is sized for, whatever the main thread's.
TEST(Realize, DeepNestingIsAnErrorNotACrash) {
    Content c = text("deep");
    for (int i = 0; i < 100000; ++i) c = fnd::content::sequence_new(morla_utils::CowVec<Content>{c, space()});
    morla_utils::run_with_main_stack([&] {
        Realization run;
        EXPECT_EQ(run.lines(RealizeMode::paragraph(), c), "error: maximum realization depth exceeded");
    });
}

// Content that shares its parts is small to build but unfolds to 2^40
// elements: an error after a bounded walk, not the whole memory.
TEST(Realize, SharedContentThatUnfoldsTooFarIsAnError) {
    Content c = text("x");
    for (int i = 0; i < 40; ++i) c = fnd::content::sequence_new(morla_utils::CowVec<Content>{c, c});
    Realization run;
    EXPECT_EQ(run.lines(RealizeMode::paragraph(), c), "error: too many elements to lay out");
}

// Every match of a long paragraph is handled in one pass: far more than the
// 512 group closings one loop may make.
TEST(Realize, ThousandsOfRegexMatchesInOneParagraph) {
    std::vector<Content> items;
    for (int i = 0; i < 2000; ++i) {
        items.push_back(text("x"));
        items.push_back(space());
    }
    const Content y = text("y");
    auto regex = fnd::str::Regex::compile("x");
    fnd::styles::Recipe rule{fnd::selector::selector_value(fnd::selector::Selector::regex(regex.value())),
                             fnd::styles::Transformation(y),
                             {},
                             false};
    const Content doc = fnd::styles::content_styled_with_map(
        seq(std::move(items)), fnd::styles::styles_from_one(fnd::styles::Style(std::move(rule))));
    Realization run;
    lib::model::DocumentInfo info;
    auto pieces = run(RealizeMode::document_root(info), doc);
    ASSERT_TRUE(pieces.is_ok()) << pieces.error()[0].message.view();
    ASSERT_EQ(pieces.value().size(), 3u);  // the paragraph and its tags
    const std::string plain(fnd::content::content_plain_text(*pieces.value()[1].content).view());
    EXPECT_EQ(plain.size(), 3999u);
    EXPECT_EQ(plain.find('x'), std::string::npos);
}

// A rule that matches once, at the end, beside one that matches every word:
// the rare rule is not searched again after every match of the other (that
// took quadratic time in the paragraph's length), and still finds its match.
TEST(Realize, ARareRuleBesideAFrequentOneIsSearchedOnce) {
    std::string words;
    for (int i = 0; i < 100000; ++i) words += "x ";
    words += "q";
    auto rule = [](std::string_view pattern, std::string_view out) {
        auto regex = fnd::str::Regex::compile(pattern);
        return fnd::styles::Style(
            fnd::styles::Recipe{fnd::selector::selector_value(fnd::selector::Selector::regex(regex.value())),
                                fnd::styles::Transformation(text(out)),
                                {},
                                false});
    };
    Styles rules = fnd::styles::styles_from_one(rule("q", "z"));
    const Content doc = fnd::styles::content_styled_with_map(
        fnd::styles::content_styled_with_map(text(words), std::move(rules)),
        fnd::styles::styles_from_one(rule("x", "y")));
    Realization run;
    lib::model::DocumentInfo info;
    auto pieces = run(RealizeMode::document_root(info), doc);
    ASSERT_TRUE(pieces.is_ok()) << pieces.error()[0].message.view();
    const std::string plain(fnd::content::content_plain_text(*pieces.value()[1].content).view());
    EXPECT_EQ(plain.size(), words.size());
    EXPECT_EQ(plain.find_first_of("xq"), std::string::npos);
    EXPECT_EQ(plain.back(), 'z');
}

// Page styles: what the run's pieces share, marked outside, and either
// active at the break or from a set rule.
TEST(Realize, PageStylesOfARun) {
    auto prop = [](int value, bool outside, bool set_rule) {
        fnd::styles::Property p = page_width();
        p.value = fnd::styles::PropertyValue::make(value);
        p.from_outside = outside;
        p.from_set_rule = set_rule;
        return fnd::styles::Styles(morla_utils::CowVec<fnd::styles::StyleEntry>{
            fnd::styles::StyleEntry(fnd::styles::Style(std::move(p)))});
    };
    const Styles at_break = prop(1, true, false);
    const StyleChain initial(at_break, nullptr);
    const Styles lifted = prop(2, true, true), unliftable = prop(3, true, false),
                 inside = prop(4, false, true);
    const Content t = text("t");
    for (auto [list, kept] : {std::pair{&lifted, 2u}, std::pair{&unliftable, 1u}, std::pair{&inside, 1u}}) {
        const StyleChain chain(*list, &initial);
        const lib::realize::StyledPiece pieces[] = {{&t, &chain}, {&t, &chain}};
        EXPECT_EQ(morla_realize::page_styles_of_run(pieces, initial).size(), kept);
    }
}

TEST(SiblingLocator, HashesKeyUseCountAndLocal) {
    const Hash128 key{7, 9}, other{1, 2}, parent{42, 43};
    SiblingLocator loc(Locator(parent, nullptr));
    auto expected = [&](std::uint64_t n) {
        morla_utils::Hasher h;
        h.write_hash(key);
        h.write_u64(n);
        h.write_hash(parent);
        return h.finish128();
    };
    EXPECT_EQ(loc.next(key).local(), expected(0));
    (void)loc.next(other);
    EXPECT_EQ(loc.next(key).local(), expected(1));
    EXPECT_EQ(loc.next(key).local(), expected(2));
    SiblingLocator again(Locator(parent, nullptr));
    EXPECT_EQ(again.next(key).local(), expected(0));
}

TEST(IntrospectionElements, RefuseManualConstruction) {
    Realization run;
    for (const fnd::content::ElementRecord* e :
         {&fnd::content::element_of<lib::introspection::tag::TagElem>(),
          &fnd::content::element_of<lib::introspection::state::StateUpdateElem>(),
          &fnd::content::element_of<lib::introspection::counter::CounterUpdateElem>(),
          &fnd::content::element_of<lib::introspection::counter::CounterDisplayElem>()}) {
        fnd::args::Args args;
        auto r = e->construct(run.engine, args);
        ASSERT_TRUE(r.is_err()) << e->name;
        EXPECT_EQ(r.error()[0].message.view(), "cannot be constructed manually") << e->name;
    }
    fnd::args::Args args;
    args.push(morla_syntax::Span(), fnd::Value::none());
    auto meta =
        fnd::content::element_of<lib::introspection::metadata::MetadataElem>().construct(run.engine, args);
    ASSERT_TRUE(meta.is_ok());
    EXPECT_TRUE(meta.value().as<lib::introspection::metadata::MetadataElem>().value.is_none());
}

// A part a heading's rule computes (its number's shaping, say), asked for
// again by a kept entry that needs no pass's value (the heading's layout).
platform_memo::Memo<int>& rule_part() {
    static platform_memo::Memo<int>& memo = *new platform_memo::Memo<int>("morla_realize::test::rule_part");
    return memo;
}
int part_of_rule() {
    return rule_part().call(Hash128{5, 5}, [] { return 1; });
}
lib::diag::SourceResult<Content> part_using_rule(const Content& elem, lib::engine::Engine&,
                                                 const StyleChain&) {
    (void)part_of_rule();
    return elem.as<lib::model::heading::HeadingElem>().body;
}
lib::native_rules::NativeRuleMap heading_rules() {
    lib::native_rules::NativeRuleMap map;
    lib::native_rules::native_rule_add(map, fnd::content::element_of<lib::model::heading::HeadingElem>(),
                                       fnd::target::Target::Paged, &part_using_rule, true);
    return map;
}

lib::diag::SourceResult<Content> paged_mark(const Content&, lib::engine::Engine&, const StyleChain&) {
    return text("P");
}
lib::diag::SourceResult<Content> html_mark(const Content&, lib::engine::Engine&, const StyleChain&) {
    return text("H");
}
lib::native_rules::NativeRuleMap marks_by_target() {
    lib::native_rules::NativeRuleMap map;
    const auto& heading = fnd::content::element_of<lib::model::heading::HeadingElem>();
    lib::native_rules::native_rule_add(map, heading, fnd::target::Target::Paged, &paged_mark, false);
    lib::native_rules::native_rule_add(map, heading, fnd::target::Target::Html, &html_mark, false);
    return map;
}

// An element whose built-in rule differs by target gets the rule of its own
// chain's target, however its siblings' chains went before it.
TEST(Realize, TargetOfEachChainPicksTheBuiltInRule) {
    const auto heading = [] {
        lib::model::heading::HeadingElem h;
        h.body = text("h");
        return content_new(std::move(h));
    };
    const auto to = [](Content c, fnd::target::Target t) {
        return styled(
            std::move(c),
            fnd::element::property<
                fnd::content::TargetElem,
                fnd::element::field_index_of<fnd::content::TargetElem, &fnd::content::TargetElem::target>()>(
                t));
    };
    using fnd::target::Target;
    struct Case {
        Content body;
        std::string marks;
    };
    std::vector<Case> cases;
    cases.push_back({seq({heading(), to(heading(), Target::Html), heading(),
                          to(seq({heading(), heading()}), Target::Html), heading()}),
                     "PHPHHP"});
    cases.push_back({to(seq({heading(), to(heading(), Target::Paged), heading()}), Target::Html), "HPH"});
    // The same styled value twice, under two targets.
    const Content shared = to(heading(), Target::Html);
    cases.push_back({seq({shared, to(seq({shared, heading()}), Target::Paged), shared}), "HHPH"});
    for (Case& c : cases) {
        Realization run;
        run.routines.native_rules = &marks_by_target;
        ContainerKind kind = ContainerKind::Block;
        const std::string lines = run.lines(RealizeMode::container_body(kind), c.body);
        std::string marks;
        // The outcomes are the lines that start with a text.
        for (std::size_t at = 0; at + 1 < lines.size(); at = lines.find('\n', at) + 1) {
            if (lines[at] == '"') marks += lines[at + 1];
            if (lines.find('\n', at) == std::string::npos) break;
        }
        EXPECT_EQ(marks, c.marks) << lines;
    }
}

// In a single compile a heading's rule is applied anew in every pass, its
// outcome unkept: what it used is wanted by the next pass, and stays when a
// pass drops its spent entries, even where a kept entry used it too.
TEST(RealizeAcrossPasses, WhatAnUnkeptRuleUsedStaysForTheNextPass) {
    platform_memo::evict(0);
    platform_memo::set_single_compile(true);
    {
        platform_memo::Passes passes;
        passes.begin(0);
        Realization run;
        run.routines.native_rules = &heading_rules;
        // Long enough a run of headings for their rules to be applied ahead.
        run.routines.helper_threads = []() noexcept -> std::size_t { return 1; };
        run.routines.run_alongside = [](std::size_t, const std::function<void(const std::atomic<bool>&)>&,
                                        const std::function<void()>& main) { main(); };
        std::vector<Content> headings;
        for (int i = 0; i < 20; ++i) {
            lib::model::heading::HeadingElem h;
            h.body = text("h" + std::to_string(i));
            headings.push_back(content_new(std::move(h)));
        }
        ContainerKind kind = ContainerKind::Block;
        ASSERT_TRUE(run(RealizeMode::container_body(kind), seq(std::move(headings))).is_ok());
        static platform_memo::Memo<int>& layout =
            *new platform_memo::Memo<int>("morla_realize::test::layout");
        EXPECT_EQ(layout.call(Hash128{6, 6}, [] { return part_of_rule(); }), 1);
        platform_memo::drop_spent_entries();
        EXPECT_EQ(rule_part().size(), 1u);
        passes.end();
    }
    platform_memo::set_single_compile(false);
    platform_memo::evict(0);
}

// The outcomes a heading rule made, and how many of them something besides
// the walk still held when the walk reached the marker after them.
std::vector<const fnd::content::ContentHeader*>& spacing_outcomes() {
    static std::vector<const fnd::content::ContentHeader*> made;
    return made;
}
int& held_at_marker() {
    static int held = -1;
    return held;
}
lib::diag::SourceResult<Content> spacing_rule(const Content&, lib::engine::Engine&, const StyleChain&) {
    lib::layout::spacing::VElem v;
    v.amount = lib::layout::Spacing::rel(
        lib::layout::Rel::from_length(lib::layout::Length::from_em(lib::layout::Em(1.0))));
    Content out = content_new(std::move(v));
    spacing_outcomes().push_back(&out.header());
    return out;
}
lib::diag::SourceResult<Content> marker_rule(const Content&, lib::engine::Engine&, const StyleChain&) {
    int held = 0;
    for (const fnd::content::ContentHeader* h : spacing_outcomes()) held += h->arc_is_unique() ? 0 : 1;
    held_at_marker() = held;
    return Content::empty();
}
lib::native_rules::NativeRuleMap heading_spacing_rules() {
    lib::native_rules::NativeRuleMap map;
    lib::native_rules::native_rule_add(map, fnd::content::element_of<lib::model::heading::HeadingElem>(),
                                       fnd::target::Target::Paged, &spacing_rule, true);
    lib::native_rules::native_rule_add(map, fnd::content::element_of<lib::model::par::ParbreakElem>(),
                                       fnd::target::Target::Paged, &marker_rule, false);
    return map;
}

// In a single compile a heading's rule applied ahead is taken up by the
// walk and kept by no cache: once the walk holds the outcome, the entry
// made for it goes, neither kept to the end of the sequence (which may be
// a whole document) nor held for the memoised body the walk serves (a page
// body, laid out after its realisation).
TEST(RealizeAcrossPasses, WhatTheWalkTookFromAheadIsHeldByTheWalkAlone) {
    platform_memo::evict(0);
    platform_memo::set_single_compile(true);
    spacing_outcomes().clear();
    held_at_marker() = -1;
    {
        platform_memo::Passes passes;
        passes.begin(0);
        Realization run;
        run.routines.native_rules = &heading_spacing_rules;
        run.routines.helper_threads = []() noexcept -> std::size_t { return 1; };
        // The helper applies every rule before the walk starts.
        run.routines.run_alongside = [](std::size_t,
                                        const std::function<void(const std::atomic<bool>&)>& helper,
                                        const std::function<void()>& main) {
            const std::atomic<bool> over{false};
            helper(over);
            main();
        };
        std::vector<Content> children;
        for (int i = 0; i < 20; ++i) {
            lib::model::heading::HeadingElem h;
            h.body = text("h" + std::to_string(i));
            children.push_back(content_new(std::move(h)));
        }
        children.push_back(parbreak());
        const Content body = seq(std::move(children));
        static platform_memo::Memo<int>& page =
            *new platform_memo::Memo<int>("morla_realize::test::page_body");
        const int held = page.call(Hash128{7, 7}, [&] {
            ContainerKind kind = ContainerKind::Block;
            auto pieces = run(RealizeMode::container_body(kind), body);
            if (pieces.is_err()) return -1;
            int outcomes = 0;
            int shared = 0;
            for (const auto& p : pieces.value()) {
                if (!p.content->is<lib::layout::spacing::VElem>()) continue;
                ++outcomes;
                if (!p.content->is_unique()) ++shared;
            }
            return outcomes == 20 ? shared : -2;
        });
        EXPECT_EQ(spacing_outcomes().size(), 20u);
        EXPECT_EQ(held_at_marker(), 0);
        EXPECT_EQ(held, 0);
        passes.end();
    }
    spacing_outcomes().clear();
    platform_memo::set_single_compile(false);
    platform_memo::evict(0);
}

// A fault thrown by the walk, where the rules' thread has run far ahead
// and sleeps until the walk comes near: the thread is woken and the fault
// reaches the caller, rather than the walk's end waiting on the thread.
lib::diag::SourceResult<Content> faulting_rule(const Content&, lib::engine::Engine&, const StyleChain&) {
    throw std::runtime_error("a fault in a rule");
}
lib::native_rules::NativeRuleMap heading_and_faulting_rules() {
    lib::native_rules::NativeRuleMap map = heading_rules();
    lib::native_rules::native_rule_add(map, fnd::content::element_of<lib::model::par::ParbreakElem>(),
                                       fnd::target::Target::Paged, &faulting_rule, false);
    return map;
}

TEST(RealizeAcrossPasses, AFaultInTheWalkWakesTheThreadsAhead) {
    platform_memo::evict(0);
    platform_memo::set_single_compile(true);
    {
        platform_memo::Passes passes;
        passes.begin(0);
        Realization run;
        run.routines.native_rules = &heading_and_faulting_rules;
        run.routines.helper_threads = []() noexcept -> std::size_t { return 1; };
        // One helper on a thread of its own, joined before the walk's fault
        // goes on, and never told by this runner that the walk is over.
        run.routines.run_alongside = [](std::size_t,
                                        const std::function<void(const std::atomic<bool>&)>& helper,
                                        const std::function<void()>& main) {
            const std::atomic<bool> over{false};
            std::thread t([&] { helper(over); });
            std::exception_ptr fault;
            try {
                main();
            } catch (...) {
                fault = std::current_exception();
            }
            t.join();
            if (fault) std::rethrow_exception(fault);
        };
        // The fault comes first, before many more headings than the thread
        // runs ahead of the walk.
        std::vector<Content> children{parbreak()};
        for (int i = 0; i < 2000; ++i) {
            lib::model::heading::HeadingElem h;
            h.body = text("h" + std::to_string(i));
            children.push_back(content_new(std::move(h)));
        }
        ContainerKind kind = ContainerKind::Block;
        EXPECT_THROW((void)run(RealizeMode::container_body(kind), seq(std::move(children))),
                     std::runtime_error);
        passes.end();
    }
    platform_memo::set_single_compile(false);
    platform_memo::evict(0);
}

}  // namespace

namespace {

// What a realisation gives, as the memo and introspection see it: every
// piece's content hash, and each start tag's findability and element (its
// full hash where it can be found, else its location, label and fields).
struct TagView {
    std::vector<std::string> lines;
    // Start tags of elements that cannot be found, and how many of them
    // hold the very element the pieces hold.
    std::size_t unfindable = 0;
    std::size_t shared = 0;
};

std::string hex(Hash128 h) { return std::to_string(h.hi) + ":" + std::to_string(h.lo); }

Hash128 full_hash(const Content& c) {
    morla_utils::Hasher h;
    fnd::content::content_hash(c, h);
    return h.finish128();
}

TagView realized_tags(const Content& body) {
    using lib::introspection::tag::Tag;
    using lib::introspection::tag::TagElem;
    Realization run;
    lib::model::DocumentInfo info;
    auto pieces = run(RealizeMode::document_root(info), body);
    TagView out;
    if (pieces.is_err()) {
        out.lines.push_back("error");
        return out;
    }
    // The elements the pieces hold, the items inside the lists included.
    std::unordered_set<const fnd::content::ContentHeader*> held;
    for (const auto& p : pieces.value()) {
        held.insert(&p.content->header());
        if (const auto* e = p.content->to_packed<lib::model::enum_::EnumElem>())
            for (const Content& c : e->children) held.insert(&c.header());
        if (const auto* l = p.content->to_packed<lib::model::list::ListElem>())
            for (const Content& c : l->children) held.insert(&c.header());
    }
    for (const auto& p : pieces.value()) {
        out.lines.push_back(std::string(p.content->elem().name) + " " + hex(full_hash(*p.content)));
        const TagElem* t = p.content->to_packed<TagElem>();
        if (!t || t->tag().kind() != Tag::Kind::Start || !t->tag().elem()) continue;
        const Content& e = *t->tag().elem();
        std::string line = "  start " + std::string(e.elem().name) + " at " + hex(e.location()->hash());
        if (t->tag().marks.findable) {
            line += " findable " + hex(full_hash(e));
        } else {
            ++out.unfindable;
            out.shared += held.count(&e.header());
            line += " fields " + hex(fnd::content::content_field_hash(e));
            line += e.label() ? " labelled" : "";
        }
        out.lines.push_back(line);
    }
    return out;
}

Content enum_item(std::string_view body) {
    lib::model::enum_::EnumItem item;
    item.body = text(body);
    return content_new(std::move(item));
}
Content list_item(std::string_view body) {
    lib::model::list::ListItem item;
    item.body = text(body);
    return content_new(std::move(item));
}

// Realisation tags a list's items, as it does those that a rule or a
// style touches, rather than leaving them untagged.
struct ItemsTaggedHere {
    ItemsTaggedHere() { morla_realize::set_items_left_untagged(false); }
    ~ItemsTaggedHere() { morla_realize::set_items_left_untagged(true); }
    ItemsTaggedHere(const ItemsTaggedHere&) = delete;
    ItemsTaggedHere& operator=(const ItemsTaggedHere&) = delete;
};

}  // namespace

// An element that cannot be found (a list's item, a paragraph) is located
// and marked in one copy that its start tag shares; a findable one's tag
// holds it unmarked. Either way the pieces, their hashes and every tag's
// element are those of a tag holding its own copy.
TEST(Realize, UnfindableElementsShareTheirPreparedCopyWithTheirTag) {
    const ItemsTaggedHere here;
    // One value in 20,000 places, labelled and already located items,
    // bullet items, paragraphs, items inside styled content.
    const Content shared = enum_item("same");
    std::vector<Content> many;
    for (int i = 0; i < 20000; ++i) {
        many.push_back(shared);
        many.push_back(space());
    }
    Content labelled = enum_item("labelled");
    labelled.set_label(fnd::label::label_from_str("lab"));
    Content located = enum_item("located");
    located.set_location(lib::introspection::location::Location(Hash128{9, 9}));
    const fnd::styles::Property wide = page_width();
    const std::vector<Content> bodies = {
        seq(many),
        seq({shared, space(), labelled, space(), located, space(), shared}),
        seq({list_item("a"), list_item("a"), parbreak(), text("par"), parbreak(), shared}),
        seq({text("a"), space(), styled(seq({shared, shared}), document_author()), parbreak(),
             styled(list_item("b"), wide)}),
    };
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        morla_realize::set_shared_start_tags(false);
        const TagView own = realized_tags(bodies[i]);
        morla_realize::set_shared_start_tags(true);
        const TagView one = realized_tags(bodies[i]);
        EXPECT_EQ(one.lines, own.lines) << i;
        EXPECT_GT(one.unfindable, 0u) << i;
        EXPECT_EQ(one.shared, one.unfindable) << i;
        EXPECT_EQ(own.shared, 0u) << i;
    }
    // The shared value itself is left as it was.
    EXPECT_FALSE(shared.location() || shared.is_rule_applied(0));
    EXPECT_EQ(shared.header().applied.words_view().size(), 0u);
}

// A paragraph realisation builds is located in place, not copied, and once
// the walk is over its piece shares the copy its start tag holds: its new
// body is held by that one element, as queries see it (the marked copy the
// walk went on with goes, and a copy made to locate it would have left the
// unprepared one in the arena until the layout ends). Paragraphs beside
// lists, in styled content, among regex matches.
TEST(Realize, ANewParagraphIsLocatedInPlaceOfACopy) {
    using lib::introspection::tag::TagElem;
    using lib::model::par::ParElem;
    const fnd::styles::Property wide = page_width();
    // Paragraphs of more than one piece: a paragraph of one has that piece,
    // held by the document too, as its body.
    const auto two = [](std::string_view a, std::string_view b) { return seq({text(a), space(), text(b)}); };
    const std::vector<Content> bodies = {
        seq({two("one", "two"), parbreak(), two("three", "four")}),
        seq({list_item("a"), parbreak(), two("par", "x"), parbreak(), enum_item("b"), two("after", "y")}),
        seq({styled(seq({two("a", "b"), parbreak(), two("c", "d")}), wide), parbreak(), two("e", "f")}),
        fnd::styles::content_styled_with_map(seq({text("xax"), parbreak(), two("a", "b")}), regex_rule("a")),
    };
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        Realization run;
        lib::model::DocumentInfo info;
        auto pieces = run(RealizeMode::document_root(info), bodies[i]);
        ASSERT_TRUE(pieces.is_ok()) << i;
        const auto& ps = pieces.value();
        std::size_t pars = 0;
        for (std::size_t k = 1; k < ps.size(); ++k) {
            const ParElem* par = ps[k].content->to_packed<ParElem>();
            if (!par) continue;
            ++pars;
            EXPECT_TRUE(ps[k].content->location()) << i;
            const TagElem* start = ps[k - 1].content->to_packed<TagElem>();
            ASSERT_TRUE(start && start->tag().elem()) << i;
            const Content& found = *start->tag().elem();
            ASSERT_TRUE(found.is<ParElem>()) << i;
            EXPECT_FALSE(found.is_rule_applied(0)) << i;
            EXPECT_EQ(found.location(), ps[k].content->location()) << i;
            EXPECT_TRUE(found.ptr_eq(*ps[k].content)) << i;
            EXPECT_TRUE(found.as<ParElem>().body.ptr_eq(par->body)) << i;
            EXPECT_EQ(par->body.header().arc_count(), 1u) << i;
        }
        EXPECT_GE(pars, 2u) << i;
    }
}

namespace {

Content spanned(Content c, std::uint64_t n) {
    c.set_span(morla_syntax::Span((std::uint64_t(1) << 48) | n));
    return c;
}

}  // namespace

// The spaces between a list's items go as each next item comes (the built
// list leaves them out): the pieces are those of the items written without
// them, for numbered, bullet and term lists, wide ones, labelled and styled
// items and a list's last spaces with what follows. Where the first item has
// no span, the first space's is the list's, as when they all stay.
TEST(Realize, SpacesBetweenListItemsGoAsTheNextComes) {
    using lib::model::enum_::EnumElem;
    const auto term = [](std::uint64_t n) {
        lib::model::terms::TermItem t;
        t.term = text("t");
        t.description = text("d");
        return spanned(content_new(std::move(t)), n);
    };
    std::uint64_t n = 100;
    const auto sp = [&] { return spanned(space(), n++); };
    Content labelled = spanned(enum_item("l"), 3);
    labelled.set_label(fnd::label::label_from_str("lab"));
    const Content e1 = spanned(enum_item("a"), 1), e2 = spanned(enum_item("b"), 2);
    const Content l1 = spanned(list_item("a"), 4), l2 = spanned(list_item("b"), 5);
    const Content wide = styled(e2, page_width());
    struct Case {
        std::vector<Content> spaced;
        std::vector<Content> plain;
    };
    const std::vector<Case> cases = {
        {{e1, sp(), e2, sp(), sp(), labelled, sp(), text("after")}, {e1, e2, labelled, sp(), text("after")}},
        {{l1, sp(), parbreak(), sp(), l2, sp(), parbreak(), l1, sp()},
         {l1, parbreak(), l2, parbreak(), l1, sp()}},
        {{term(6), sp(), term(7), sp(), sp()}, {term(6), term(7), sp(), sp()}},
        {{e1, sp(), wide, sp(), e1, sp(), l1, sp(), l2}, {e1, wide, e1, sp(), l1, l2}},
        {{text("x"), sp(), e1, sp(), e2, parbreak(), text("y")},
         {text("x"), sp(), e1, e2, parbreak(), text("y")}},
    };
    lib::model::DocumentInfo info;
    ContainerKind kind = ContainerKind::Block;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (RealizeMode mode : {RealizeMode::document_root(info), RealizeMode::container_body(kind)}) {
            Realization spaced, plain;
            EXPECT_EQ(spaced.lines(mode, seq(cases[i].spaced)), plain.lines(mode, seq(cases[i].plain))) << i;
        }
    }
    // A paragraph break between items still makes the list wide.
    Realization wide_run;
    EXPECT_NE(wide_run.lines(RealizeMode::document_root(info), seq(cases[1].spaced)).find("list(wide)"),
              std::string::npos);
    // Items without spans: the list takes the first space's.
    Realization run;
    auto pieces = run(RealizeMode::document_root(info), seq({enum_item("a"), sp(), enum_item("b"), sp()}));
    ASSERT_TRUE(pieces.is_ok());
    std::size_t lists = 0;
    for (const auto& p : pieces.value()) {
        if (!p.content->is<EnumElem>()) continue;
        ++lists;
        EXPECT_EQ(p.content->span().raw(), (std::uint64_t(1) << 48) | (n - 2));
    }
    EXPECT_EQ(lists, 1u);
}

// Realises `doc` as a document and as a container's body, handing each
// run and its pieces to `check`.
template <class F>
void in_document_and_container(const Content& doc, F&& check) {
    lib::model::DocumentInfo info;
    ContainerKind kind = ContainerKind::Block;
    for (RealizeMode mode : {RealizeMode::document_root(info), RealizeMode::container_body(kind)}) {
        Realization run;
        auto r = run(mode, doc);
        ASSERT_TRUE(r.is_ok());
        check(run, r.value());
    }
}

// A list's tags, set aside and let go as it closes, leave nothing in the
// arenas for the layout: they hold each item and a few contents besides
// (the runs the tags came back in, the tags that came back alone, the
// list), and the tags of what follows take the slots they left. Lists in a
// document and in a container, one after another with paragraphs between.
TEST(Realize, ListTagsLetGoLeaveNoSlotsInTheArenas) {
    const ItemsTaggedHere here;
    constexpr std::size_t kItems = 4000;
    const auto two = [](std::string_view a, std::string_view b) { return seq({text(a), space(), text(b)}); };
    std::vector<Content> body;
    for (std::size_t i = 0; i < kItems; ++i) {
        body.push_back(enum_item("x"));
        body.push_back(space());
    }
    body.push_back(parbreak());
    body.push_back(two("a", "b"));
    body.push_back(parbreak());
    for (std::size_t i = 0; i < kItems; ++i) {
        body.push_back(list_item("y"));
        body.push_back(space());
    }
    in_document_and_container(
        seq(std::move(body)), [&](Realization& run, const std::vector<lib::realize::StyledPiece>& pieces) {
            EXPECT_LT(run.arenas.contents_stored(), 2 * kItems + 64);
            // Every tag a piece refers to is held by the arenas.
            std::size_t tags = 0;
            for (const auto& p : pieces) tags += lib::introspection::tag::content_tags(*p.content).size();
            EXPECT_EQ(tags, 4 * kItems + 6);  // the items', the paragraph's and the two lists'
        });
}

// A list's tags, set aside while it is built, come back after it in their
// order (but the first, which comes before the group opens), each on the
// chain its item had: runs of items on one link between
// items each on a link of their own, in a document and in a container.
// The pairs side by side come back as runs of tags, a run for each chain.
TEST(Realize, ListTagsComeBackInOrderOnTheirItemsChains) {
    const ItemsTaggedHere here;
    using lib::introspection::tag::Tag;
    using lib::introspection::tag::TagElem;
    using lib::model::enum_::EnumElem;
    using lib::model::par::ParElem;
    const auto justify = [](bool on) {
        return fnd::element::property<ParElem, fnd::element::field_index_of<ParElem, &ParElem::justify>()>(
            on);
    };
    constexpr std::size_t kItems = 3000;
    const auto own_link = [](std::size_t i) { return i % 7 >= 3; };
    std::vector<Content> body;
    for (std::size_t i = 0; i < kItems; ++i) {
        body.push_back(own_link(i) ? styled(enum_item("x"), justify(i % 2 == 0)) : enum_item("x"));
        body.push_back(space());
    }
    in_document_and_container(
        seq(std::move(body)), [&](Realization&, const std::vector<lib::realize::StyledPiece>& pieces) {
            std::size_t at = pieces.size();
            for (std::size_t i = 0; i < pieces.size() && at == pieces.size(); ++i)
                if (pieces[i].content->is<EnumElem>()) at = i;
            ASSERT_LT(at, pieces.size());
            const auto& children = pieces[at].content->as<EnumElem>().children;
            ASSERT_EQ(children.size(), kItems);
            std::unordered_map<Hash128, std::size_t> item_of;
            for (std::size_t i = 0; i < kItems; ++i) item_of[children[i].location()->hash()] = i;
            // The items' tags, start and end of each in turn, after the list.
            std::vector<const lib::realize::StyledPiece*> tags;
            std::size_t runs = 0;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (pieces[i].content->is<lib::introspection::tag::TagRunElem>()) ++runs;
                for (const auto& t : lib::introspection::tag::content_tags(*pieces[i].content)) {
                    if (!item_of.count(t->location().hash())) continue;
                    // The first item's start tag comes before the group opens.
                    EXPECT_EQ(i > at, !tags.empty()) << i;
                    EXPECT_EQ(item_of[t->location().hash()], tags.size() / 2);
                    EXPECT_EQ(t->kind(), tags.size() % 2 == 0 ? Tag::Kind::Start : Tag::Kind::End);
                    tags.push_back(&pieces[i]);
                }
            }
            ASSERT_EQ(tags.size(), 2 * kItems);
            // The first item's end tag and the last one's start tag (its end
            // tag follows the group) stand alone; between them the runs.
            EXPECT_TRUE(tags[1]->content->is<TagElem>());
            EXPECT_TRUE(tags[2 * kItems - 2]->content->is<TagElem>());
            EXPECT_GT(runs, 0u);
            EXPECT_LT(runs, kItems);
            const auto same = [](const StyleChain& a, const StyleChain& b) { return a == b && a.id == b.id; };
            for (std::size_t i = 0; i < kItems; ++i) {
                const StyleChain& start = tags[2 * i]->chain();
                EXPECT_TRUE(same(start, tags[2 * i + 1]->chain())) << i;
                if (i + 1 < kItems) {
                    EXPECT_EQ(same(start, tags[2 * i + 2]->chain()), !own_link(i) && !own_link(i + 1)) << i;
                }
                EXPECT_EQ(start.len, own_link(i) ? 1u : 0u) << i;
                for (const auto* t : {tags[2 * i], tags[2 * i + 1]}) {
                    const StyleChain fresh(
                        std::span<const fnd::styles::StyleEntry>(t->chain().entries, t->chain().len),
                        t->chain().parent);
                    if (const auto digest = t->chain().digest.get()) {
                        EXPECT_EQ(*digest, fnd::styles::style_chain_digest(fresh)) << i;
                    }
                }
            }
        });
}
