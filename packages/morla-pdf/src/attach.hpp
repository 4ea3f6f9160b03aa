#pragma once
// Attached files: the `attach` elements of the document embedded in the
// PDF, with their MIME types, descriptions, relationships and dates.
#include <optional>
#include <string>

#include "context.hpp"
#include "platform_pdf/document.hpp"

namespace morla_pdf {

// One file to embed, as an `attach` element gives it.
struct Attachment {
    std::string name;  // the path as written
    morla_utils::Arc<platform_pdf::Blob> data;
    std::optional<std::string> mime_type;
    std::optional<std::string> description;
    platform_pdf::FileRelationship relationship = platform_pdf::FileRelationship::Unspecified;
    morla_syntax::Span span;
};

// Whether the bytes are of a format that is compressed already (archives,
// audio and video), judged by their leading bytes alone.
bool already_compressed(std::span<const std::uint8_t> bytes);

SourceResult<void> embed_attachment(ExportContext& ctx, const Attachment& file);
// Every `attach` element of the document, in document order.
SourceResult<void> embed_attachments(ExportContext& ctx);

}  // namespace morla_pdf
