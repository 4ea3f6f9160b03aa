#pragma once
#include <string>

#include "doc_impl.hpp"

namespace platform_pdf::detail {

// The requested standards' rules on what the document was given; problems
// become the document's errors.
void check_standards(DocumentImpl& d);
// The limits of archival files, once every object is written.
void check_archival_limits(DocumentImpl& d);
// The sRGB output intent of an archival file, or no object.
Ref write_output_intent(DocumentImpl& d);
// The XMP descriptions that name the standards the file claims.
std::string xmp_identification(const DocumentImpl& d);
// Whether the image carries a profile that matches its components.
bool image_has_icc(const Image::Impl& im);

}  // namespace platform_pdf::detail
