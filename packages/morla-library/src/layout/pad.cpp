// The `pad` element: its sides from their own arguments, `x` and `y`,
// `rest` and the positional amount, in that precedence.
#include "morla_library/layout/pad.hpp"

namespace morla_library::layout::pad {

using foundations::styles::Styles;

namespace {

// Reads the padding arguments in one helper and feeds the result to both uses of the element:
// construct stores the sides next to the body, and set_rule turns each given side into a style
// property. A side that no argument covers stays empty and yields no property.
struct PadSides {
    std::optional<Rel> left, top, right, bottom;
};

diag::SourceResult<PadSides> take_pad_sides(args::Args& a) {
    MORLA_TRY_ASSIGN(auto rest, args::take_named<args::RelCast>(a, "rest"));
    MORLA_TRY_ASSIGN(auto amount, args::find_positional<args::RelCast>(a));
    // When both are given, the named `rest` wins over the positional amount.
    const std::optional<Rel> all = rest ? rest : amount;
    MORLA_TRY_ASSIGN(auto x, args::take_named<args::RelCast>(a, "x"));
    MORLA_TRY_ASSIGN(auto y, args::take_named<args::RelCast>(a, "y"));
    const std::optional<Rel> horizontal = x ? x : all;
    const std::optional<Rel> vertical = y ? y : all;
    PadSides s;
    MORLA_TRY_ASSIGN(s.left, args::take_named<args::RelCast>(a, "left"));
    MORLA_TRY_ASSIGN(s.top, args::take_named<args::RelCast>(a, "top"));
    MORLA_TRY_ASSIGN(s.right, args::take_named<args::RelCast>(a, "right"));
    MORLA_TRY_ASSIGN(s.bottom, args::take_named<args::RelCast>(a, "bottom"));
    // An amount of 1cm with x 2cm and left 3cm gives left 3cm, right 2cm, and top and bottom 1cm.
    if (!s.left) s.left = horizontal;
    if (!s.right) s.right = horizontal;
    if (!s.top) s.top = vertical;
    if (!s.bottom) s.bottom = vertical;
    return s;
}

}  // namespace

diag::SourceResult<Content> PadElem::construct(engine::Engine&, args::Args& a) {
    // The sides come first, since a positional amount has to be taken before the body is looked
    // for.
    MORLA_TRY_ASSIGN(PadSides s, take_pad_sides(a));
    MORLA_TRY_ASSIGN(Content body, args::expect_positional<args::ContentCast>(a, "body"));
    return foundations::content::content_new(PadElem{s.left, s.top, s.right, s.bottom, std::move(body)});
}

diag::SourceResult<Styles> PadElem::set_rule(engine::Engine&, args::Args& a) {
    MORLA_TRY_ASSIGN(PadSides s, take_pad_sides(a));
    Styles out;
    // The indices follow the field order of PadElem, the same order construct fills: left, top,
    // right, bottom.
    if (s.left) out.push(el::property<PadElem, 0>(*s.left));
    if (s.top) out.push(el::property<PadElem, 1>(*s.top));
    if (s.right) out.push(el::property<PadElem, 2>(*s.right));
    if (s.bottom) out.push(el::property<PadElem, 3>(*s.bottom));
    return out;
}

}  // namespace morla_library::layout::pad

MORLA_DEFINE_ELEMENT(morla_library::layout::pad::PadElem)
