#pragma once
// The document element: the metadata of a document, given by set rules at
// its top level, and the reading of that metadata into `DocumentInfo`.
#include <optional>
#include <tuple>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/model/document_info.hpp"

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<enums::ExportFormat> {
    static Value into_value(const enums::ExportFormat& f) {
        return Value::from_str(f.paged ? enums::enum_name(*f.paged) : std::string_view("html"));
    }
};
template <>
struct FieldValue<Datetime> {
    static Value into_value(const Datetime& d) { return Value::from_datetime(d); }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::model::document {

using foundations::Datetime;
using foundations::Str;
using foundations::content::Content;
using foundations::smart::Smart;
namespace el = foundations::element;
namespace ar = foundations::args;

struct DocumentElem {
    Str path;
    std::optional<Smart<foundations::enums::ExportFormat>> format;
    std::optional<std::optional<Content>> title;
    std::optional<std::vector<Str>> author;
    std::optional<std::optional<Content>> description;
    std::optional<std::vector<Str>> keywords;
    std::optional<Smart<std::optional<Datetime>>> date;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "document",
                                           .title = "Document",
                                           .docs = "The root element of a document and its metadata.",
                                           .source_path = "model/document",
                                           .type_name = "DocumentElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&DocumentElem::path, ar::StrCast>{"path", "The path of the exported file in the bundle.",
                                                       true},
        el::Settable<&DocumentElem::format, ar::SmartCast<ar::ExportFormatCast>,
                     [] { return Smart<foundations::enums::ExportFormat>::auto_(); }>{
            "format", "The format to export the document in."},
        el::Settable<&DocumentElem::title, ar::OptionalContentCast, [] { return std::optional<Content>(); }>{
            "title", "The document's title."},
        el::Settable<&DocumentElem::author, ar::StrListCast, [] { return std::vector<Str>(); }>{
            "author", "The document's authors."},
        el::Settable<&DocumentElem::description, ar::OptionalContentCast,
                     [] { return std::optional<Content>(); }>{"description", "The document's description."},
        el::Settable<&DocumentElem::keywords, ar::StrListCast, [] { return std::vector<Str>(); }>{
            "keywords", "The document's keywords."},
        el::Settable<&DocumentElem::date, ar::SmartOptionalDatetimeCast,
                     [] { return Smart<std::optional<Datetime>>::auto_(); }>{"date",
                                                                             "The document's creation date."},
        el::Required<&DocumentElem::body, ar::ContentCast>{"body", "The document's content.", true},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept;
};

// The field index of `format`.
inline constexpr std::uint8_t kDocumentFormatField = 1;

// The element's own fields as properties, so that its body sees them.
foundations::styles::Styles document_style_defaults(const Content& elem,
                                                    const foundations::styles::StyleChain&);

// Copies the document properties the chain sets (title, author,
// description, keywords, date; the newest wins) into the record.
void document_info_from_styles(DocumentInfo& info, const foundations::styles::StyleChain& chain);
// When the record has no locale yet, takes the text language and region the
// chain sets (language "en" when only a region is set).
void document_info_locale_from_styles(DocumentInfo& info, const foundations::styles::StyleChain& chain);

}  // namespace morla_library::model::document

MORLA_DECLARE_ELEMENT(morla_library::model::document::DocumentElem)
