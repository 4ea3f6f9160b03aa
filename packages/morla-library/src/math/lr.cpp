// The left/right element.
#include "morla_library/math/lr.hpp"

#include "morla_library/foundations/symbol.hpp"
#include "morla_library/foundations/symbol_elem.hpp"
#include "morla_library/foundations/ty.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::lr::LrElem)

namespace morla_library::math::lr {

namespace fnd = foundations;

diag::SourceResult<Content> LrElem::construct(engine::Engine&, fnd::args::Args& args) {
    LrElem e;
    MORLA_TRY_ASSIGN(e.size, fnd::args::take_named<foundations::args::RelCast>(args, "size"));
    MORLA_TRY_ASSIGN(std::vector<Content> parts,
                     fnd::args::take_all_positional<fnd::args::ContentCast>(args));
    if (!parts.empty()) {
        Content body = std::move(parts[0]);
        for (std::size_t i = 1; i < parts.size(); ++i) {
            body = fnd::content::content_concat(std::move(body), fnd::symbol::symbol_elem_from_char(U','));
            body = fnd::content::content_concat(std::move(body), std::move(parts[i]));
        }
        e.body = std::move(body);
    }
    return fnd::content::content_new(std::move(e));
}

Content lr_wrap_delimiters(Content body, char32_t left, char32_t right, std::optional<Rel> size) {
    const morla_syntax::Span span = body.span();
    LrElem e;
    e.size = size;
    e.body = fnd::content::content_sequence_of_three(
        fnd::symbol::symbol_elem_from_char(left), std::move(body), fnd::symbol::symbol_elem_from_char(right));
    Content out = fnd::content::content_new(std::move(e));
    out.set_span(span);
    return out;
}

namespace {

template <char32_t Left, char32_t Right>
diag::SourceResult<fnd::Value> wrap_call(engine::Engine&, const fnd::context::Context&,
                                         fnd::args::Args& args) {
    MORLA_TRY_ASSIGN(Content body, fnd::args::expect_positional<fnd::args::ContentCast>(args, "body"));
    MORLA_TRY_ASSIGN(std::optional<Rel> size,
                     fnd::args::take_named<foundations::args::RelCast>(args, "size"));
    MORLA_TRY(args.finish());
    return fnd::Value::from_content(lr_wrap_delimiters(std::move(body), Left, Right, size));
}

std::vector<fnd::native::ParamInfo> wrap_params() {
    return {fnd::native::param_positional("body", fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType),
                                          "The expression to wrap.", "body"),
            fnd::native::param_named(
                "size", fnd::cast::AcceptedTypes::of_type(fnd::ty::kRelativeType),
                "The size of the brackets, relative to the height of the wrapped content.", nullptr, "size")};
}

fnd::cast::AcceptedTypes returns_content() {
    return fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType);
}

}  // namespace

const fnd::native::NativeFuncRecord kFloor = {
    .call = &wrap_call<U'\u230A', U'\u230B'>,
    .name = "floor",
    .title = "Floor",
    .docs = "Floors an expression.",
    .source_path = "math/lr",
    .qualified_name = "floor",
    .params = &wrap_params,
    .returns = &returns_content,
};
const fnd::native::NativeFuncRecord kCeil = {
    .call = &wrap_call<U'\u2308', U'\u2309'>,
    .name = "ceil",
    .title = "Ceil",
    .docs = "Ceils an expression.",
    .source_path = "math/lr",
    .qualified_name = "ceil",
    .params = &wrap_params,
    .returns = &returns_content,
};

namespace {
// Calling the symbols ⌊ and ⌈ reaches these.
const fnd::symbol::MathCallables kCallables{.ceil = &kCeil, .floor = &kFloor};
[[maybe_unused]] const bool kInstalled = (fnd::symbol::set_math_callables(&kCallables), true);
}  // namespace

}  // namespace morla_library::math::lr
