// The HTML target's costs: CSS text of lengths and colours, and realising
// a prose document for HTML beside realising it for paged output (every
// paragraph's body realised as layout would, no layout).
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "morla/compile.hpp"
#include "morla/document.hpp"
#include "morla/html_document.hpp"
#include "morla_html/css/encode.hpp"
#include "morla_html/typed/attr_type.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/paged_introspector.hpp"
#include "morla_library/model/document_info.hpp"
#include "morla_library/model/par.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "no_files_world.hpp"

namespace {

namespace lib = morla_library;
namespace rz = lib::realize;
using lib::foundations::content::Content;

void BM_CssRelLength(benchmark::State& state) {
    // All three parts are non-zero, 50%, 1.25em and 1270 raw units (10pt), so each pass writes a
    // calc() sum of three terms and not the shorter text of a single one.
    const lib::layout::Rel rel{lib::layout::Ratio(0.5),
                               lib::layout::Length{lib::layout::Abs::raw(1270), lib::layout::Em(1.25)}};
    for (auto _ : state) {
        morla_utils::CompactStr out;
        morla_html::css::write_rel_length(out, rel);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CssRelLength)->Name("HtmlCss/rel_length");

void BM_CssColor(benchmark::State& state) {
    // The colours take different ways through the writer: plain red fits the short hex form, the
    // second has fractional channels and an alpha of one half and so needs percentages, and the
    // third is in Oklch, with a hue angle to write.
    const lib::visualize::Color colors[] = {
        lib::visualize::Color::in_space(lib::visualize::ColorSpace::Srgb, {1, 0, 0, 1}),
        lib::visualize::Color::in_space(lib::visualize::ColorSpace::Srgb, {0.1f, 0.2f, 0.3f, 0.5f}),
        lib::visualize::Color::in_space(lib::visualize::ColorSpace::Oklch, {0.5f, 0.1f, 270, 1}),
    };
    // The benchmark argument is an index into the array, so the Arg values registered below must
    // stay within 0 to 2.
    const auto& color = colors[state.range(0)];
    for (auto _ : state) {
        morla_utils::CompactStr out;
        morla_html::css::write_color(out, color);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CssColor)->Name("HtmlCss/color")->Arg(0)->Arg(1)->Arg(2);

// One call of `html.img` with four typed attributes, arguments built anew
// each time as the evaluator would.
void BM_TypedImg(benchmark::State& state) {
    // The record is looked up once, ahead of the timed loop. The pointer refers to an entry of the
    // function table itself, which is why the loop binds f by reference and not by copy.
    const lib::foundations::native::NativeFuncRecord* img = nullptr;
    for (const auto& f : morla_html::typed::typed_element_funcs())
        if (f.name == "img") img = &f;
    lib::engine::Engine engine;
    const lib::foundations::context::Context context;
    // The name strings are built once out here, so a pass pays for the argument list and its
    // values but not for making the names from literals.
    const morla_utils::CompactStr names[] = {"src", "alt", "width", "height"};
    for (auto _ : state) {
        lib::foundations::args::Args args;
        args.push_named(names[0], {}, lib::foundations::Value::from_str("photo.png"));
        args.push_named(names[1], {}, lib::foundations::Value::from_str("A photo"));
        args.push_named(names[2], {}, lib::foundations::Value::from_int(640));
        args.push_named(names[3], {}, lib::foundations::Value::from_int(480));
        auto out = lib::foundations::native::native_call(*img, engine, context, args);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypedImg)->Name("HtmlTyped/img");

using test_world::NoFiles;

// 200 paragraphs of prose with emphasis, strong text and a heading every
// ten.
Content prose(const NoFiles& world) {
    // A heading is written when i is a multiple of ten, which gives 20 headings, from Section 0 at
    // i = 0 to Section 19 at i = 190. Blank lines end each heading and paragraph, so the 200
    // blocks of text stay separate paragraphs.
    std::string text;
    for (int i = 0; i < 200; ++i) {
        if (i % 10 == 0) text += "= Section " + std::to_string(i / 10) + "\n\n";
        text +=
            "Lorem ipsum dolor sit amet, *consectetur* adipiscing elit, sed do eiusmod tempor _incididunt_ "
            "ut "
            "labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco.\n\n";
    }
    // The source needs a file id, so a project path is interned for it. The text itself comes from
    // memory and not from the world.
    auto id = morla_syntax::path::path_id_intern(morla_syntax::path::RootedPath{
        morla_syntax::path::PathRoot::project(), morla_syntax::path::vpath_new("/main.mrl").value()});
    const morla_syntax::Source source = morla_syntax::source::source_new(id.value(), text);
    lib::diag::Sink sink;
    // Taking the value at once relies on the evaluation succeeding, so the prose above must stay
    // valid markup.
    return morla::evaluate_document(world, source, sink).value();
}

// Evaluation happens once before the loop, so the time covers realisation alone. The paged
// benchmark below starts from the same content, which makes the two times comparable.
void BM_HtmlRealizeProse(benchmark::State& state) {
    const NoFiles world;
    const Content doc = prose(world);
    for (auto _ : state) {
        // A new sink for each pass keeps diagnostics from piling up over the iterations.
        lib::diag::Sink sink;
        auto out = morla::realize_html_document(world, doc, sink);
        // A failed realisation may stop early and look fast, so the run is marked as an error and
        // not reported as a normal time.
        if (out.is_err()) state.SkipWithError("realisation failed");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_HtmlRealizeProse)->Name("HtmlRealize/prose")->Unit(benchmark::kMillisecond);

// Runs the paged realisation inside the compile loop, with a step that does the realising but no
// layout. The step realises the document root into pieces, then the body of each paragraph among
// them.
void BM_PagedRealizeProse(benchmark::State& state) {
    const NoFiles world;
    const Content doc = prose(world);
    for (auto _ : state) {
        lib::diag::Sink sink;
        const morla::LayoutStep step = [&](lib::engine::Engine& e)
            -> lib::diag::SourceResult<std::shared_ptr<const morla::Introspector>> {
            // The arenas serve both the root and the paragraph realisations. They are declared
            // before the pieces, so they are destroyed after them.
            rz::RealizeArenas arenas;
            lib::introspection::locator::SiblingLocator locator{lib::introspection::locator::Locator()};
            lib::model::DocumentInfo info;
            MORLA_TRY_ASSIGN(std::vector<rz::StyledPiece> pieces,
                             e.routines_ref().realize(rz::RealizeMode::document_root(info), e, locator,
                                                      arenas, doc, rz::StyleChain()));
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                // Pieces that are not paragraphs, such as headings, have no second realisation
                // here and are passed over.
                const auto* par = pieces[i].content->to_packed<lib::model::par::ParElem>();
                if (!par) continue;
                // Each paragraph gets a locator of its own, keyed by its index i, so that the
                // paragraphs do not share one location key.
                lib::introspection::locator::SiblingLocator inner{
                    lib::introspection::locator::Locator(morla_utils::Hash128{i, 1}, nullptr)};
                // The body is realised under the style chain of its own piece, whereas the root
                // above started from an empty chain.
                MORLA_TRY_ASSIGN(std::vector<rz::StyledPiece> body,
                                 e.routines_ref().realize(rz::RealizeMode::paragraph(), e, inner, arenas,
                                                          par->body, pieces[i].chain()));
                // Nothing uses the body afterwards, so it is marked as needed to keep the compiler
                // from dropping the work.
                benchmark::DoNotOptimize(body);
            }
            // The compile loop expects an introspector from every step. As nothing was laid out,
            // this one is built from an empty input.
            return std::shared_ptr<const morla::Introspector>(
                std::make_shared<lib::introspection::introspector::PagedIntrospector>(
                    lib::introspection::introspector::PagedIntrospectorInput{}));
        };
        auto out = morla::run_compile_loop(world, sink, step);
        if (out.is_err()) state.SkipWithError("realisation failed");
    }
}
BENCHMARK(BM_PagedRealizeProse)->Name("PagedRealize/prose")->Unit(benchmark::kMillisecond);

}  // namespace
