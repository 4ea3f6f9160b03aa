#pragma once
// The About screen's licence notices: one Markdown document made at build
// time from the copyright files of what the program links and embeds.
#include <string>
#include <string_view>

namespace dorvex_desktop_lib::commands::about {

std::string_view licences() noexcept;
// `about_licences`' answer: the notices as one JSON string, written once.
const std::string& licences_json();

}  // namespace dorvex_desktop_lib::commands::about
