/*
 * Keeps the application's current language in one process-wide atomic byte, and writes and
 * describes LanguageView. The view is passed in complete and is not built from that byte, so
 * setting the language alone changes no view. The writer and the description list the same fields
 * and must change together.
 */
#include "dorvex_desktop_lib/language.hpp"

#include <atomic>
#include <cstdint>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::language {

namespace describe = dorvex_core::describe;

namespace {
// English holds until set_current is first called. Relaxed order is enough because the byte stands
// alone: a reader on another thread gets the old or the new language, and no other data depends on
// seeing it.
std::atomic<std::uint8_t> current_lang{static_cast<std::uint8_t>(Lang::En)};
}

// A stored value other than the two languages counts as English.
Lang current() noexcept {
    return current_lang.load(std::memory_order_relaxed) == static_cast<std::uint8_t>(Lang::Es) ? Lang::Es
                                                                                               : Lang::En;
}

// Stores the value in the same form that current compares with. A further language would also need
// a case in current, or it would be read back as English.
void set_current(Lang lang) noexcept {
    current_lang.store(static_cast<std::uint8_t>(lang), std::memory_order_relaxed);
}

void write_json(dorvex_core::json::Writer& w, const LanguageView& view) {
    w.begin_object()
        .field("setting", view.setting)
        .field("lang", view.lang)
        .field("chosen", view.chosen)
        .field("system", view.system)
        .field("pseudo", view.pseudo)
        .end_object();
}

describe::NamedType describe_type(describe::TypeTag<LanguageView>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "LanguageView", "dorvex_desktop_lib::language",
                                   "What Settings → Language and Home's language picker show.")
        .field<dorvex_engine::settings::UiLanguage>("setting",
                                                    "The stored choice: System, English or Spanish.")
        .field<Lang>("lang", "The language the choice means on this computer.")
        .field<bool>("chosen", "A language was ever chosen; until then Home asks first.")
        .field<Lang>("system",
                     "The language that System gives on this computer: the picker's suggestion, and the "
                     "language named in the System entry.")
        .field<bool>("pseudo", "The pseudo-language is on; nothing in this application turns it on.")
        .build();
}

}  // namespace dorvex_desktop_lib::language
