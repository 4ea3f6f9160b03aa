// `measure` and `layout`, and the `layout` element they build on.
#include "morla_library/layout/measure.hpp"

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/layout_elem.hpp"
#include "morla_library/layout/regions.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"

namespace morla_library::layout {

namespace fnd = foundations;
using diag::SourceResult;
using fnd::Value;
using fnd::args::Args;
using fnd::context::Context;
using fnd::native::ParamInfo;

namespace {

// Defines two native functions and the element that one of them returns. `measure` lays content
// out at once, under the styles and location of its context, and returns the size of the resulting
// frame. `layout` lays nothing out itself: it stores its function in an element that carries the
// span of the call. Each function has a record tying its call to its parameter list and return
// type, so a change to the arguments a call takes must be repeated in that list.
constexpr std::string_view kSource = "layout/layout";

SourceResult<Value> measure_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(auto width, fnd::args::take_named<fnd::args::SmartLengthCast>(args, "width"));
    MORLA_TRY_ASSIGN(auto height, fnd::args::take_named<fnd::args::SmartLengthCast>(args, "height"));
    MORLA_TRY_ASSIGN(fnd::content::Content content, fnd::args::cast_required_arg_content(args, "content"));
    // Leftover arguments are reported before the context is consulted, so a wrong call fails on
    // its arguments even where no context is known.
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(fnd::styles::StyleChain chain,
                     diag::hinted_at_span(fnd::context::tracked_context_styles(context), args.span));
    // Lengths given in em need a font size to become absolute, and it comes from the styles at the
    // place of the call.
    const Abs font_size = text::effective_font_size(chain);
    auto extent = [&](const auto& given) {
        std::optional<Length> l;
        // A missing argument and an explicit auto both leave l empty, so measure_extent treats
        // them alike.
        if (given && given->is_custom()) l = given->get();
        return fnd::context::measure_extent(l, font_size);
    };
    const Abs w = extent(width);
    const Abs h = extent(height);
    // The location is needed only for the anchor below, but without one the call fails here, with
    // the error placed at the call's span.
    MORLA_TRY_ASSIGN(introspection::location::Location here,
                     diag::hinted_at_span(fnd::context::tracked_context_location(context), args.span));
    const auto layout_frame = engine.routines_ref().layout_frame;
    // Without the layout engine installed no content can be measured.
    if (!layout_frame) {
        return morla_utils::err(diag::error_at_span_list(
            args.span, morla_utils::CompactStr("cannot measure content: layout is not available yet")));
    }
    // Locations made while measuring borrow the real document's ones.
    const introspection::locator::LocatorLink link(introspection::locator::MeasureAnchor{args.span, here});
    // The locator keeps a pointer to link, so link has to stay alive until layout_frame has
    // returned.
    const introspection::locator::Locator locator(morla_utils::Hash128{}, &link);
    // The frame serves only to read its size; it is dropped at the end of the call and its content
    // is not shown by this function.
    MORLA_TRY_ASSIGN(frame::Frame measured,
                     layout_frame(engine, content, locator, chain, Size{w, h}, false, false));
    fnd::dict::Dict d;
    // Both results are absolute lengths, even when the given extents were in em.
    d.insert(fnd::Str("width"), Value::from_length(Length::from_abs(measured.width())));
    d.insert(fnd::Str("height"), Value::from_length(Length::from_abs(measured.height())));
    return Value::from_dict(std::move(d));
}

SourceResult<Value> layout_call(engine::Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(fnd::func::Func func, fnd::args::cast_required_arg_function(args, "func"));
    MORLA_TRY(args.finish());
    // The function is stored and not called here, which is why neither the engine nor the context
    // is used. The span ties the new element to this call.
    return Value::from_content(
        fnd::content::content_new(layout_elem::LayoutElem{std::move(func)}).spanned(args.span));
}

// The parameter records take the address of a function that makes the default, so the shared auto
// default needs one of its own.
Value auto_value() { return Value::auto_(); }

// The names and casts here mirror what measure_call takes: `width` and `height` by name with an
// auto default, then the required content.
std::vector<ParamInfo> measure_params() {
    const fnd::cast::AcceptedTypes extent = fnd::args::SmartLengthCast::input();
    return {fnd::native::param_named("width", extent,
                                     "The width available to the content; auto means infinite width.",
                                     &auto_value, "measure::width"),
            fnd::native::param_named("height", extent,
                                     "The height available to the content; auto means infinite height.",
                                     &auto_value, "measure::height"),
            fnd::native::param_positional("content", fnd::args::ContentCast::input(),
                                          "The content to measure.", "measure::content")};
}

// One required positional, matching the single argument that layout_call takes before it finishes
// the arguments.
std::vector<ParamInfo> layout_params() {
    return {fnd::native::param_positional(
        "func", fnd::args::FuncCast::input(),
        "A function to call with the outer container's size: a dictionary with the keys `width` and "
        "`height`, both lengths; a dimension is infinite where the page's is `auto`.",
        "layout::func")};
}

fnd::cast::AcceptedTypes returns_dict() { return fnd::native::returns_dict(); }

}  // namespace

// contextual is set because measure_call asks its context for both styles and a location, and
// returns an error when either lookup fails.
const fnd::native::NativeFuncRecord kMeasure = {
    .call = &measure_call,
    .name = "measure",
    .title = "Measure",
    .docs =
        "Measures the laid-out size of content.\n\nBy default infinite space is assumed, so the result "
        "need not match the final size. Measuring needs a known context, and the same content can "
        "measure differently in different contexts; combine it with `layout` to measure in the current "
        "layout dimensions. Giving `width` or `height` differs from measuring a sized block: the result "
        "is the size of the content itself.",
    .source_path = kSource,
    .qualified_name = "measure",
    .params = &measure_params,
    .returns = &returns_dict,
    .contextual = true,
};

// contextual is left at its default, since layout_call never reads its context; the work that
// depends on the container is put off to the element.
const fnd::native::NativeFuncRecord kLayout = {
    .call = &layout_call,
    .name = "layout",
    .title = "Layout",
    .docs =
        "Gives access to the dimensions of the current outer container, or of the page when there is "
        "none.\n\nThe function receives one dictionary with the keys `width` and `height` and may use "
        "context-dependent functions such as `measure`; it is called once for each place where the "
        "returned content is shown. The content is forced into a block-level container, so placement "
        "relative to the page and page breaks are not possible inside it. Wrapping the call in a block "
        "of height 1fr yields the remaining height of the page.",
    .source_path = kSource,
    .qualified_name = "layout",
    .params = &layout_params,
    .returns = &fnd::native::returns_content,
};

}  // namespace morla_library::layout

namespace morla_library::layout::layout_elem {

// Builds the same element as layout_call, but neither finishes the arguments nor attaches a span.
diag::SourceResult<Content> LayoutElem::construct(engine::Engine&, args::Args& a) {
    MORLA_TRY_ASSIGN(Func func, args::cast_required_arg_function(a, "func"));
    return foundations::content::content_new(LayoutElem{std::move(func)});
}

}  // namespace morla_library::layout::layout_elem

MORLA_DEFINE_ELEMENT(morla_library::layout::layout_elem::LayoutElem)
