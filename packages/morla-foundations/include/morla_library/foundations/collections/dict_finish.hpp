#pragma once
// Readers of dictionaries with a fixed set of keys take each key out and
// then reject whatever is left.
#include <span>
#include <string_view>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/runtime/diag.hpp"

namespace morla_library::foundations::dict {

// "unexpected key \"a\"" or "unexpected keys \"a\" and \"b\"", then, when
// `expected` is given, ", valid keys are " and the expected names.
morla_utils::CompactStr unexpected_keys_error(std::span<const std::string_view> keys,
                                              const std::span<const std::string_view>* expected);

// Nothing for an empty dictionary, else the unexpected-keys message naming
// every remaining key in insertion order and the expected names.
diag::HintedResult<void> finish(const Dict& d, std::span<const std::string_view> expected);

}  // namespace morla_library::foundations::dict
