#include "dorvex_desktop_lib/right_click.hpp"

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"

namespace dorvex_desktop_lib::right_click {

namespace describe = dorvex_core::describe;

void write_json(dorvex_core::json::Writer& w, const RightClickView& view) {
    w.begin_object()
        .field("supported", view.supported)
        .field("mechanism", view.mechanism)
        .field("ask_consent", view.ask_consent)
        .field("enabled", view.enabled)
        .field("extensions", view.extensions)
        .field("placement", view.placement)
        .end_object();
}

describe::NamedType describe_type(describe::TypeTag<Mechanism>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "Mechanism", "dorvex_desktop_lib::right_click",
                                 "How this operating system gets the right-click menu item.")
        .units<Mechanism>({"No right-click item on this operating system.",
                           "Explorer verbs that the application writes and removes; the page shows a switch.",
                           "A Services item that the application bundle declares; the page shows an "
                           "explanation."})
        .build();
}

describe::NamedType describe_type(describe::TypeTag<Placement>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "Placement", "dorvex_desktop_lib::right_click",
                                 "Where Windows 11 shows the item.")
        .units<Placement>({"In the main context menu: the sparse package is registered for this install.",
                           "Under \"Show more options\": the classic verbs only."})
        .build();
}

describe::NamedType describe_type(describe::TypeTag<RightClickView>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "RightClickView", "dorvex_desktop_lib::right_click",
                                   "What the page shows about the right-click item: Home's question, and "
                                   "the Settings switch or text.")
        .field<bool>("supported", "This operating system has the menu item.")
        .field<Mechanism>("mechanism", "How: a switch (`Registry`) or an explanation (`Services`).")
        .field<bool>("ask_consent", "Home asks (first launch, never answered).")
        .field<bool>("enabled", "The item is on.")
        .field<std::vector<std::string>>("extensions",
                                         "The file types it covers, each written with its dot, as \".md\".")
        .field<std::optional<Placement>>("placement",
                                         "Where Windows 11 shows the item while it is on; null elsewhere "
                                         "and while the item is off.")
        .build();
}

}  // namespace dorvex_desktop_lib::right_click
