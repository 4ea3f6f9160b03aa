// The evaluator's rarely taken reports: traced values carry the styles that
// the context knows.
#include <optional>

#include <gtest/gtest.h>

#include "morla_eval/foundations_library.hpp"
#include "morla_eval/vm.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/model/par.hpp"

namespace {

namespace styles = morla_library::foundations::styles;
using morla_library::foundations::Value;
using morla_library::foundations::context::Context;
using morla_library::foundations::scope::Scopes;

// Traces one value through a Vm whose context has a style chain and one through a Vm whose context
// has none, then reads both back from the sink. The two Vms share one engine and so one sink,
// which is why index 0 is the value 1 and index 1 the value 2.
TEST(TraceValue, KeepsTheStylesTheContextKnows) {
    morla_library::diag::Sink sink;
    morla_library::engine::Engine engine;
    engine.sink = morla_library::engine::TrackedSink(sink);
    styles::Styles list;
    morla_library::model::par::styles_push_par_flag(list, true);
    const styles::StyleChain root;
    const styles::StyleChain chain = root.chain(list);
    const auto* scopes = &morla_eval::foundations_library().scopes;
    {
        // The context takes the chain by address, so the chain is declared outside this block.
        morla_eval::vm::Vm vm(engine, Context(std::nullopt, &chain), Scopes(scopes), morla_syntax::Span(),
                              std::nullopt);
        morla_eval::vm::trace_value(vm, Value::from_int(1));
    }
    {
        morla_eval::vm::Vm vm(engine, Context(), Scopes(scopes), morla_syntax::Span(), std::nullopt);
        morla_eval::vm::trace_value(vm, Value::from_int(2));
    }
    // Fatal on a mismatch, since the checks below index both entries.
    ASSERT_EQ(sink.traced_value_count(), 2u);
    ASSERT_TRUE(sink.traced_value(0).styles.has_value());
    // One flag was pushed onto the list, so one style is expected.
    EXPECT_EQ(sink.traced_value(0).styles->size(), 1u);
    EXPECT_EQ(sink.traced_value(0).value.as_int(), 1);
    // Without a chain the styles are absent, not an empty list.
    EXPECT_FALSE(sink.traced_value(1).styles.has_value());
}

}  // namespace
