/*
 * Finds a name among entries by comparing whole strings in full Unicode lower case.
 */
#include "dorvex_core/archive_names.hpp"

#include "dorvex_core/unicode_text.hpp"

namespace dorvex_core::archive_names {

bool has_entry_ignoring_case(std::span<const std::string> entries, std::string_view name) {
    const std::string wanted = unicode_text::lower(name);
    std::string entry;
    for (const std::string& e : entries) {
        // append_lower adds to the buffer, so without clearing, earlier entries' text would stay
        // in front.
        entry.clear();
        unicode_text::append_lower(e, entry);
        if (entry == wanted) return true;
    }
    return false;
}

}  // namespace dorvex_core::archive_names
