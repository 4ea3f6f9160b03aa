#pragma once
// Wrapping content as a PDF artifact (headers, footers, backgrounds,
// separators), as layout does; the element is the `pdf` module's.
#include "morla_library/pdf/pdf.hpp"

namespace morla_library::pdf {

// The content wrapped as an artifact of that kind, with the content's span.
foundations::content::Content artifact_of(foundations::content::Content body,
                                          foundations::cast::ArtifactKind kind);

}  // namespace morla_library::pdf
