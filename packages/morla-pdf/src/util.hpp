#pragma once
// Small conversions that several converters share: curves to writer paths,
// document positions to destinations, fonts named in messages.
#include <optional>
#include <string>

#include "context.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/visualize/curve.hpp"
#include "platform_pdf/blob.hpp"
#include "platform_pdf/geometry.hpp"

namespace morla_pdf {

void curve_to_path(const morla_library::visualize::Curve& curve, platform_pdf::PathBuilder& builder);
// The path with every point mapped by `t`; none when a point is not finite.
std::optional<platform_pdf::Path> transform_path(const platform_pdf::Path& path,
                                                 const platform_pdf::Transform& t);

// The view 10 pt above the position on its exported page (never above the
// top); none when the page is not exported.
std::optional<platform_pdf::Destination> xyz_destination_for_position(const ExportedPageMap& map,
                                                                      const Position& position);

// The engine's bytes handed to the writer without a copy.
morla_utils::Arc<platform_pdf::Blob> bytes_blob(morla_library::foundations::bytes::Bytes bytes);

// "font `\"Family\"`", or "a font".
std::string font_display_name(const morla_library::text::font::Font* font);

}  // namespace morla_pdf
