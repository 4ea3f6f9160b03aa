#pragma once
// Steps of reading that pasted content shares with files.
#include "dorvex_engine/source.hpp"

namespace dorvex_engine::source {

morla_utils::Result<ImagePayload, dorvex_emit::image::ProbeError> probe_image_payload(Bytes bytes);
SharedSource image_source(SourceOrigin origin, ImagePayload payload);

}  // namespace dorvex_engine::source
