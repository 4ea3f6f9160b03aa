// Per-corner relative lengths.
#include "morla_library/layout/corners.hpp"

#include <array>
#include <string_view>

#include "morla_library/foundations/dict.hpp"
#include "morla_library/foundations/dict_finish.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/layout/sides.hpp"

namespace morla_library::layout {

namespace {

using foundations::Str;
using foundations::Value;
using foundations::ValueKind;

constexpr std::array<std::string_view, 9> kCornerKeys{
    "top-left", "top-right", "bottom-right", "bottom-left", "left", "top", "right", "bottom", "rest"};

bool is_rel(const Value& v) noexcept {
    return v.is(ValueKind::Length) || v.is(ValueKind::Ratio) || v.is(ValueKind::Relative);
}

}  // namespace

diag::HintedResult<RelCorners> rel_corners_from_value(Value v) {
    if (is_rel(v)) {
        MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(v)));
        return RelCorners::splat(r);
    }
    if (!v.is(ValueKind::Dict)) {
        return morla_utils::err(foundations::cast::expected_found_error(
            foundations::cast::accepted_types_of(
                {&foundations::ty::kRelativeType, &foundations::ty::kDictType}),
            v));
    }
    foundations::Dict d = std::move(v.as_dict());
    auto take = [&](std::string_view key) -> diag::HintedResult<std::optional<Rel>> {
        std::optional<Value> x = d.remove(key);
        if (!x) return std::optional<Rel>();
        MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(*x)));
        return std::optional<Rel>(r);
    };
    MORLA_TRY_ASSIGN(std::optional<Rel> rest, take("rest"));
    MORLA_TRY_ASSIGN(std::optional<Rel> left, take("left"));
    MORLA_TRY_ASSIGN(std::optional<Rel> top, take("top"));
    MORLA_TRY_ASSIGN(std::optional<Rel> right, take("right"));
    MORLA_TRY_ASSIGN(std::optional<Rel> bottom, take("bottom"));
    MORLA_TRY_ASSIGN(std::optional<Rel> top_left, take("top-left"));
    MORLA_TRY_ASSIGN(std::optional<Rel> top_right, take("top-right"));
    MORLA_TRY_ASSIGN(std::optional<Rel> bottom_right, take("bottom-right"));
    MORLA_TRY_ASSIGN(std::optional<Rel> bottom_left, take("bottom-left"));
    MORLA_TRY(foundations::dict::finish(d, kCornerKeys));
    auto pick = [&](const std::optional<Rel>& corner, const std::optional<Rel>& a,
                    const std::optional<Rel>& b) {
        if (corner) return corner;
        if (a) return a;
        if (b) return b;
        return rest;
    };
    return RelCorners{pick(top_left, top, left), pick(top_right, top, right),
                      pick(bottom_right, bottom, right), pick(bottom_left, bottom, left)};
}

Value rel_corners_to_value(const RelCorners& c) {
    if (c.top_left && c.top_left == c.top_right && c.top_left == c.bottom_right &&
        c.top_left == c.bottom_left) {
        return Value::from_rel(*c.top_left);
    }
    foundations::Dict d;
    auto put = [&](std::string_view key, const std::optional<Rel>& r) {
        if (r) d.insert(Str(key), Value::from_rel(*r));
    };
    put("top-left", c.top_left);
    put("top-right", c.top_right);
    put("bottom-right", c.bottom_right);
    put("bottom-left", c.bottom_left);
    return Value::from_dict(std::move(d));
}

RelCorners rel_corners_fold(RelCorners newer, const RelCorners& older) {
    if (!newer.top_left) newer.top_left = older.top_left;
    if (!newer.top_right) newer.top_right = older.top_right;
    if (!newer.bottom_right) newer.bottom_right = older.bottom_right;
    if (!newer.bottom_left) newer.bottom_left = older.bottom_left;
    return newer;
}

}  // namespace morla_library::layout
