// Fuzz target of the evaluator: any text, made valid UTF-8, is evaluated as
// a markup file, as code and as math, with a step limit, an allocation
// budget and the stack the evaluator is sized for. Each evaluation must end
// with a value or errors, within the budget, and give the same outcome with
// memoisation as without (unless it ran into the step limit, which a reused
// result can spare).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include <malloc.h>

#include "../eval_test_support.hpp"
#include "morla_eval/vm.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_memo/memo.hpp"

// ---- the allocation budget ------------------------------------------------------

namespace {

// Bytes held through `new` at any one time: past this, `new` fails as it
// would on a machine without more memory.
constexpr std::size_t kMemoryBudget = std::size_t(256) << 20;

std::atomic<std::size_t> g_live{0};

void* allocate(std::size_t size, std::size_t align, bool nothrow) {
    void* p = nullptr;
    if (g_live.load(std::memory_order_relaxed) + size <= kMemoryBudget) {
        if (align <= alignof(std::max_align_t)) {
            p = std::malloc(size == 0 ? 1 : size);
        } else if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0) {
            p = nullptr;
        }
    }
    if (p == nullptr) {
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
    g_live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n, 0, false); }
void* operator new[](std::size_t n) { return allocate(n, 0, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0, true); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, std::size_t(a), false); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, std::size_t(a), false); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

// ---- the evaluations ------------------------------------------------------------

namespace {

// Steps of one evaluation: far more than any seed needs, few enough that an
// endless loop ends within milliseconds.
constexpr std::uint64_t kSteps = 20'000;

// The text with every byte that starts no valid character replaced.
std::string valid_text(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        const std::size_t n = morla_utils::utf8::valid_up_to(in);
        out.append(in.substr(0, n));
        if (n == in.size()) break;
        out += '?';
        in.remove_prefix(n + 1);
    }
    return out;
}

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
    const std::string text = valid_text(std::string_view(reinterpret_cast<const char*>(data), size));
    morla_utils::run_with_stack((std::size_t(8) << 20) * morla_utils::stack_scale(), [&] {
        check_mode([&] { return eval_test::run_file(text, "/fuzz.mrl"); });
        check_mode([&] { return eval_test::run_code(text); });
        check_mode([&] { return eval_test::run_code(text, {}, morla_eval::EvalMode::Math); });
    });
    return 0;
}
