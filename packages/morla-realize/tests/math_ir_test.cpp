// Resolution of equation content into math items through realisation: the
// cells of math tables and the bound on nesting.
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/math/accent.hpp"
#include "morla_library/math/attach.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/ir/debug.hpp"
#include "morla_library/math/ir/lines.hpp"
#include "morla_library/math/ir/resolve.hpp"
#include "morla_library/math/lr.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/math/underover.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_realize/realize.hpp"
#include "morla_utils/stack.hpp"

namespace {

namespace lib = morla_library;
namespace fnd = lib::foundations;
namespace ir = lib::math::ir;
using fnd::content::Content;
using fnd::content::content_new;
using fnd::styles::StyleChain;

// Checks how equation content is resolved into math items by comparing a text dump of the result,
// or the first error's message, with what is expected. Small helpers build the content. A
// `Resolution` holds the engine, arenas and style chain of one run, with realisation installed in
// its routines. Table tests call the cell resolver directly, while the others go through a whole
// equation. Contents nested very deeply are resolved inside `run_with_main_stack`, so that the
// nesting limit is met before the stack runs out.
Content sym(std::string_view s) { return content_new(fnd::symbol::SymbolElem{fnd::Str(s)}); }
Content seq(std::vector<Content> items) {
    morla_utils::CowVec<Content> v;
    for (Content& c : items) v.push_back(std::move(c));
    return fnd::content::sequence_new(std::move(v));
}
Content amp() { return lib::math::align_point_content(); }
Content br() { return content_new(lib::text::LinebreakElem{}); }
// The spans borrow the inner vectors, so `cells` must outlive every use of the result. The tests
// keep it in a named local for that reason.
std::vector<std::span<const Content>> rows_of(const std::vector<std::vector<Content>>& cells) {
    return {cells.begin(), cells.end()};
}
// Makes a span that stands for no real source text. Different numbers let a test tell which
// content a warning points at.
morla_syntax::Span span_at(std::uint64_t n) {
    return morla_syntax::span::span_from_number(morla_syntax::path::PathId(1), n);
}

// Member order matters: the engine is given the sink, route and routines declared before it, and
// `chain` borrows the entries of `display`, which must be built first. A copy of the object would
// still point into the one it was copied from, so each test makes its own in place.
struct Resolution {
    lib::diag::Sink sink;
    lib::engine::Route route;
    lib::engine::Routines routines;
    lib::engine::Engine engine;
    lib::realize::RealizeArenas arenas;
    fnd::styles::Styles display = fnd::styles::styles_from_one(
        lib::math::equation::math_size_property(lib::math::equation::MathSize::Display));
    StyleChain chain{display, nullptr};

    Resolution() {
        morla_realize::install_realize(routines);
        // The engine holds a pointer, so a routine that a test sets on `routines` after
        // construction still takes effect.
        engine.routines = &routines;
        engine.sink = sink;
        engine.route = route;
    }
    // Resolves `body` as the content of an equation and returns the dump, or "error: " and the
    // message of the first diagnostic. Folding both into one string lets a test compare either
    // outcome with a single check.
    std::string equation(Content body) {
        lib::math::equation::EquationElem eq;
        eq.body = std::move(body);
        auto r = ir::create_math_ir(content_new(std::move(eq)), engine,
                                    lib::introspection::locator::Locator(), arenas, chain);
        if (r.is_err()) return "error: " + std::string(r.error()[0].message.view());
        return ir::math_ir_debug(r.value());
    }
};

TEST(MathTable, CellsArePaddedColumnByColumnAndResolvedSmallerAndCramped) {
    Resolution run;
    ir::MathResolveContext ctx(run.engine, lib::introspection::locator::Locator(), run.arenas);
    // An alignment point splits a cell into parts. The first column has "a", "b" against "d", so
    // it is two parts wide. In the second, "e & = f &" has three, the last one empty after the
    // trailing point, so "c" gets two empty parts to match.
    const std::vector<std::vector<Content>> cells{
        {seq({sym("a"), amp(), sym("b")}), sym("c")},
        {sym("d"), seq({sym("e"), amp(), sym("="), sym("f"), amp()})}};
    auto table = ir::resolve_table_cells(ctx, run.chain, rows_of(cells), morla_syntax::Span(), 2, 1,
                                         std::nullopt, {}, "cells");
    ASSERT_TRUE(table.is_ok()) << table.error()[0].message.view();
    // Padding shows as a group with nothing under it. A part of one item stands alone, while "="
    // and "f" share a part and so come as a group of two. The table keeps display size and its
    // cells drop to text size.
    EXPECT_EQ(
        ir::math_ir_debug(table.value()),
        "table 2x2 align=right alt=1 size=display\n"
        "  r0c0p0: glyph \"𝑎\" U+1D44E class=alphabetic size=text cramped\n"
        "  r0c0p1: glyph \"𝑏\" U+1D44F class=alphabetic size=text cramped\n"
        "  r0c1p0: glyph \"𝑐\" U+1D450 class=alphabetic size=text cramped\n"
        "  r0c1p1: group size=text cramped\n"
        "  r0c1p2: group size=text cramped\n"
        "  r1c0p0: glyph \"𝑑\" U+1D451 class=alphabetic size=text cramped\n"
        "  r1c0p1: group size=text cramped\n"
        "  r1c1p0: glyph \"𝑒\" U+1D452 class=alphabetic size=text cramped\n"
        "  r1c1p1: group size=text cramped\n"
        "    glyph \"=\" U+003D class=relation size=text cramped limits=always lspace=thick rspace=thick "
        "suppress-left\n"
        "    glyph \"𝑓\" U+1D453 class=alphabetic size=text cramped\n"
        "  r1c1p2: group size=text cramped\n");
    EXPECT_TRUE(run.sink.warnings().empty());
}

TEST(MathTable, LineBreaksAreDroppedWithOneWarningPerCell) {
    Resolution run;
    ir::MathResolveContext ctx(run.engine, lib::introspection::locator::Locator(), run.arenas);
    // Two breaks in this cell must give one warning, and the single trailing break of the next
    // cell must give one as well. The third cell has none, so three cells make two warnings.
    Content first = seq({sym("a"), br(), sym("b"), br(), sym("c")});
    first.set_span(span_at(10));
    Content second = seq({sym("d"), br()});
    second.set_span(span_at(20));
    const std::vector<std::vector<Content>> cells{{first}, {second}, {sym("e")}};
    // The last argument is the word that ends the warning's text, which is why "branches" is
    // expected there.
    auto table = ir::resolve_table_cells(ctx, run.chain, rows_of(cells), morla_syntax::Span(), 2, 0,
                                         std::nullopt, {}, "branches");
    ASSERT_TRUE(table.is_ok());
    const auto& warnings = run.sink.warnings();
    ASSERT_EQ(warnings.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(warnings[i].message.view(), "linebreaks are ignored in branches");
        ASSERT_EQ(warnings[i].hints.size(), 1u);
        EXPECT_EQ(warnings[i].hints[0].text.view(), "use commas instead to separate each line");
    }
    // Each warning carries the span of its whole cell, in the order of the cells.
    EXPECT_EQ(warnings[0].span.span.raw(), span_at(10).raw());
    EXPECT_EQ(warnings[1].span.span.raw(), span_at(20).raw());
    const std::string out = ir::math_ir_debug(table.value());
    EXPECT_EQ(out.find("linebreak"), std::string::npos) << out;
}

// A stand-in for the HTML target's routine: strong text is MathML there.
std::optional<fnd::Value> strong_as_mathml(const Content& c, const StyleChain&) {
    // Answers for strong text alone and ignores the chain, so it says the same for both targets.
    // The difference the test expects therefore comes from the resolver, not from this routine.
    if (!c.is<lib::model::strong::StrongElem>()) return std::nullopt;
    return fnd::Value::from_content(c.as<lib::model::strong::StrongElem>().body);
}

TEST(MathResolve, MathmlElementsResolveTheirBodyOnlyForHtml) {
    Content strong = content_new(lib::model::strong::StrongElem{std::nullopt, sym("x")});
    for (bool html : {false, true}) {
        Resolution run;
        run.routines.html_elem_field = &strong_as_mathml;
        if (html) {
            // Adding a property changes the entries that `chain` borrows and their number, so the
            // chain has to be made again from `display`. Without that, the run would not reliably
            // see the HTML target.
            run.display.push(fnd::styles::Property::make(fnd::content::element_of<fnd::content::TargetElem>(),
                                                         0, fnd::target::Target::Html));
            run.chain = StyleChain(run.display, nullptr);
        }
        // Strong text is located: its tags come along.
        EXPECT_EQ(run.equation(strong), html ? "group size=display\n"
                                               "  tag start loc#1\n"
                                               "  mathml-element size=display\n"
                                               "    body: glyph \"𝑥\" U+1D465 class=alphabetic size=display\n"
                                               "  tag end loc#1\n"
                                             : "group size=display\n"
                                               "  tag start loc#1\n"
                                               "  mathml-element size=display\n"
                                               "  tag end loc#1\n");
    }
    // Without the routine the same content is external.
    Resolution plain;
    // A new `Resolution` is used because the ones in the loop had the routine set. The tags are
    // still there, now around an external item.
    EXPECT_EQ(plain.equation(strong),
              "group size=display\n  tag start loc#1\n  external loc#2 size=display keeps-spaces\n  tag end "
              "loc#1\n");
}

// On the stack the limits are sized for, whatever the test thread's.
TEST(MathResolve, DeepNestingIsTheDepthErrorNotACrash) {
    // The first depth must resolve and the other two must be refused. The last is far too deep for
    // a resolver that recursed without a limit.
    for (int depth : {255, 1500, 100000}) {
        Content c = sym("x");
        c.set_span(span_at(5));
        for (int i = 0; i < depth; ++i) {
            Content o = content_new(lib::math::underover::OverlineElem{c});
            o.set_span(span_at(100));
            c = std::move(o);
        }
        // Only the resolving runs in here. The nested content is built before and dropped after,
        // on the test's own stack.
        morla_utils::run_with_main_stack([&] {
            Resolution run;
            const std::string out = run.equation(c);
            if (depth == 255) {
                // `rfind` with position 0 looks at the start alone, so this checks that the dump
                // begins with the outermost overline.
                EXPECT_EQ(out.rfind("line above", 0), 0u);
            } else {
                EXPECT_EQ(out, "error: maximum math nesting depth exceeded") << depth;
            }
        });
    }
}

// Each wrapper resolves its part one level down: past the limit it is the
// depth error, whether or not an `lr` unwraps its inner group.
TEST(MathResolve, DeepWrappersAreTheDepthErrorNotACrash) {
    using Wrap = Content (*)(Content);
    // Each entry nests through a different part of an element, and its name is printed when a
    // check fails. The lambdas capture nothing, which is what lets them convert to the plain
    // function pointer `Wrap`.
    const std::pair<const char*, Wrap> wraps[] = {
        {"lr",
         [](Content c) {
             return content_new(lib::math::lr::LrElem{std::nullopt, seq({sym("("), c, sym(")")})});
         }},
        {"lr 150%",
         [](Content c) {
             // There are no delimiters here, so each `lr` holds the next one directly, whereas the
             // entry above puts a parenthesised group between them.
             return content_new(
                 lib::math::lr::LrElem{lib::layout::Rel::from_ratio(lib::layout::Ratio(1.5)), c});
         }},
        {"accent",
         [](Content c) {
             return content_new(lib::math::accent::AccentElem{c, {U'\u0302'}, std::nullopt, std::nullopt});
         }},
        {"underbrace", [](Content c) {
             // The nesting goes through the annotation while the body stays a single "x", so the
             // limit has to count annotations too.
             lib::math::underover::UnderbraceElem e;
             e.body = sym("x");
             e.annotation.emplace(c);
             return content_new(std::move(e));
         }}};
    for (const auto& [name, wrap] : wraps) {
        for (int depth : {100, 100000}) {
            Content c = sym("x");
            for (int i = 0; i < depth; ++i) c = wrap(c);
            morla_utils::run_with_main_stack([&] {
                Resolution run;
                const std::string out = run.equation(c);
                // One hundred levels must pass for every wrapper, so the limit may not be reached
                // early by a wrapper that uses up several levels at once.
                if (depth == 100) {
                    EXPECT_EQ(out.find("error"), std::string::npos) << name;
                } else {
                    EXPECT_EQ(out, "error: maximum math nesting depth exceeded") << name;
                }
            });
        }
    }
}

// Every middle delimiter of a long group is claimed in one pass.
TEST(MathResolve, LrClaimsEveryMiddleDelimiter) {
    // Large enough to expose repeated scanning: one pass over the 200,000 inner items for each of
    // the 100,000 delimiters would be 20 billion steps.
    constexpr std::size_t kMids = 100000;
    std::vector<Content> parts{sym("(")};
    for (std::size_t i = 0; i < kMids; ++i) {
        parts.push_back(content_new(lib::math::lr::MidElem{sym("|")}));
        parts.push_back(sym("x"));
    }
    parts.push_back(sym(")"));
    Resolution run;
    lib::math::equation::EquationElem eq;
    eq.body = content_new(lib::math::lr::LrElem{std::nullopt, seq(std::move(parts))});
    // Calls the resolver directly instead of through `equation`, because the checks below look
    // into the items themselves rather than at a dump.
    auto r = ir::create_math_ir(content_new(std::move(eq)), run.engine,
                                lib::introspection::locator::Locator(), run.arenas, run.chain);
    ASSERT_TRUE(r.is_ok());
    const auto& fence = *std::get<std::unique_ptr<ir::FencedPayload>>(r.value().payload());
    ASSERT_TRUE(fence.open && fence.close);
    const auto& items = std::get<ir::MathItem>(fence.body).get_if<ir::GroupPayload>()->items;
    // The sequence has 200,002 parts. The two parentheses become the fence's `open` and `close`,
    // which leaves a bar and an "x" for each of the 100,000 pairs.
    ASSERT_EQ(items.size(), 2 * kMids);
    std::size_t claimed = 0;
    // An item counts when it is a glyph with `mid` set to 1 and an explicit vertical stretch. The
    // "x" glyphs must not meet this, or the total would pass `kMids`.
    for (const ir::MathItem& item : items)
        if (const ir::GlyphItem* g = item.glyph(); g && g->mid == 1 && g->vertical_stretch.explicit_)
            ++claimed;
    EXPECT_EQ(claimed, kMids);
}

// Nested bases resolve by calling the attachment resolver itself: each
// level counts toward the nesting limit, and what an outer level gives
// moves inward level by level.
TEST(MathResolve, NestedAttachmentsCountTowardTheNestingLimit) {
    // Wraps "x" in `depth` attachments, each the base of the next. With `top` every level carries
    // an "a" on top; without it a level has a base and nothing else.
    const auto chain = [](int depth, bool top) {
        Content c = sym("x");
        for (int i = 0; i < depth; ++i) {
            lib::math::attach::AttachElem a;
            a.base = std::move(c);
            if (top) a.t = std::optional<Content>(sym("a"));
            c = content_new(std::move(a));
        }
        return c;
    };
    for (int depth : {1500, 100000}) {
        const Content c = chain(depth, true);
        morla_utils::run_with_main_stack([&] {
            Resolution run;
            EXPECT_EQ(run.equation(c), "error: maximum math nesting depth exceeded") << depth;
        });
    }
    // Only the outermost of 200 levels has a top-left: it reaches the base,
    // and the levels around it, left with nothing, add no wrapper.
    lib::math::attach::AttachElem outer;
    // These 199 bare levels and `outer` make the 200, few enough to stay under the nesting limit.
    outer.base = chain(199, false);
    outer.tl = std::optional<Content>(sym("3"));
    const Content c = content_new(std::move(outer));
    morla_utils::run_with_main_stack([&] {
        Resolution run;
        // One scripts item with the glyph as its direct base shows that the 199 bare levels left
        // no trace. The "3" is at script size, while the base keeps display size.
        EXPECT_EQ(run.equation(c),
                  "scripts class=alphabetic size=display\n"
                  "  base: glyph \"𝑥\" U+1D465 class=alphabetic size=display\n"
                  "  tl: glyph \"3\" U+0033 class=normal size=script\n");
    });
}

}  // namespace
