// A document's content that a compile lets go once a pass finds the pages'
// bodies it realised still good, and makes again for a pass that does not.
#include "morla_layout/pages/document_content.hpp"

#include <memory>
#include <optional>

#include "compile_support.hpp"
#include "morla_layout/layout.hpp"

namespace {

using namespace compile_test;
using lib::foundations::content::Content;
using morla_layout::pages::DocumentContent;
using IntrospectorRef = std::shared_ptr<const lib::introspection::introspector::Introspector>;

// Numbered pages (their footers take a second pass) and a body whose one
// read of the introspector answers alike on the empty one and on the
// document's own: it has no element labelled <y>.
std::string numbered_list() {
    std::string text = "#set page(height: 6cm, numbering: \"1\")\n#context [Marks: #query(<y>).len()]\n";
    for (int i = 1; i <= 40; ++i) text += "+ Item " + std::to_string(i) + " of a list on numbered pages.\n";
    return text;
}

// Lays the content out once under `introspector` with the test world.
diag::SourceResult<morla_layout::pages::PagedDocument> layout_under(const FontWorld& world,
                                                                    const IntrospectorRef& introspector,
                                                                    DocumentContent& content) {
    diag::Sink sink;
    const lib::engine::Route route;
    lib::engine::Engine e;
    e.routines = &morla::system_routines();
    e.world = world;
    e.route = route;
    e.introspector = lib::engine::TrackedIntrospector(*introspector);
    e.sink = lib::engine::TrackedSink(sink);
    return morla_layout::layout_document(e, content, lib::foundations::styles::StyleChain());
}

TEST(DocumentContent, GoesOnceAPassFindsTheBodiesStillGoodAndComesBackForOneThatDoesNot) {
    const std::string text = numbered_list();
    const std::string expected = full_dump(compile_source(text));
    const FontWorld world;
    const morla_syntax::Source source = morla_test::main_source(text);
    diag::Sink sink;
    std::optional<Content> probe;
    int remade = 0;
    std::optional<DocumentContent> content;
    {
        auto evaluated = morla::evaluate_document(world, source, sink);
        ASSERT_TRUE(evaluated.is_ok());
        probe = evaluated.value();
        content.emplace(std::move(evaluated).value(), [&]() -> diag::SourceResult<Content> {
            ++remade;
            diag::Sink given;
            return morla::evaluate_document(world, source, given);
        });
    }
    // The evaluation's cache keeps the content too.
    platform_memo::evict(0);
    std::vector<bool> held;
    std::optional<morla_layout::pages::PagedDocument> doc;
    const morla::LayoutStep step = [&](lib::engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        MORLA_TRY_ASSIGN(auto laid,
                         morla_layout::layout_document(e, *content, lib::foundations::styles::StyleChain()));
        held.push_back(content->held());
        IntrospectorRef introspector = laid.introspector;
        doc = std::move(laid);
        return introspector;
    };
    auto passes = morla::run_compile_loop(world, sink, step);
    ASSERT_TRUE(passes.is_ok());
    ASSERT_EQ(passes.value(), 2u);
    // Realised in the first pass, found as it stands in the second: the
    // content went there, and nothing else keeps it.
    EXPECT_EQ(held, (std::vector<bool>{true, false}));
    EXPECT_EQ(remade, 0);
    EXPECT_TRUE(probe->is_unique());
    EXPECT_EQ(full_dump(Outcome{std::move(*doc), diag::sink_into_warnings(std::move(sink))}), expected);

    // Under an introspector that has two elements labelled <y>, the body
    // reads otherwise and is realised anew, from the content made again.
    Outcome other = compile_source("#metadata(1) <y>\n#metadata(2) <y>\n");
    ASSERT_TRUE(other.doc.is_ok());
    const IntrospectorRef foreign = other.doc.value().introspector;
    auto again = layout_under(world, foreign, *content);
    ASSERT_TRUE(again.is_ok());
    EXPECT_EQ(remade, 1);
    EXPECT_TRUE(content->held());
    DocumentContent kept(*probe);
    auto plain = layout_under(world, foreign, kept);
    ASSERT_TRUE(plain.is_ok());
    EXPECT_EQ(morla_layout::dump_document(again.value()), morla_layout::dump_document(plain.value()));
    EXPECT_NE(morla_layout::dump_document(again.value()).find("Marks: 2"), std::string::npos);
}

// Content with no way to make it again is kept; content made again is
// kept until let go again, and a failure to make it is the caller's error.
TEST(DocumentContent, KeptWithoutAWayBackAndMadeAgainOnceAsked) {
    const FontWorld world;
    diag::Sink sink;
    auto first = morla::evaluate_document(world, morla_test::main_source("One text."), sink);
    ASSERT_TRUE(first.is_ok());
    DocumentContent kept(first.value());
    kept.let_go();
    EXPECT_TRUE(kept.held());
    int remade = 0;
    DocumentContent again(first.value(), [&]() -> diag::SourceResult<Content> {
        ++remade;
        return first.value();
    });
    const morla_utils::Hash128 key = again.hash();
    again.let_go();
    EXPECT_FALSE(again.held());
    ASSERT_TRUE(again.get().is_ok());
    ASSERT_TRUE(again.get().is_ok());
    EXPECT_EQ(remade, 1);
    EXPECT_TRUE(again.held());
    EXPECT_EQ(again.hash(), key);
    DocumentContent failing(first.value(), [&]() -> diag::SourceResult<Content> {
        return morla_utils::err(diag::error_at_span_list(morla_syntax::Span(), "gone"));
    });
    failing.let_go();
    EXPECT_TRUE(failing.get().is_err());
    EXPECT_FALSE(failing.held());
}

}  // namespace
