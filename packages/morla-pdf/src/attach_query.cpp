// The `attach` elements of the document, found through their locations.
#include "attach.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "util.hpp"

namespace morla_pdf {

using morla_library::pdf::AttachElem;
using morla_library::pdf::AttachmentRelationship;

// Stops at the first attachment that fails and returns its error; those before it have already
// been handed to the writer by then.
SourceResult<void> embed_attachments(ExportContext& ctx) {
    for (const auto& c : ctx.index.query<AttachElem>()) {
        const AttachElem& e = *c.to_packed<AttachElem>();
        Attachment file;
        file.name = std::string(e.path.view());
        file.data = bytes_blob(e.data);
        // Two levels of optional: the outer one says whether the field was set, the inner one
        // whether it holds a value. Both must hold, otherwise the attachment's field stays empty.
        if (e.mime_type && *e.mime_type) file.mime_type = std::string((*e.mime_type)->view());
        if (e.description && *e.description) file.description = std::string((*e.description)->view());
        // Without a value the struct's default, Unspecified, is kept.
        if (e.relationship && *e.relationship) {
            switch (**e.relationship) {
                case AttachmentRelationship::Source:
                    file.relationship = platform_pdf::FileRelationship::Source;
                    break;
                case AttachmentRelationship::Data:
                    file.relationship = platform_pdf::FileRelationship::Data;
                    break;
                case AttachmentRelationship::Alternative:
                    file.relationship = platform_pdf::FileRelationship::Alternative;
                    break;
                case AttachmentRelationship::Supplement:
                    file.relationship = platform_pdf::FileRelationship::Supplement;
                    break;
            }
        }
        // Set before the call below, which uses the span both for its own errors and as the
        // writer's location.
        file.span = c.span();
        if (auto r = embed_attachment(ctx, file); r.is_err()) return r;
    }
    return {};
}

}  // namespace morla_pdf
