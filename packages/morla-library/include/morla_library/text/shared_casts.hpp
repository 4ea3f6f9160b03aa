#pragma once
// Casts that settings all over the library share and that live with the
// text module: the rule by which an array becomes a typed list, and the
// dash lengths of stroke dash arrays.
#include <span>
#include <utility>
#include <vector>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::text {

using diag::HintedResult;
using foundations::Array;
using foundations::Value;

// Each item in array order through `item_cast` (Value -> HintedResult<T>),
// moved out when the array is not shared; the first failing item ends the
// cast with its error and nothing partial is returned.
template <class T, class F>
HintedResult<std::vector<T>> list_from_array(Array items, F&& item_cast) {
    std::vector<T> out;
    out.reserve(items.size());
    // Unshared storage is taken over without a copy.
    std::span<Value> owned = items.is_unique() ? items.make_mut() : std::span<Value>();
    for (std::size_t i = 0; i < items.size(); ++i) {
        Value item = owned.empty() ? items[i] : std::move(owned[i]);
        auto r = item_cast(std::move(item));
        if (r.is_err()) return morla_utils::err(std::move(r).error());
        out.push_back(std::move(r).value());
    }
    return out;
}

// A length, or the string "dot" (a dash as long as the line is thick).
HintedResult<visualize::DashItem> dash_length_from_value(Value v);
// An array of dash lengths.
HintedResult<std::vector<visualize::DashItem>> dash_array_from_value(Value v);

}  // namespace morla_library::text
