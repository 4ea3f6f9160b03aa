// Fuzz target of the evaluator: any text, made valid UTF-8, is evaluated as
// a markup file, as code and as math, with a step limit, an allocation
// budget and the stack the evaluator is sized for. Each evaluation must end
// with a value or errors, within the budget, and give the same outcome with
// memoisation as without (unless it ran into the step limit, which a reused
// result can spare).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "eval_test_support.hpp"
#include "fuzz_support.hpp"
#include "morla_eval/vm.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"
#include "platform_memo/memo.hpp"

namespace {

// Steps of one evaluation: far more than any seed needs, few enough that an
// endless loop ends within milliseconds.
constexpr std::uint64_t kSteps = 20'000;

// The rendered outcome of one evaluation, and whether it met the step limit.
struct Rendered {
    std::string text;
    bool limited = false;
};

// A broken invariant (a panic) ends the job with an error, as it does for the
// embedder: the evaluator turns those it meets into errors itself; those of
// the rendering are caught here.
template <class F>
Rendered evaluate(F&& run, bool memoised) {
    platform_memo::set_enabled(memoised);
    const morla_eval::vm::StepLimit limit(kSteps);
    Rendered r;
    try {
        r.text = eval_test::render(run());
    } catch (const morla_utils::InternalError& e) {
        r.text = "internal error: " + e.message();
    }
    r.limited = morla_eval::vm::StepLimit::reached();
    platform_memo::evict(0);
    return r;
}

template <class F>
void check_mode(F&& run) {
    const Rendered cached = evaluate(run, true);
    const Rendered plain = evaluate(run, false);
    platform_memo::set_enabled(true);
    if (!cached.limited && !plain.limited && cached.text != plain.text)
        morla_utils::panic("memoised and plain evaluation differ:\n" + cached.text + "\n---\n" + plain.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text =
        fuzz_support::valid_text(std::string_view(reinterpret_cast<const char*>(data), size));
    morla_utils::run_with_main_stack([&] {
        check_mode([&] { return eval_test::run_file(text, "/fuzz.mrl"); });
        check_mode([&] { return eval_test::run_code(text); });
        check_mode([&] { return eval_test::run_code(text, {}, morla_eval::EvalMode::Math); });
    });
    return 0;
}
