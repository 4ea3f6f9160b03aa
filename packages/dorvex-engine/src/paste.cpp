// Pasted sources and their default names.
#include "dorvex_engine/paste.hpp"

#include <chrono>
#include <cstdio>

#include "dorvex_core/naming/paste.hpp"
#include "dorvex_core/texts.hpp"
#include "source_steps.hpp"

namespace dorvex_engine::paste {

std::string paste_date(const source::PasteTime& at) {
    using namespace std::chrono;
    const std::int64_t local = at.unix_seconds + at.utc_offset_s;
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
    if (!pasted) return std::nullopt;
    const std::string date = paste_date(pasted->pasted_at);
    const dorvex_core::Texts texts = dorvex_core::catalogue_texts(lang);
    if (source.kind == source::SourceKind::Image)
        return dorvex_core::naming::paste::paste_image_name(date, texts);
    return dorvex_core::naming::paste::paste_text_name(
        pasted->heading ? std::string_view(*pasted->heading) : std::string_view(source.text), date, texts);
}

source::SourceResult pasted_image_source(source::Bytes bytes, source::PasteTime pasted_at) {
    auto probed = source::probe_image_payload(std::move(bytes));
    if (probed.is_err()) {
        const dorvex_emit::image::ProbeError& e = probed.error();
        return morla_utils::err(EngineError::image_unreadable(
            e.kind == dorvex_emit::image::ProbeError::Unsupported ? std::string("not PNG") : e.message));
    }
    return source::image_source(source::PastedOrigin{std::nullopt, pasted_at}, std::move(probed).value());
}

source::SourceResult paste_source(PastePayload payload) {
    if (auto* p = std::get_if<PastedPath>(&payload)) return source::read_source(p->path);
    if (auto* t = std::get_if<PastedText>(&payload)) {
        if (t->text.size() > source::MAX_PASTE_BYTES)
            return morla_utils::err(EngineError::paste_too_large(source::MAX_PASTE_BYTES));
        return source::pasted_text_source(std::move(t->text), t->pasted_at);
    }
    auto& image = std::get<PastedImage>(payload);
    return pasted_image_source(std::move(image.bytes), image.pasted_at);
}

}  // namespace dorvex_engine::paste
