// Any bytes as an app-scheme URI: the lookup never fails the process, a
// file comes only from the table, and the document always has its policy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform_shell_page/page_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view uri(reinterpret_cast<const char*>(data), size);
    (void)platform_shell_page::is_app_uri(uri);
    auto response = platform_shell_page::serve_page(uri);
    if (response.status != 200 || response.headers.empty()) std::abort();
    bool document = response.headers[0].second.rfind("text/html", 0) == 0;
    bool has_policy = response.headers.size() > 1 && response.headers[1].first == "Content-Security-Policy";
    if (document != has_policy) std::abort();
    return 0;
}
