#pragma once
// Names of pasted documents and the record a paste job keeps of its text.
#include <optional>
#include <string>

#include "dorvex_core/i18n.hpp"
#include "dorvex_engine/source.hpp"

namespace dorvex_engine::paste {

// The text as pasted and as last saved, and whether the clipboard held an
// image too.
struct PasteText {
    std::string pasted;
    std::optional<std::string> saved;
    bool image_too = false;
};

// A paste job's state as the window sees it.
struct PasteInfo {
    bool edited = false;   // the text differs from what was pasted
    bool unsaved = false;  // the text differs from what was last saved
    bool image = false;
    bool image_too = false;
    friend bool operator==(const PasteInfo&, const PasteInfo&) = default;
};

// "%Y-%m-%d" of the paste's moment in its own offset from UTC.
std::string paste_date(const source::PasteTime& at);

// The default name and title of a pasted document: from its text (its first
// heading when it has one), else "Pasted {date}"; "Pasted image {date}" for
// an image. None for a source that was not pasted.
std::optional<std::string> pasted_default_name(const source::LoadedSource& source,
                                               dorvex_core::i18n::Lang lang);

}  // namespace dorvex_engine::paste
