#pragma once
// Names of pasted documents, the record a paste job keeps of its text, and
// reading and setting the clipboard.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_engine/errors.hpp"
#include "dorvex_engine/source.hpp"
#include "morla_utils/result.hpp"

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

// A clipboard image: 8-bit RGBA pixels, row by row.
struct ClipboardImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// An answer of the clipboard: none when it holds nothing of the kind, else
// the content; an error text when it can't be read.
template <class T>
using ClipboardRead = morla_utils::Result<std::optional<T>, std::string>;

// Where pasted content comes from.
class ClipboardSource {
public:
    virtual ~ClipboardSource() = default;
    virtual ClipboardRead<std::string> text() = 0;
    virtual bool has_image() = 0;
    virtual ClipboardRead<ClipboardImage> image() = 0;
};

// Where copied text goes; the error text when it can't be set.
class ClipboardSink {
public:
    virtual ~ClipboardSink() = default;
    virtual morla_utils::Result<void, std::string> set_text(std::string_view text) = 0;
};

// A clipboard in memory, for tests and tools: what it holds, the errors it
// answers with, and the text last copied to it.
class MemoryClipboard final : public ClipboardSource, public ClipboardSink {
public:
    std::optional<std::string> held_text;
    std::optional<ClipboardImage> held_image;
    std::optional<std::string> text_error;
    std::optional<std::string> image_error;
    std::optional<std::string> set_error;

    ClipboardRead<std::string> text() override;
    bool has_image() override;
    ClipboardRead<ClipboardImage> image() override;
    morla_utils::Result<void, std::string> set_text(std::string_view text) override;
};

// The current moment in the local offset from UTC.
source::PasteTime paste_time_now();

// The clipboard's text (its image when the text is white space only), or
// paste.unavailable, paste.too_large or paste.empty.
morla_utils::Result<PastePayload, EngineError> read_clipboard(ClipboardSource& clipboard);
// The clipboard's image as PNG, or paste.unavailable or paste.empty.
morla_utils::Result<PastePayload, EngineError> read_clipboard_image(ClipboardSource& clipboard);

// summary.copy_failed with the clipboard's error text when it fails.
morla_utils::Result<void, EngineError> copy_text(ClipboardSink& clipboard, std::string_view text);

}  // namespace dorvex_engine::paste
