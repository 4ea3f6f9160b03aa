#pragma once
// Between the file decoders and the raster loader.
#include <optional>
#include <span>
#include <string>

#include "morla_library/visualize/raster.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::visualize::image {

struct DecodedFile {
    // Without `keep`, the size and layout only: no samples.
    morla_utils::Arc<DecodedPixels> pixels;
    std::optional<Bytes> icc;  // the file's own profile, when it has one
    // The decoder converted the pixels out of the profile's space (CMYK
    // JPEGs), so no profile, not even an override, describes them.
    bool profile_consumed = false;
    // Damage the decoder worked around (see `RasterImageData::damage`).
    std::optional<std::string> damage = std::nullopt;
};
using Decoded = morla_utils::Result<DecodedFile, std::string>;

// The pixels of an encoded file, or the message of its failure. Without
// `keep` the file is decoded all the same (its failures and damage are the
// same) but the samples are dropped as they come, a row at a time where the
// decoder allows.
Decoded decode_exchange(ExchangeFormat format, std::span<const std::uint8_t> data,
                        const std::optional<Bytes>& override_icc, bool keep = true);

}  // namespace morla_library::visualize::image
