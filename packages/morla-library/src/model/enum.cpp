// The numbered-list item element.
#include "morla_library/model/enum.hpp"

#include "morla_library/foundations/styles.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::enum_::EnumItem)

namespace morla_library::model::enum_ {

namespace fnd = foundations;

namespace {

// An integer or `auto`, wherever it stands among the positional arguments.
struct NumberCast : ec::SmartCast<ec::NonNegativeIntCast> {
    static bool admits(const fnd::Value& v) noexcept { return v.is_auto() || v.is(fnd::ValueKind::Int); }
};

}  // namespace

diag::SourceResult<Content> EnumItem::construct(engine::Engine&, fnd::args::Args& args) {
    EnumItem item;
    MORLA_TRY_ASSIGN(item.number, fnd::args::find_positional<NumberCast>(args));
    MORLA_TRY_ASSIGN(item.body, fnd::args::expect_positional<fnd::args::ContentCast>(args, "body"));
    return fnd::content::content_new(std::move(item));
}

diag::SourceResult<fnd::styles::Styles> EnumItem::set_rule(engine::Engine&, fnd::args::Args& args) {
    fnd::styles::Styles out;
    MORLA_TRY_ASSIGN(std::optional<Smart<std::uint64_t>> number,
                     fnd::args::find_positional<NumberCast>(args));
    if (number) out.push(el::property<EnumItem, 0>(std::move(*number)));
    return out;
}

}  // namespace morla_library::model::enum_
