/*
 * Turns the licence data into JSON on the first call and hands out that same string afterwards.
 */
#include "dorvex_desktop_lib/commands/about.hpp"

#include "dorvex_core/json/writer.hpp"

namespace dorvex_desktop_lib::commands::about {

const std::string& licences_json() {
    static const std::string answer = dorvex_core::json::json_string(licences());
    return answer;
}

}  // namespace dorvex_desktop_lib::commands::about
