// Evaluation, then the compile loop over document layout.
#include "morla/document.hpp"

#include <optional>

#include "morla/compile.hpp"
#include "morla_eval/foundations_library.hpp"
#include "morla_eval/lib.hpp"
#include "morla_html/rules.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/rules.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/counter_elems.hpp"
#include "morla_library/introspection/metadata.hpp"
#include "morla_library/introspection/state.hpp"
#include "morla_library/model/asset.hpp"
#include "morla_library/model/document.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_realize/realize.hpp"
#include "morla_timing/timing.hpp"

namespace morla {

namespace diag = morla_library::diag;
namespace engine = morla_library::engine;
using morla_layout::pages::PagedDocument;

namespace {

namespace nr = morla_library::native_rules;

// The native show rules the system has so far: context elements show what
// their function gives and counter displays their numbers; updates and
// metadata and outline prefix records show nothing; an asset and a
// constructed document are errors outside bundles; then the paged rules and
// the HTML target's.
nr::NativeRuleMap system_native_rules() {
    namespace fc = morla_library::foundations::content;
    using morla_library::foundations::target::Target;
    nr::NativeRuleMap map;
    for (Target target : {Target::Paged, Target::Html, Target::Bundle}) {
        nr::native_rule_add(map, fc::element_of<fc::ContextElem>(), target,
                            &morla_library::foundations::context::context_elem_show);
        nr::native_rule_add(map, fc::element_of<morla_library::introspection::counter::CounterDisplayElem>(),
                            target, &morla_library::introspection::counter::counter_display_rule);
        nr::native_rule_add(map, fc::element_of<morla_library::introspection::counter::CounterUpdateElem>(),
                            target, &nr::empty_rule);
        nr::native_rule_add(map, fc::element_of<morla_library::introspection::state::StateUpdateElem>(),
                            target, &nr::empty_rule);
        nr::native_rule_add(map, fc::element_of<morla_library::introspection::metadata::MetadataElem>(),
                            target, &nr::empty_rule);
        nr::native_rule_add(map, fc::element_of<morla_library::model::outline::PrefixInfo>(), target,
                            &nr::empty_rule);
    }
    for (Target target : {Target::Paged, Target::Html}) {
        nr::native_rule_add(map, fc::element_of<morla_library::model::asset::AssetElem>(), target,
                            &nr::asset_rule);
        nr::native_rule_add(map, fc::element_of<morla_library::model::document::DocumentElem>(), target,
                            &nr::document_rule);
    }
    morla_layout::register_paged_rules(map);
    morla_html::rules::register_html_rules(map);
    return map;
}

}  // namespace

const engine::Routines& system_routines() noexcept {
    static const engine::Routines routines = [] {
        engine::Routines r = morla_eval::eval_routines();
        r.native_rules = &system_native_rules;
        r.html_module = &morla_html::html_module;
        r.html_elem_field = &morla_html::listed_elem_body;
        r.html_elem = &morla_html::elem_construct;
        r.color_wrap = &morla_html::color_wrap;
        morla_realize::install_realize(r);
        morla_layout::install_layout_routines(r);
        return r;
    }();
    return routines;
}

namespace {

// The standard library with the system's routines. Closures keep a pointer
// to the library they were made under and are called long after the
// evaluation that made them (show rules and context bodies, during layout),
// and memoised evaluations are keyed by its address: so there is one, for
// the life of the process.
const morla_eval::Library& system_library() {
    static const morla_eval::Library library{morla_eval::foundations_library().scopes, &system_routines()};
    return library;
}

}  // namespace

diag::SourceResult<morla_library::foundations::content::Content> evaluate_document(
    const morla_library::world::World& world, const morla_syntax::Source& source, diag::Sink& sink) {
    const engine::Route route;
    MORLA_TRY_ASSIGN(morla_library::foundations::module::Module module,
                     morla_eval::eval(world, system_library(), morla_eval::Traced(), sink, route, source));
    return module.content();
}

diag::SourceResult<std::size_t> run_compile_loop(const morla_library::world::World& world, diag::Sink& sink,
                                                 const LayoutStep& step, const LayoutStep* replay) {
    const engine::Route route;
    engine::Engine base;
    base.routines = &system_routines();
    base.world = world;
    base.route = route;
    return compile_loop(base, sink, step, replay);
}

diag::SourceResult<PagedDocument> compile_document(const morla_library::world::World& world,
                                                   const morla_syntax::Source& source, diag::Sink& sink) {
    MORLA_TIMING_SCOPE("compile");
    MORLA_TRY_ASSIGN(const morla_library::foundations::content::Content content,
                     evaluate_document(world, source, sink));
    return compile_content(world, content, sink);
}

diag::SourceResult<PagedDocument> compile_content(const morla_library::world::World& world,
                                                  const morla_library::foundations::content::Content& content,
                                                  diag::Sink& sink) {
    morla_layout::pages::DocumentContent kept(content);
    return compile_content(world, kept, sink);
}

diag::SourceResult<PagedDocument> compile_content(const morla_library::world::World& world,
                                                  morla_layout::pages::DocumentContent& content,
                                                  diag::Sink& sink) {
    std::optional<PagedDocument> document;
    const LayoutStep step =
        [&](engine::Engine& e) -> diag::SourceResult<std::shared_ptr<const Introspector>> {
        // The previous pass's pages go before this pass makes its own.
        document.reset();
        MORLA_TRY_ASSIGN(
            PagedDocument laid,
            morla_layout::layout_document(e, content, morla_library::foundations::styles::StyleChain()));
        std::shared_ptr<const Introspector> introspector = laid.introspector;
        document = std::move(laid);
        return introspector;
    };
    // An earlier pass made again for the warnings of a document that did
    // not settle: the pages it makes are not the document's.
    const LayoutStep replay =
        [&](engine::Engine& e) -> diag::SourceResult<std::shared_ptr<const Introspector>> {
        MORLA_TRY_ASSIGN(
            PagedDocument laid,
            morla_layout::layout_document(e, content, morla_library::foundations::styles::StyleChain()));
        return std::move(laid.introspector);
    };
    MORLA_TRY(run_compile_loop(world, sink, step, &replay));
    return std::move(*document);
}

}  // namespace morla
