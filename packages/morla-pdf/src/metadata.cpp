/*
 * Turns the document's info and the export options into the writer's metadata record, with its
 * language, date and reading direction. `document_metadata` fills the record, skipping empty
 * authors, keywords, title and description, and calls `pdf_date` for the date, which may come out
 * absent. Neither function changes its inputs or keeps state.
 */
#include <algorithm>
#include <array>

#include "document_parts.hpp"
#include "morla_utils/version.hpp"

namespace morla_pdf {

using morla_library::model::DocumentInfo;

// A date set in the document wins and carries no zone; the option's timestamp stands in for an
// automatic date alone and brings its zone along. With neither, or with a value lacking a date
// part or having a negative year, there is no date.
std::optional<platform_pdf::PdfDate> pdf_date(const DocumentInfo& info, const PdfOptions& options) {
    const morla_library::foundations::Datetime* value = nullptr;
    const PdfTimestamp* zone = nullptr;
    if (const auto* own = std::get_if<morla_library::foundations::Datetime>(&info.date)) {
        value = own;
    } else if (std::holds_alternative<DocumentInfo::Auto>(info.date) && options.timestamp) {
        value = &options.timestamp->value;
        zone = &*options.timestamp;
    }
    if (!value || !value->has_date()) return std::nullopt;
    const std::int32_t year = *value->year();
    if (year < 0) return std::nullopt;
    platform_pdf::PdfDate d;
    // Years are capped at four digits, so 12000 becomes 9999.
    d.year = static_cast<std::uint16_t>(std::min(year, 9999));
    d.month = *value->month();
    d.day = std::max<std::uint8_t>(*value->day(), 1);
    if (value->has_time())
        d.time = platform_pdf::PdfDate::Time{*value->hour(), *value->minute(), *value->second()};
    if (zone) {
        // An offset of -30 hours and 75 minutes is clamped to -23 and 59.
        if (zone->zone == PdfTimestamp::Zone::Utc)
            d.utc_offset = platform_pdf::PdfDate::Offset{0, 0};
        else
            d.utc_offset = platform_pdf::PdfDate::Offset{
                static_cast<std::int8_t>(std::clamp<int>(zone->offset_hours, -23, 23)),
                static_cast<std::uint8_t>(std::min<int>(zone->offset_minutes, 59))};
    }
    return d;
}

platform_pdf::Metadata document_metadata(const DocumentInfo& info, const PdfOptions& options,
                                         const std::optional<tags::Locale>& language) {
    platform_pdf::Metadata m;
    for (const auto& a : info.author)
        if (!a.empty()) m.authors.push_back(a);
    for (const auto& k : info.keywords)
        if (!k.empty()) m.keywords.push_back(k);
    std::string lang = "en";
    // "de" with region "AT" gives "de-AT"; a missing or empty language leaves "en".
    if (language && !language->lang.empty()) {
        lang = language->lang;
        if (language->region) lang += "-" + *language->region;
    }
    m.language = lang;
    if (std::holds_alternative<CreatorAuto>(options.creator))
        m.creator = "Morla " + std::string(morla_utils::version::engine_version().text);
    else if (const auto* text = std::get_if<std::string>(&options.creator))
        m.creator = *text;
    if (info.title && !info.title->empty()) m.title = info.title;
    if (info.description && !info.description->empty()) m.subject = info.description;
    if (options.ident) m.document_id = options.ident;
    m.date = pdf_date(info, options);
    static constexpr std::array<std::string_view, 11> kRightToLeft{"ar", "dv", "fa", "he", "ks", "pa",
                                                                   "ps", "sd", "ug", "ur", "yi"};
    // Direction goes by the bare language code, without the region.
    const std::string_view code = language ? std::string_view(language->lang) : std::string_view("en");
    if (std::find(kRightToLeft.begin(), kRightToLeft.end(), code) != kRightToLeft.end())
        m.direction = platform_pdf::TextDirection::RightToLeft;
    return m;
}

}  // namespace morla_pdf
