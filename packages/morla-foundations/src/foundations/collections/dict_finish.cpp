/*
 * Turns the keys left over in a dictionary into an error that lists them and the valid ones. The
 * check treats each key still present as unexpected, so callers must remove the keys they know
 * beforehand; an empty dictionary succeeds.
 */
#include "morla_library/foundations/collections/dict_finish.hpp"

#include <string>
#include <vector>

#include "morla_library/foundations/collections/dict_methods.hpp"

namespace morla_library::foundations::dict {

morla_utils::CompactStr unexpected_keys_error(std::span<const std::string_view> keys,
                                              const std::span<const std::string_view>* expected) {
    // A null expected leaves out the list of valid keys.
    std::string out = keys.size() == 1 ? "unexpected key " : "unexpected keys ";
    out += valid_keys_list(keys).view();
    if (expected) {
        out += ", valid keys are ";
        out += valid_keys_list(*expected).view();
    }
    return morla_utils::CompactStr(out);
}

diag::HintedResult<void> finish(const Dict& d, std::span<const std::string_view> expected) {
    if (d.empty()) return {};
    std::vector<std::string_view> keys;
    keys.reserve(d.size());
    for (const auto& entry : d) keys.push_back(entry.first.view());
    return morla_utils::err(diag::hinted_from_message(unexpected_keys_error(keys, &expected)));
}

}  // namespace morla_library::foundations::dict
