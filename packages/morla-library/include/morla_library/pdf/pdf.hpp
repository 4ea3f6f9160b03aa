#pragma once
// The `pdf` module: what only matters when a document is exported to PDF.
// Files attached to the PDF (`attach`), content that assistive technology
// skips (`artifact`), and the internal marker through which the library
// delimits content for tagged PDF. The elements only carry data; the PDF
// export reads them.
#include <cstdint>
#include <optional>
#include <tuple>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"

namespace morla_library::library {
struct Features;
}

namespace morla_library::pdf {

using foundations::Str;
using foundations::bytes::Bytes;
using foundations::content::Content;
namespace el = foundations::element;
namespace ar = foundations::args;

using foundations::cast::ArtifactKind;
using foundations::enums::AttachmentRelationship;

struct AttachElem {
    Str path;  // as written
    Bytes data;
    std::optional<std::optional<AttachmentRelationship>> relationship;
    std::optional<std::optional<Str>> mime_type;
    std::optional<std::optional<Str>> description;
    // The path resolved against the calling file, without its leading slash.
    Str resolved;

    static constexpr el::ElementInfo kInfo{
        .name = "attach",
        .title = "Attach",
        .docs =
            "A file that will be attached to the output PDF.\n\nThis can be used to distribute additional "
            "files associated with the PDF within it. PDF readers will display the files in a file "
            "listing.",
        .source_path = "pdf",
        .type_name = "AttachElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&AttachElem::path, ar::StrCast>{
            "path",
            "The path of the file to be attached.\n\nMust always be specified, but is only read from if no "
            "data is provided in the following argument."},
        el::Required<&AttachElem::data, ar::BytesCast>{
            "data", "Raw file data, optionally.\n\nIf omitted, the data is read from the specified path."},
        el::Settable<&AttachElem::relationship, ar::OptionalAttachmentRelationshipCast,
                     [] { return std::optional<AttachmentRelationship>(); }>{
            "relationship",
            "The relationship of the attached file to the document.\n\nIgnored if export doesn't target "
            "PDF/A-3."},
        el::Settable<&AttachElem::mime_type, ar::OptionalStrCast, [] { return std::optional<Str>(); }>{
            "mime-type", "The MIME type of the attached file."},
        el::Settable<&AttachElem::description, ar::OptionalStrCast, [] { return std::optional<Str>(); }>{
            "description", "A description for the attached file."},
    };

    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id);
    void hash_internal(morla_utils::Hasher& h) const;
};

struct ArtifactElem {
    std::optional<ArtifactKind> kind;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "artifact",
        .title = "Artifact",
        .docs =
            "Marks content as a PDF artifact.\n\nArtifacts are parts of the document that are not meant "
            "to be read by PDF readers and assistive technology, for example page headers, footers "
            "and decorations.",
        .source_path = "pdf",
        .type_name = "ArtifactElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&ArtifactElem::kind, ar::ArtifactKindCast, [] { return ArtifactKind::Other; }>{
            "kind",
            "The artifact kind.\n\nThis will govern how the PDF reader treats the artifact during "
            "reflow and content extraction (e.g. copy and paste)."},
        el::Required<&ArtifactElem::body, ar::ContentCast>{"body", "The content that is an artifact."},
    };
    static const void* capability(foundations::content::CapabilityId id);
};

// What a marker tag delimits.
enum class PdfMarkerKind : std::uint8_t {
    OutlineBody,
    Bibliography,
    BibEntry,
    ListItemLabel,
    ListItemBody,
    TermsItemLabel,
    TermsItemBody,
    Label,
};

struct PdfMarkerTag {
    Content body = Content::empty();
    PdfMarkerKind kind = PdfMarkerKind::OutlineBody;
    bool flag = false;  // of a bibliography

    static constexpr el::ElementInfo kInfo{.name = "pdf-marker-tag",
                                           .title = "Pdf Marker Tag",
                                           .docs = "Used to delimit content for tagged PDF.",
                                           .source_path = "pdf",
                                           .type_name = "PdfMarkerTag"};
    static constexpr auto kFields = std::tuple{
        el::Required<&PdfMarkerTag::body, ar::ContentCast>{"body", "The content."},
    };
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id);
    void hash_internal(morla_utils::Hasher& h) const;
};

// The key an element is located by among its siblings, which its end tag
// carries too: its content hash, but a marker tag's kind and flag alone.
// Nothing finds a marker tag, tagging reads of it only those and its place,
// and its locator tells it from its neighbours: its body (an item's, a
// caption's) is not hashed to place it.
morla_utils::Hash128 location_key(const Content& c);

// `pdf.header-cell(level: .., scope: .., cell)` and `pdf.data-cell(cell)`:
// the cell (content that is no table cell becomes one's body) with its kind
// for tagging set. Bound only with the tagged-table feature of the library.
extern const foundations::native::NativeFuncRecord kHeaderCell, kDataCell;

// The module "pdf": `attach` and `artifact`, then, with the tagged-table
// feature, `table-summary`, `header-cell` and `data-cell`.
foundations::module::Module define_pdf_module(const library::Features& features);

}  // namespace morla_library::pdf

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<bytes::Bytes> {
    static Value into_value(const bytes::Bytes& b) { return Value::from_bytes(b); }
    static void hash(const bytes::Bytes& b, morla_utils::Hasher& h) { bytes::bytes_hash(b, h); }
};
template <>
struct FieldValue<pdf::AttachmentRelationship> {
    static Value into_value(pdf::AttachmentRelationship r) { return Value::from_str(enums::enum_name(r)); }
    static void hash(pdf::AttachmentRelationship r, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(r));
    }
};
template <>
struct FieldValue<pdf::ArtifactKind> {
    static Value into_value(pdf::ArtifactKind k) { return Value::from_str(enums::enum_name(k)); }
    static void hash(pdf::ArtifactKind k, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(k));
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::pdf::AttachElem)
MORLA_DECLARE_ELEMENT(morla_library::pdf::ArtifactElem)
MORLA_DECLARE_ELEMENT(morla_library::pdf::PdfMarkerTag)
