#pragma once
// For tests: how many texts this thread has had parsed by the XML check.
#include <cstdint>

namespace dorvex_emit::formats::xml::parse {

std::uint64_t checks_on_this_thread();

}  // namespace dorvex_emit::formats::xml::parse
