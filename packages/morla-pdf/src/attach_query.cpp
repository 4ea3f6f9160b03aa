#include "attach.hpp"

namespace morla_pdf {

SourceResult<void> embed_attachments(ExportContext&) { return {}; }

}  // namespace morla_pdf
