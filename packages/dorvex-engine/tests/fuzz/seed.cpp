// Any bytes read as an install seed: never a crash; an accepted seed names
// one of the two languages and has schema 1.
#include "dorvex_engine/settings/seed.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto seed = dorvex_engine::settings::seed::parse_seed(bytes);
    auto language = dorvex_engine::settings::seed::seed_language(bytes);
    if (language.is_ok() && (!seed.is_ok() || seed.value().schema != 1 ||
                             (seed.value().ui_language != "en" && seed.value().ui_language != "es")))
        std::abort();
    return 0;
}
