#pragma once
// Shared by the member sources (private): the kinds several acceptance tests
// admit, and the item-by-item conversion of an array.
#include <cstdint>
#include <utility>

#include "morla_library/foundations/collections/callbacks.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::foundations::args::internal {

// A length, a ratio or a relative length.
inline constexpr std::uint32_t kRelKinds =
    kind_bit(ValueKind::Length) | kind_bit(ValueKind::Ratio) | kind_bit(ValueKind::Relative);
// What a function cast takes: a function, a type (its constructor) or a
// symbol (the function it provides).
inline constexpr std::uint32_t kFuncKinds =
    kind_bit(ValueKind::Func) | kind_bit(ValueKind::Type) | kind_bit(ValueKind::Symbol);
inline constexpr std::uint32_t kPaintKinds =
    kind_bit(ValueKind::Color) | kind_bit(ValueKind::Gradient) | kind_bit(ValueKind::Tiling);
// What the content cast takes.
inline constexpr std::uint32_t kContentKinds = kind_bit(ValueKind::None) | kind_bit(ValueKind::Symbol) |
                                               kind_bit(ValueKind::Str) | kind_bit(ValueKind::Content);

// Every item of the array through `cast`, in order, into `Out`: moved out of
// an unshared array, cloned from a shared one. The first failure is the
// result; the items after it are not converted.
template <class Out, class Cast>
auto cast_items(Array items, Cast&& cast) -> diag::HintedResult<Out> {
    callbacks::Drain<Value> drain(std::move(items));
    Out out;
    out.reserve(drain.size());
    for (std::size_t i = 0; i < drain.size(); ++i) {
        auto r = cast(drain.take(i));
        if (r.is_err()) return morla_utils::err(std::move(r).error());
        out.push_back(std::move(r).value());
    }
    return out;
}

}  // namespace morla_library::foundations::args::internal
