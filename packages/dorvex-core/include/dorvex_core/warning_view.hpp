#pragma once
// A warning as the front end shows it: a catalogue code with its values,
// written in the user's language.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/warning.hpp"
#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_core::warning_view {

struct WarningView {
    std::string code;                         // the catalogue key is "warning." + code
    std::map<std::string, std::string> vars;  // by name, ascending byte order
    std::optional<std::uint32_t> count;       // only for counted messages, saturated to 32 bits
    bool operator==(const WarningView&) const = default;
};

WarningView warning_view(const Warning& warning, i18n::Lang lang);

// {"code":…,"vars":{…by name…},"count":n or null}.
void write_json(json::Writer& w, const WarningView& view);
DORVEX_DESCRIBED(WarningView)

}  // namespace dorvex_core::warning_view
