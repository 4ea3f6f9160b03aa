#pragma once
// What the page shows of the right-click menu item: Home's question, and
// the Settings switch or explanation.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_desktop_lib::right_click {

// How this system gets the item: none, verbs the app writes (a switch), or
// an item the bundle declares (an explanation).
enum class Mechanism : std::uint8_t { None, Registry, Services };
// Where the item shows while it is on, on the one system that has two places.
enum class Placement : std::uint8_t { MainMenu, MoreOptions };

struct RightClickView {
    bool supported = false;
    Mechanism mechanism = Mechanism::None;
    bool ask_consent = false;
    bool enabled = false;
    std::vector<std::string> extensions;  // ".md", …
    std::optional<Placement> placement;   // null while the item is off
    friend bool operator==(const RightClickView&, const RightClickView&) = default;
};

void write_json(dorvex_core::json::Writer& w, const RightClickView& view);
DORVEX_DESCRIBED(Mechanism)
DORVEX_DESCRIBED(Placement)
DORVEX_DESCRIBED(RightClickView)

}  // namespace dorvex_desktop_lib::right_click

namespace dorvex_core {
DORVEX_VARIANT_NAMES(dorvex_desktop_lib::right_click::Mechanism, "None", "Registry", "Services")
DORVEX_VARIANT_NAMES(dorvex_desktop_lib::right_click::Placement, "MainMenu", "MoreOptions")
}  // namespace dorvex_core
