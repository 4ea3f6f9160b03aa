/*
 * Turns any key still present in a dictionary into an error that quotes those keys and lists the
 * valid ones. An empty dictionary succeeds at once; otherwise the keys are gathered as views, and
 * both lists go through the same joining routine.
 */
#include "morla_library/foundations/dict_finish.hpp"

#include <string>
#include <vector>

namespace morla_library::foundations::dict {

namespace {

// Two items read "a" and "b", three read "a", "b", and "c"; an empty span adds nothing.
void append_list(std::string& out, std::span<const std::string_view> items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            if (items.size() == 2) {
                out += " and ";
            } else {
                out += i + 1 == items.size() ? ", and " : ", ";
            }
        }
        out += '"';
        out += items[i];
        out += '"';
    }
}

}  // namespace

// A null expected leaves out the list of valid keys.
morla_utils::CompactStr unexpected_keys_error(std::span<const std::string_view> keys,
                                              const std::span<const std::string_view>* expected) {
    std::string out = keys.size() == 1 ? "unexpected key " : "unexpected keys ";
    append_list(out, keys);
    if (expected) {
        out += ", valid keys are ";
        append_list(out, *expected);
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
