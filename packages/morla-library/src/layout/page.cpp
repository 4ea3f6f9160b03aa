// The page element: its set rule, its construction and the binding cast.
#include "morla_library/layout/page.hpp"

#include "morla_library/casts.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/columns.hpp"

// Turns page arguments into styles and, when a page is constructed, puts its body between two page
// breaks under those styles. A paper is read first so that its size can stand in for a missing
// width or height; the remaining fields then go through the generic field reader. Page bindings
// have a cast of their own, which reads them from an alignment and writes them back as one.
MORLA_DEFINE_ELEMENT(morla_library::layout::PageElem)

namespace morla_library::layout {

namespace args = foundations::args;
namespace el = foundations::element;
namespace cast = foundations::cast;
namespace ty = foundations::ty;
using foundations::Value;
using foundations::styles::Styles;
using morla_utils::err;

diag::HintedResult<PageBinding> binding_from_alignment(const Value& v) {
    const Alignment* a = alignment_of_value(v);
    if (!a) return err(cast::expected_found_type(ty::kAlignmentType, v));
    // The shape is checked before x is read, so an alignment with a vertical part is refused even
    // if its horizontal part is left. Other horizontal values fall through to the same error.
    if (a->shape() == Alignment::Shape::H) {
        if (a->x() == HAlignment::Left) return PageBinding::Left;
        if (a->x() == HAlignment::Right) return PageBinding::Right;
    }
    return err(diag::HintedString("must be `left` or `right`"));
}

namespace {

template <std::size_t... Is>
diag::SourceResult<void> set_page_fields(Styles& out, args::Args& a, std::index_sequence<Is...>) {
    // r starts out as success, and the fold over && stops at the first field that fails, leaving
    // that error in r.
    diag::SourceResult<void> r{};
    (void)((r = el::detail::set_rule_field<PageElem, Is + PageElem::kFlipped>(out, a), r.is_ok()) && ...);
    return r;
}

}  // namespace

diag::SourceResult<Styles> PageElem::set_rule(engine::Engine&, args::Args& a) {
    MORLA_TRY_ASSIGN(std::optional<Paper> paper, args::take_named<args::PaperCast>(a, "paper"));
    // The positional form is looked for only when no paper was named.
    if (!paper) {
        MORLA_TRY_ASSIGN(paper, args::find_positional<args::PaperCast>(a));
    }
    Styles out;
    MORLA_TRY_ASSIGN(std::optional<Smart<Length>> width, args::take_named<args::SmartLengthCast>(a, "width"));
    // A given width beats the paper, even when it is auto. Paper a4 with height auto gives a page
    // 210mm wide with an auto height.
    if (!width && paper) width = Smart<Length>::custom(Length::from_abs(paper->width()));
    if (width) out.push(el::property<PageElem, kWidth>(std::move(*width)));
    MORLA_TRY_ASSIGN(std::optional<Smart<Length>> height,
                     args::take_named<args::SmartLengthCast>(a, "height"));
    if (!height && paper) height = Smart<Length>::custom(Length::from_abs(paper->height()));
    if (height) out.push(el::property<PageElem, kHeight>(std::move(*height)));
    // The added one makes the range include kForeground itself. The fields from kFlipped to
    // kForeground must stay contiguous, as they are addressed by offset.
    MORLA_TRY(set_page_fields(out, a, std::make_index_sequence<kForeground - kFlipped + 1>{}));
    return out;
}

diag::SourceResult<Content> PageElem::construct(engine::Engine& engine, args::Args& a) {
    // The arguments for the styles go first, so that a positional paper is not still waiting when
    // the body is taken.
    MORLA_TRY_ASSIGN(Styles styles, set_rule(engine, a));
    MORLA_TRY_ASSIGN(Content body, args::expect_positional<args::ContentCast>(a, "body"));
    morla_utils::CowVec<Content> seq;
    seq.push_back(shared_weak_pagebreak());
    seq.push_back(std::move(body));
    seq.push_back(shared_boundary_pagebreak());
    // The styles wrap the whole sequence, so they apply to both page breaks as well as to the
    // body.
    return foundations::styles::content_styled_with_map(
        foundations::content::content_sequence(std::move(seq)), std::move(styles));
}

}  // namespace morla_library::layout

namespace morla_library::foundations::args {

HintedResult<PageBindingCast::Output> PageBindingCast::cast(Value&& v) {
    if (v.is_auto()) return Output::auto_();
    // Checked here first so that the error for a wrong type lists auto too; binding_from_alignment
    // would name only the alignment type.
    if (!layout::alignment_of_value(v)) return morla_utils::err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(layout::PageBinding b, layout::binding_from_alignment(v));
    return Output::custom(b);
}
// Any alignment is admitted, including ones such as `center` that the cast then refuses with its
// own hint.
bool PageBindingCast::admits(const Value& v) noexcept { return v.is_auto() || layout::alignment_of_value(v); }
cast::AcceptedTypes PageBindingCast::input() {
    return cast::accepted_types_of({&ty::kAlignmentType, &ty::kAutoType});
}

}  // namespace morla_library::foundations::args

namespace morla_library::foundations::field_value {

Value FieldValue<layout::PageBinding>::into_value(layout::PageBinding b) {
    return value_from_dynamic(layout::Alignment::horizontal(
        b == layout::PageBinding::Left ? layout::HAlignment::Left : layout::HAlignment::Right));
}

}  // namespace morla_library::foundations::field_value
