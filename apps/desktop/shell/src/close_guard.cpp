#include "dorvex_desktop_lib/close_guard.hpp"

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"

namespace dorvex_desktop_lib::close_guard {

namespace describe = dorvex_core::describe;

describe::NamedType describe_type(describe::TypeTag<CloseOutcome>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "CloseOutcome", "dorvex_desktop_lib::close_guard",
                                 "What `window_close` did.")
        .units<CloseOutcome>(
            {"The window is closing.", "Edits nobody saved would be lost: the page must ask first."})
        .build();
}

}  // namespace dorvex_desktop_lib::close_guard
