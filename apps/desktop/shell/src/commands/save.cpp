#include "dorvex_desktop_lib/commands/save.hpp"

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"

namespace dorvex_desktop_lib::commands::save {

namespace describe = dorvex_core::describe;

describe::NamedType describe_type(describe::TypeTag<FolderStart>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "FolderStart", "dorvex_desktop_lib::commands::save",
                                 "Where the folder dialog opens.")
        .units<FolderStart>({"The folder the PDF would go to now.",
                             "The user's Documents folder; chosen after the folder picked before turned out "
                             "to be unwritable."})
        .build();
}

}  // namespace dorvex_desktop_lib::commands::save
