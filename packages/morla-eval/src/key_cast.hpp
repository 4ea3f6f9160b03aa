#pragma once
// The string cast of dictionary keys and method keys: a string as it is, a
// symbol as its text, anything else the cast error naming `str`. (Stands
// in for the library's string cast until strings provide it.)
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_eval::detail {

morla_library::diag::HintedResult<morla_library::foundations::Str> key_from_value(
    morla_library::foundations::Value value);

}  // namespace morla_eval::detail
