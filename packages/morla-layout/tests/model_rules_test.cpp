// What the paged rules of quotes and figures build.
#include <gtest/gtest.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/place.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/cite.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/quote.hpp"
#include "morla_library/text/space.hpp"
#include "rules/model.hpp"

namespace {

namespace lib = morla_library;
namespace fc = lib::foundations::content;
using lib::foundations::styles::StyleChain;
using lib::model::quote::QuoteElem;

// The content must already be known to be a sequence, as nothing is tested here. The result refers
// into the argument, so callers keep that content alive while they use it.
const fc::SequenceElem& seq(const fc::Content& c) { return c.as<fc::SequenceElem>(); }

TEST(ModelPagedRules, BlockQuoteIsPaddedWithItsAttributionBelow) {
    lib::engine::Engine engine;
    QuoteElem q;
    q.block = true;
    // The outer optional marks the field as set, and the inner value holds either content or a
    // label. Empty content is still an attribution, so the rule has to build a block for it.
    q.attribution = std::optional<QuoteElem::Attribution>(QuoteElem::Attribution(fc::Content::empty()));
    q.body = lib::text::space_content();
    auto out = morla_layout::rules::quote_rule(fc::content_new(std::move(q)), engine, StyleChain());
    ASSERT_TRUE(out.is_ok());
    ASSERT_TRUE(out->is<lib::layout::pad::PadElem>());
    const auto& pad = out->as<lib::layout::pad::PadElem>();
    // The rule writes no amounts into the element, so all four sides must still be unset.
    EXPECT_FALSE(pad.left || pad.right || pad.top || pad.bottom);
    // The quote's block, weak spacing of 0.9em, then the attribution's block.
    const auto& parts = seq(pad.body).children;
    // An assertion, not an expectation, because the lines below index up to 2 and would read past
    // the end of a shorter list.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_TRUE(parts[0].is<lib::layout::container::BlockElem>());
    const auto& v = parts[1].as<lib::layout::spacing::VElem>();
    EXPECT_EQ(v.weak, std::optional<bool>(true));
    EXPECT_TRUE(parts[2].is<lib::layout::container::BlockElem>());
}

// Here the block field is left unset, so the quote takes the inline form. A label attribution then
// gives three parts: the quoted body, a space and a citation whose key is that label.
TEST(ModelPagedRules, InlineQuoteCitesALabelAttribution) {
    lib::engine::Engine engine;
    QuoteElem q;
    q.attribution = std::optional<QuoteElem::Attribution>(
        QuoteElem::Attribution(lib::foundations::label::label_from_str("source")));
    q.body = lib::text::space_content();
    auto out = morla_layout::rules::quote_rule(fc::content_new(std::move(q)), engine, StyleChain());
    ASSERT_TRUE(out.is_ok());
    const auto& parts = seq(*out).children;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_TRUE(parts[1].is<lib::text::SpaceElem>());
    EXPECT_EQ(parts[2].as<lib::model::cite::CiteElem>().key,
              lib::foundations::label::label_from_str("source"));

    // A content attribution is not shown inline.
    QuoteElem plain;
    plain.attribution = std::optional<QuoteElem::Attribution>(QuoteElem::Attribution(fc::Content::empty()));
    plain.body = lib::text::space_content();
    auto shown = morla_layout::rules::quote_rule(fc::content_new(std::move(plain)), engine, StyleChain());
    ASSERT_TRUE(shown.is_ok());
    // The conditions are joined by short-circuit, so index 2 is read only from a sequence of
    // exactly three. The result may have another shape; what must not appear is a citation in
    // third place.
    EXPECT_FALSE(shown->is<fc::SequenceElem>() && seq(*shown).children.size() == 3 &&
                 seq(*shown).children[2].is<lib::model::cite::CiteElem>());
}

// A figure with a placement comes back as a floating place element around a block. The figure
// gives only a vertical alignment, so the rule has to derive the full one: auto stays auto, while
// top becomes center and top.
TEST(ModelPagedRules, PlacedFiguresFloat) {
    using lib::foundations::smart::Smart;
    using lib::layout::VAlignment;
    using lib::model::figure::FigureElem;
    lib::engine::Engine engine;
    struct Case {
        Smart<VAlignment> placement;
        Smart<lib::layout::Alignment> alignment;
    };
    const Case cases[] = {
        {Smart<VAlignment>::auto_(), Smart<lib::layout::Alignment>::auto_()},
        {Smart<VAlignment>::custom(VAlignment::Top),
         Smart<lib::layout::Alignment>::custom(
             lib::layout::Alignment::both(lib::layout::HAlignment::Center, VAlignment::Top))},
    };
    for (const Case& k : cases) {
        FigureElem f;
        // The outer optional says the field was set at all, and the inner value tells auto from a
        // given side. Auto is therefore a real placement here, not the same as leaving the field
        // out.
        f.placement = std::optional<Smart<VAlignment>>(k.placement);
        auto out = morla_layout::rules::figure_rule(fc::content_new(std::move(f)), engine, StyleChain());
        ASSERT_TRUE(out.is_ok());
        const auto& place = out->as<lib::layout::place::PlaceElem>();
        EXPECT_EQ(place.float_, std::optional<bool>(true));
        // The alignment is optional in the place element, so its presence is tested before it is
        // dereferenced.
        EXPECT_TRUE(place.alignment && *place.alignment == k.alignment);
        EXPECT_TRUE(place.body.is<lib::layout::container::BlockElem>());
    }
}

}  // namespace
