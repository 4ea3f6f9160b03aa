#pragma once
// The choice casts whose alternatives include a function.
#include <variant>

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/value/cast.hpp"

namespace morla_library::foundations::cast {

using AngleOrFunc = std::variant<layout::Angle, func::Func>;
using StrOrFunc = std::variant<Str, func::Func>;
using ContentOrFunc = std::variant<content::Content, func::Func>;
using RelOrFunc = std::variant<layout::Rel, func::Func>;

// An angle; a symbol, function or type as a function.
HintedResult<AngleOrFunc> angle_or_func_from_value(Value v);
// A symbol, function or type as an element function; a string.
HintedResult<StrOrFunc> string_or_func_from_value(Value v);
// Content-castable values as content; a function or type as a function.
HintedResult<ContentOrFunc> content_or_func_from_value(Value v);
// A length, ratio or relative length as a relative length; a symbol,
// function or type as a function.
HintedResult<RelOrFunc> rel_or_func_from_value(Value v);

}  // namespace morla_library::foundations::cast
