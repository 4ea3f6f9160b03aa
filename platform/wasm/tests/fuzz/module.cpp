// Any bytes: decode and validate; if that succeeds, instantiate with every
// function import stubbed and call each exported function with zero
// arguments, on a small budget. Nothing may crash or hang, and a second
// instance gives the same outcome for every call.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform_wasm/wasm.hpp"

using namespace platform_wasm;

namespace {

// Traps in every build type, unlike assert, so the fuzzer records a broken expectation as a crash.
void check(bool ok) {
    if (!ok) __builtin_trap();
}

// What one call gave: result bits or error text. Raw bits are compared, not numbers, so a NaN
// equals itself and a changed payload counts as a difference.
struct Outcome {
    bool ok;
    std::vector<uint64_t> bits;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

// All calls share one instance, so memory and globals left by one export are seen by the next. A
// failed instantiation is itself the single outcome.
std::vector<Outcome> run(const Arc<const Module>& module, const Linker& linker, const Limits& limits) {
    std::vector<Outcome> out;
    auto inst = Instance::instantiate(module, linker, nullptr, limits);
    if (inst.is_err()) {
        check(!inst.error().empty());
        out.push_back({false, {}, inst.error()});
        return out;
    }
    for (const Export& e : module->exports()) {
        if (e.kind != ExternKind::func) continue;
        std::vector<Value> args;
        for (ValType t : module->func_type(e.index).params) args.push_back(Value{t, 0});
        // An error does not end the loop: later exports must still be callable after a trap.
        auto r = (*inst)->call_index(e.index, args);
        if (r.is_ok()) {
            Outcome o{true, {}, {}};
            for (const Value& v : *r) o.bits.push_back(v.bits);
            out.push_back(std::move(o));
        } else {
            check(!r.error().empty());
            out.push_back({false, {}, r.error()});
        }
    }
    // Checked after all calls, so that growth by memory.grow is covered too.
    if (Memory* mem = (*inst)->memory("memory")) check(mem->pages() <= limits.max_pages);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto module = compile(std::span<const uint8_t>(data, size));
    if (module.is_err()) {
        // Every rejection must say where in the input it happened.
        check(module.error().find(" at offset ") != std::string::npos);
        return 0;
    }
    Linker linker;
    for (const Import& imp : (*module)->imports()) {
        if (imp.kind != ExternKind::func) continue;
        // Registered with the type the module itself asks for, so that the linker's type check
        // passes.
        linker.define(imp.module, imp.name, (*module)->type(imp.type),
                      [](Caller&, std::span<const Value>, std::span<Value>) -> Result<void, std::string> {
                          return morla_utils::ok;
                      });
    }
    Limits limits;
    // Bounds endless loops, so that an input ends quickly with an out-of-fuel error.
    limits.fuel = 1'000'000;
    limits.max_pages = 256;  // 16 MiB
    const auto first = run(*module, linker, limits);
    const auto second = run(*module, linker, limits);
    check(first == second);
    return 0;
}
