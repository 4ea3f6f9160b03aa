// The runtime's calls into the elements: each entry panics, naming
// install(), until it is installed.
#include "morla_library/foundations/runtime/upcalls.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/library.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_utils/panic.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace upcalls = fnd::upcalls;

// Runs f and returns the message of the panic. If f returns normally the result is "no panic",
// which matches none of the expected messages, so the comparison fails with a readable text.
// Exceptions of other types pass through to the test framework.
std::string panic_message(const std::function<void()>& f) {
    try {
        f();
    } catch (const morla_utils::InternalError& e) {
        return e.message();
    }
    return "no panic";
}

// Starts from a full installation and then clears the entries, so the outcome does not depend on
// what ran earlier in the same process.
TEST(Upcalls, EntriesPanicUntilInstalled) {
    morla_library::install();
    // An empty table replaces all entries at once, it does not merge with those already there.
    upcalls::install({});
    const fnd::Value black = fnd::Value::from_color(morla_library::visualize::Color());
    // The message names the entry that was called, so each of the three calls needs its own
    // expected text.
    EXPECT_EQ(panic_message([] { (void)upcalls::text(fnd::Str("a")); }),
              "the runtime's call text is not installed: morla_library::install() must run first");
    EXPECT_EQ(panic_message([] { (void)upcalls::raw_inline(fnd::Str("a"), "mrlc"); }),
              "the runtime's call raw_inline is not installed: morla_library::install() must run first");
    EXPECT_EQ(
        panic_message([&] { (void)upcalls::stroke(black, morla_library::layout::Length::from_abs({})); }),
        "the runtime's call stroke is not installed: morla_library::install() must run first");

    // Installing again after a panic works, and the same calls now reach the element functions.
    upcalls::install({.text = &morla_library::text::text_elem_from_str,
                      .raw_inline = &morla_library::text::raw_elem_inline,
                      .stroke = &morla_library::visualize::stroke_of_paint});
    EXPECT_EQ(upcalls::text(fnd::Str("a")).to_packed<morla_library::text::TextElem>()->text.view(), "a");
    // A zero length and the default colour, black, give this text. It shows that both arguments
    // arrive.
    EXPECT_EQ(fnd::repr::value_repr(upcalls::stroke(black, morla_library::layout::Length::from_abs({})))
                  .to_string(),
              "0pt + luma(0%)");
}

}  // namespace
