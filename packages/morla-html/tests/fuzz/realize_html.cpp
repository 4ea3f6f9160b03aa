// Realisation for the HTML target: any text, made valid UTF-8, is evaluated
// with the `html` module and realised as an HTML document and dumped.
#include "fuzz_realize.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    morla_html_test::fuzz_realize_html("realize_html", data, size,
                                       [](const std::string& text) { return text; });
    return 0;
}
