#pragma once
// What a page of the copy previews draw from paints, judged from its bytes:
// whether it is grey alone, so that the renderer may draw it in one channel
// rather than three, and whether its text is all upright, so that it may
// be drawn with the copy's fonts of narrowed boxes.
#include <cstddef>
#include <string_view>

namespace platform_pdf::preview {

struct PageSurvey {
    // Its resources fonts of the composite kind and colour spaces that are
    // DeviceGray, no group, image, shading or pattern, and no colour but
    // grey in its content.
    bool grey = false;
    // No text but in composite fonts, in content whose every matrix keeps
    // a glyph's vertical extent its own (no turn), on a page not turned a
    // quarter: the renderer's glyphs of the page are sized as the fonts'
    // boxes say vertically alone.
    bool upright = false;
};

// Page `index` of `copy` (copy_for_drawing's, which ends with its
// cross-reference stream), surveyed: each answer false whenever in doubt,
// the page not found as the writer lays pages out, or only links with no
// appearance of their own among its annotations.
PageSurvey survey_page(std::string_view copy, std::size_t index);

}  // namespace platform_pdf::preview
