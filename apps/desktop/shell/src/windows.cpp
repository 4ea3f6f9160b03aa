/*
 * Describes, titles, raises and places windows through the shell. Titles are made in the language
 * current at the call, so an open window shows a new language once it is retitled. The position is
 * worked out by placement from plain values, and place_beside supplies them from the live windows.
 */
#include "dorvex_desktop_lib/windows.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "dorvex_core/i18n.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_engine/logging.hpp"

namespace dorvex_desktop_lib::windows {

namespace shell = platform_shell;

namespace {

const auto& log() {
    static const auto logger = dorvex_engine::logging::logger("dorvex_desktop_lib::windows");
    return logger;
}

// Clamps first, as a plain cast would wrap a value outside 32 bits to an unrelated coordinate.
std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

shell::WindowDescription build_window(std::string label) {
    shell::WindowDescription d;
    d.label = std::move(label);
    d.page = "index.html";
    d.title = dorvex_core::i18n::t(language::current(), "window.title_home");
    d.width = 1100;
    d.height = 760;
    d.min_width = 900;
    d.min_height = 600;
    return d;
}

void retitle(shell::Shell& sh, std::string_view label, std::optional<std::string_view> name) {
    const auto lang = language::current();
    std::string title = name ? dorvex_core::i18n::t(lang, "window.title_job", {{"name", *name}})
                             : dorvex_core::i18n::t(lang, "window.title_home");
    (void)sh.set_title(label, std::move(title));
}

void bring_to_front(shell::Shell& sh, std::string_view label) {
    (void)sh.unminimize(label);
    (void)sh.show(label);
    // A window has to be restored and visible before focus can bring it forward, hence the order.
    // Failures of the first two calls are dropped; just this one is logged.
    if (auto focused = sh.focus(label); !focused)
        log()->warn("couldn't bring {} to the front: {}", label, focused.error().message);
}

// At scale 1.5 the offset is 48, so a reference at (100, 100) gives (148, 148). An 1100 by 760
// window then ends at (1248, 908) and fits a 1920 by 1080 monitor at the origin. From x = 800 it
// would end at 1948, so it goes to the monitor's corner.
shell::PhysicalPosition placement(shell::PhysicalPosition reference, const shell::Monitor& monitor,
                                  shell::PhysicalSize size) {
    const double offset = std::round(32.0 * monitor.scale_factor);
    // NaN and out-of-range scales end at the limits, never undefined.
    const std::int64_t d =
        std::isnan(offset) ? 0 : saturate(static_cast<std::int64_t>(std::clamp(offset, -3e9, 3e9)));
    const std::int64_t x = saturate(std::int64_t{reference.x} + d);
    const std::int64_t y = saturate(std::int64_t{reference.y} + d);
    const shell::Rect& m = monitor.area;
    const std::int64_t mx = m.position.x, my = m.position.y;
    // The sums are made in 64 bits and can't overflow near the limits. A window that ends exactly
    // on the monitor's edge still fits.
    if (x < mx || y < my || x + size.width > mx + m.size.width || y + size.height > my + m.size.height)
        return m.position;
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

void place_beside(shell::Shell& sh, std::string_view reference, std::string_view label) {
    const auto at = sh.outer_geometry(reference);
    if (!at) return;
    const auto monitor = sh.current_monitor(reference);
    // Two checks: the query may fail, or succeed without finding a monitor. Either way the window
    // stays where it is.
    if (!monitor || !*monitor) return;
    const auto own = sh.outer_geometry(label);
    if (!own) return;
    (void)sh.set_position(label, placement(at->position, **monitor, own->size));
}

}  // namespace dorvex_desktop_lib::windows
