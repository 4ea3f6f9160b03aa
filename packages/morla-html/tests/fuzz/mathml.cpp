// Equations as MathML: any text, made valid UTF-8, is set as the body of an
// inline and of a block equation, realised for the HTML target and dumped.
#include "fuzz_realize.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    morla_html_test::fuzz_realize_html(
        "mathml", data, size, [](const std::string& text) { return "$" + text + "$\n\n$ " + text + " $"; });
    return 0;
}
