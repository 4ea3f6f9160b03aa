#pragma once
// What Settings → Language and Home's language picker show: the reply of
// the language commands and the payload of "app://language-changed".
#include "dorvex_core/i18n.hpp"
#include "dorvex_core/wire_fwd.hpp"
#include "dorvex_engine/settings.hpp"

namespace dorvex_desktop_lib::language {

using dorvex_core::i18n::Lang;

struct LanguageView {
    dorvex_engine::settings::UiLanguage setting = dorvex_engine::settings::UiLanguage::System;
    Lang lang = Lang::En;    // what the choice means on this computer
    bool chosen = false;     // until a language is chosen, Home asks first
    Lang system = Lang::En;  // what System gives here
    bool pseudo = false;     // never saved; nothing in the built app turns it on
    friend bool operator==(const LanguageView&, const LanguageView&) = default;
};

// `setting` as its variant name ("Es"), the two languages as codes ("es").
void write_json(dorvex_core::json::Writer& w, const LanguageView& view);

// The interface language of the desktop's own texts (titles, dialogs, command
// errors): one byte read without a lock; En until set.
Lang current() noexcept;
void set_current(Lang lang) noexcept;
DORVEX_DESCRIBED(LanguageView)

}  // namespace dorvex_desktop_lib::language
