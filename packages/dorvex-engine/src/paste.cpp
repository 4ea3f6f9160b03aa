// Pasted sources and their default names.
#include "dorvex_engine/paste.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "dorvex_core/naming/paste.hpp"
#include "dorvex_core/texts.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/image/convert.hpp"
#include "morla_utils/utf8.hpp"
#include "source_steps.hpp"

namespace dorvex_engine::paste {

// The offset is added before the split into days, so the result is the calendar day where the
// paste was made. A paste at 23:30 UTC with an offset of 3600 seconds gets the next day's date.
std::string paste_date(const source::PasteTime& at) {
    using namespace std::chrono;
    const std::int64_t local = at.unix_seconds + at.utc_offset_s;
    // Plain integer division rounds towards zero, which would put times before 1970 on the wrong
    // day, so negatives are shifted first. For local = -1 this gives (-1 - 86399) / 86400 = -1,
    // that is 1969-12-31.
    const sys_days day{days{local >= 0 ? local / 86'400 : (local - 86'399) / 86'400}};
    const year_month_day ymd{day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::optional<std::string> pasted_default_name(const source::LoadedSource& source,
                                               dorvex_core::i18n::Lang lang) {
    const auto* pasted = std::get_if<source::PastedOrigin>(&source.origin);
    // Sources that weren't pasted get no default name from here.
    if (!pasted) return std::nullopt;
    const std::string date = paste_date(pasted->pasted_at);
    const dorvex_core::Texts texts = dorvex_core::catalogue_texts(lang);
    if (source.kind == source::SourceKind::Image)
        return dorvex_core::naming::paste::paste_image_name(date, texts);
    // A heading found in the text wins; without one the whole text is handed over to make the name
    // from.
    return dorvex_core::naming::paste::paste_text_name(
        pasted->heading ? std::string_view(*pasted->heading) : std::string_view(source.text), date, texts);
}

// The payload is probed before a source is made from it, so bytes that can't be read as an image
// end here as image_unreadable. An unsupported kind gets a fixed message, other failures keep the
// probe's own.
source::SourceResult pasted_image_source(source::Bytes bytes, source::PasteTime pasted_at) {
    auto probed = source::probe_image_payload(std::move(bytes));
    if (probed.is_err()) {
        const dorvex_emit::image::ProbeError& e = probed.error();
        return morla_utils::err(EngineError::image_unreadable(
            e.kind == dorvex_emit::image::ProbeError::Unsupported ? std::string("not PNG") : e.message));
    }
    return source::image_source(source::PastedOrigin{std::nullopt, pasted_at}, std::move(probed).value());
}

// Takes the payload by value because text and image bytes are moved out of it. A path goes
// straight to read_source; the size limit below applies to pasted text only.
source::SourceResult paste_source(PastePayload payload) {
    if (auto* p = std::get_if<PastedPath>(&payload)) return source::read_source(p->path);
    if (auto* t = std::get_if<PastedText>(&payload)) {
        // The limit counts bytes, not characters, and text of exactly MAX_PASTE_BYTES still
        // passes.
        if (t->text.size() > source::MAX_PASTE_BYTES)
            return morla_utils::err(EngineError::paste_too_large(source::MAX_PASTE_BYTES));
        return source::pasted_text_source(std::move(t->text), t->pasted_at);
    }
    auto& image = std::get<PastedImage>(payload);
    return pasted_image_source(std::move(image.bytes), image.pasted_at);
}

using morla_utils::err;
using PayloadResult = morla_utils::Result<PastePayload, EngineError>;

// A set text_error wins over held text. With neither set the read succeeds with no value, which
// read_clipboard treats as an empty clipboard and not as a failure.
ClipboardRead<std::string> MemoryClipboard::text() {
    if (text_error) return err(*text_error);
    return held_text;
}

bool MemoryClipboard::has_image() { return held_image.has_value(); }

ClipboardRead<ClipboardImage> MemoryClipboard::image() {
    if (image_error) return err(*image_error);
    return held_image;
}

// On a set error the held text stays as it was.
morla_utils::Result<void, std::string> MemoryClipboard::set_text(std::string_view text) {
    if (set_error) return err(*set_error);
    held_text = std::string(text);
    return {};
}

source::PasteTime paste_time_now() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto secs = duration_cast<seconds>(now);
    source::PasteTime at;
    at.unix_seconds = secs.count();
    // What is left after whole seconds are taken off, so 5.25 s becomes 5 and 250,000,000.
    at.nanos = static_cast<std::int32_t>(duration_cast<nanoseconds>(now - secs).count());
    const std::time_t when = static_cast<std::time_t>(at.unix_seconds);
    std::tm local{};
    // tm_gmtoff is in seconds east of UTC, the sign paste_date needs to add it. If the conversion
    // fails, the offset keeps its initial value.
    if (::localtime_r(&when, &local)) at.utc_offset_s = static_cast<std::int32_t>(local.tm_gmtoff);
    return at;
}

namespace {

// Steps by whole decoded characters and stops at the first one that isn't white space. Empty text
// and text such as " \n\t" give false.
bool has_visible_char(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(text, at, len);
        at += len;
        if (!dorvex_core::unicode_text::is_white_space(c)) return true;
    }
    return false;
}

// Keeps apart a clipboard that can't be read (paste_unavailable) and one that holds no image
// (paste_empty). A failed conversion of the pixels counts as unavailable too.
PayloadResult read_image(ClipboardSource& clipboard, source::PasteTime pasted_at) {
    ClipboardRead<ClipboardImage> read = clipboard.image();
    if (read.is_err()) return err(EngineError::paste_unavailable(std::move(read).error()));
    if (!*read) return err(EngineError::paste_empty());
    // Refers into read, which therefore has to live until the conversion is done.
    const ClipboardImage& image = **read;
    auto png = dorvex_emit::image::convert::convert_image(image.width, image.height, image.rgba);
    if (png.is_err()) return err(EngineError::paste_unavailable(std::move(png).error()));
    std::vector<std::uint8_t>& bytes = png.value();
    return PastePayload{PastedImage{source::Bytes(std::move(bytes)), pasted_at}};
}

}  // namespace

// Text is preferred over an image. The size check comes before the scan for visible characters, so
// oversized text is refused even if it is all white space or an image is there as well.
PayloadResult read_clipboard(ClipboardSource& clipboard) {
    ClipboardRead<std::string> text = clipboard.text();
    if (text.is_err()) return err(EngineError::paste_unavailable(std::move(text).error()));
    if (*text && (*text)->size() > source::MAX_PASTE_BYTES)
        return err(EngineError::paste_too_large(source::MAX_PASTE_BYTES));
    const bool image = clipboard.has_image();
    const source::PasteTime pasted_at = paste_time_now();
    // The image flag travels with the text, so later steps can tell that an image was on the
    // clipboard too. Text of white space alone falls through to the image, or to paste_empty.
    if (*text && has_visible_char(**text))
        return PastePayload{PastedText{std::move(**text), pasted_at, image}};
    if (image) return read_image(clipboard, pasted_at);
    return err(EngineError::paste_empty());
}

// Goes to the image directly, even when the clipboard holds text that read_clipboard would pick.
PayloadResult read_clipboard_image(ClipboardSource& clipboard) {
    return read_image(clipboard, paste_time_now());
}

morla_utils::Result<void, EngineError> copy_text(ClipboardSink& clipboard, std::string_view text) {
    morla_utils::Result<void, std::string> set = clipboard.set_text(text);
    if (set.is_err()) return err(EngineError::summary_copy_failed(std::move(set).error()));
    return {};
}

}  // namespace dorvex_engine::paste
