// Any bytes read as the registry file: never a crash, and a tree that was
// read writes out a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform_os/registry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform_os::registry;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto tree = parse_registry_file(bytes);
    if (tree.is_err()) return 0;
    const std::string text = format_registry_file(**tree);
    auto again = parse_registry_file(text);
    if (again.is_err() || format_registry_file(**again) != text) std::abort();
    // The store over the tree answers its own enumeration.
    MemoryRegistry store(std::move(tree).value());
    const std::vector<std::string> names = store.sub_keys("").value();
    for (const std::string& name : names)
        if (!store.key_exists(name).value()) std::abort();
    return 0;
}
