/*
 * Builds the list of constants that main hands to write_typescript. Each value is JSON text,
 * because the module's writer puts it after the equals sign as it stands. The order of this list
 * is also the order in the written module, so moving an entry here changes the output.
 */
#include "constants.hpp"

#include <algorithm>
#include <string>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/wire_constants.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/preview.hpp"

namespace dvx_bindings {

std::vector<dorvex_core::describe::Constant> exported_constants() {
    using dorvex_core::describe::Constant;
    std::vector<Constant> out;
    std::string widths;
    dorvex_core::json::Writer w(widths);
    w.begin_array();
    for (const auto width : dorvex_engine::preview::PREVIEW_WIDTHS) w.unsigned_int(width);
    w.end_array();
    out.push_back({"PREVIEW_WIDTHS", "The pixel widths at which page previews are rendered.", widths});
    // The core's, with the merged document's id after the margin presets.
    auto core = dorvex_core::wire_constants();
    const auto after =
        std::find_if(core.begin(), core.end(), [](const Constant& k) { return k.name == "MARGIN_PRESETS"; });
    // If MARGIN_PRESETS isn't found, MERGED_DOC goes last; stepping past the end iterator would be
    // undefined.
    const auto at = after == core.end() ? core.end() : after + 1;
    out.insert(out.end(), std::make_move_iterator(core.begin()), std::make_move_iterator(at));
    out.push_back(
        {"MERGED_DOC",
         "The document id that stands for a merged job's combined PDF; a job's own files are numbered "
         "from 1.",
         std::to_string(dorvex_engine::ids::MERGED_DOC)});
    out.insert(out.end(), std::make_move_iterator(at), std::make_move_iterator(core.end()));
    return out;
}

}  // namespace dvx_bindings
