// Host functions: they see the caller's memory and host state, bounds are
// checked in 64 bits, and a host error ends the call with its text.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "platform_wasm/wasm.hpp"

using namespace platform_wasm;

namespace {

// An access the host turned down. Both fields are 64 bits wide, so a 32-bit pointer and length can
// be added without wrapping.
struct Fault {
    uint64_t ptr;
    uint64_t len;
};

// State the callbacks reach through caller.host_state(): `args` goes to the module, `result` comes
// back, and the other fields record a fault or make the write callback misbehave on request.
struct HostState {
    std::vector<uint8_t> args;
    std::vector<uint8_t> result;
    std::optional<Fault> fault;
    bool fail_writes = false;
    bool panic_on_write = false;
    uint64_t charge_on_write = 0;
};

// The callbacks capture nothing and find their state and memory through the Caller, so the linker
// may be destroyed once the instance exists.
Linker protocol_linker() {
    Linker linker;
    linker.define(
        "morla_env", "wasm_minimal_protocol_write_args_to_buffer", FuncType{{ValType::i32}, {}},
        [](Caller& caller, std::span<const Value> args, std::span<Value>) -> Result<void, std::string> {
            auto* state = static_cast<HostState*>(caller.host_state());
            // host_state() gives back an untyped pointer, so the instance must have been created
            // with a HostState, as Plugin does.
            if (state->fail_writes) return morla_utils::err(std::string("host refused"));
            if (state->panic_on_write) morla_utils::panic("host broke");
            // Charged before memory is touched: if the fuel does not cover it, the error returns
            // from here and nothing is written.
            MORLA_TRY(caller.charge(state->charge_on_write));
            Memory* mem = caller.memory("memory");
            // Wasm pointers are unsigned but arrive as i32; without the conversion, addresses from
            // 2 GiB up would be negative.
            const uint32_t ptr = uint32_t(args[0].as_i32());
            // An out-of-range write is noted as a fault, yet the callback still succeeds, so the
            // module keeps running and the test looks at `fault` afterwards.
            if (!mem->write(ptr, state->args)) state->fault = Fault{ptr, state->args.size()};
            return morla_utils::ok;
        });
    linker.define(
        "morla_env", "wasm_minimal_protocol_send_result_to_host", FuncType{{ValType::i32, ValType::i32}, {}},
        [](Caller& caller, std::span<const Value> args, std::span<Value>) -> Result<void, std::string> {
            auto* state = static_cast<HostState*>(caller.host_state());
            Memory* mem = caller.memory("memory");
            // Through uint32_t first, so that -1 becomes 0xFFFFFFFF and is not sign-extended to 64
            // bits. The sum below then cannot wrap: 0xFFFFFFFF + 2 is 0x100000001, where 32 bits
            // would give 1.
            const uint64_t ptr = uint32_t(args[0].as_i32());
            const uint64_t len = uint32_t(args[1].as_i32());
            // Check before allocating: a length of 0xFFFFFFFF must not allocate 4 GiB.
            if (ptr + len > mem->byte_length()) {
                state->fault = Fault{ptr, len};
                return morla_utils::ok;
            }
            // The read fills exactly the size of its destination, so the vector needs its length
            // first.
            state->result.resize(len);
            EXPECT_TRUE(mem->read(ptr, state->result));
            return morla_utils::ok;
        });
    return linker;
}

// The instance holds a pointer to `state`, so a Plugin has to stay where it was constructed.
// `state` is declared first and is therefore destroyed after the instance.
struct Plugin {
    HostState state;
    std::unique_ptr<Instance> instance;

    Plugin() {
        auto m = compile(read_wasm_fixture("host.wasm"));
        EXPECT_TRUE(m.is_ok()) << m.error();
        // The linker is a temporary: the instance must not depend on it.
        auto inst = Instance::instantiate(*m, protocol_linker(), &state);
        EXPECT_TRUE(inst.is_ok()) << inst.error();
        instance = std::move(inst).value();
    }
};

}  // namespace

TEST(WasmHost, ArgumentsAndResultGoThroughMemory) {
    Plugin p;
    const std::string text = "hi, wasm!";
    p.state.args.assign(text.begin(), text.end());
    const Value len = Value::i32(int32_t(text.size()));
    auto r = p.instance->call("upper", std::span(&len, 1));
    ASSERT_TRUE(r.is_ok()) << r.error();
    // The 0 is the module's own return value; the text itself travels through the two callbacks.
    EXPECT_EQ((*r)[0].as_i32(), 0);
    EXPECT_EQ(std::string(p.state.result.begin(), p.state.result.end()), "HI, WASM!");
    EXPECT_FALSE(p.state.fault);
}

TEST(WasmHost, ArgumentsPastTheEndAreAFaultNotAWrite) {
    Plugin p;
    // One page is 65,536 bytes, which leaves 65,520 from offset 16.
    p.state.args.assign(70'000, 'x');  // past the one page from offset 16
    const Value len = Value::i32(70'000);
    auto r = p.instance->call("upper", std::span(&len, 1));
    ASSERT_TRUE(r.is_err());  // the module then reads past the end itself
    EXPECT_EQ(r.error(), "out of bounds memory access");
    // The fault was recorded by the host callback before the module's own read trapped, so both
    // must be present.
    ASSERT_TRUE(p.state.fault);
    EXPECT_EQ(p.state.fault->ptr, 16u);
}

TEST(WasmLimits, ResultOfLenFFFFFFFFIsRefusedBeforeAllocating) {
    Plugin p;
    auto r = p.instance->call("send_huge", {});
    // The callback returns ok after recording the fault, so the refusal does not show as an error
    // of the call.
    ASSERT_TRUE(r.is_ok()) << r.error();
    ASSERT_TRUE(p.state.fault);
    EXPECT_EQ(p.state.fault->len, 0xFFFFFFFFu);
    // Still empty, which shows that the resize was not reached.
    EXPECT_TRUE(p.state.result.empty());
    // A pointer near 4 GiB plus a length does not wrap around in 32 bits.
    p.state.fault.reset();
    auto past = p.instance->call("send_past_end", {});
    ASSERT_TRUE(past.is_ok()) << past.error();
    ASSERT_TRUE(p.state.fault);
    EXPECT_EQ(p.state.fault->ptr, 0xFFFFFFFFu);
    Memory* mem = p.instance->memory("memory");
    // The length of this array is the length of the read: two bytes from 0xFFFFFFFF would end past
    // 4 GiB.
    uint8_t two[2];
    EXPECT_FALSE(mem->read(0xFFFFFFFFu, two));
    // Here even a 64-bit sum wraps: 2^64 - 1 plus 2 is 1, which a plain ptr + len comparison would
    // accept.
    EXPECT_FALSE(mem->read(~uint64_t(0), two));
}

TEST(WasmHost, HostErrorEndsTheCallWithItsText) {
    Plugin p;
    p.state.fail_writes = true;
    const Value len = Value::i32(1);
    auto r = p.instance->call("upper", std::span(&len, 1));
    ASSERT_TRUE(r.is_err());
    // The host's text arrives unchanged, with nothing added around it.
    EXPECT_EQ(r.error(), "host refused");
    // The instance is still usable afterwards.
    p.state.fail_writes = false;
    p.state.args = {'a'};
    auto again = p.instance->call("upper", std::span(&len, 1));
    ASSERT_TRUE(again.is_ok()) << again.error();
    EXPECT_EQ(p.state.result, std::vector<uint8_t>{'A'});
}

TEST(WasmHost, AHostPanicLeavesTheInstanceCallable) {
    Plugin p;
    p.state.panic_on_write = true;
    const Value len = Value::i32(1);
    // A panic is a C++ exception that unwinds through the interpreter, not an error result. The
    // second call shows that this leaves nothing behind that blocks the instance.
    EXPECT_THROW((void)p.instance->call("upper", std::span(&len, 1)), morla_utils::InternalError);
    p.state.panic_on_write = false;
    p.state.args = {'b'};
    auto again = p.instance->call("upper", std::span(&len, 1));
    ASSERT_TRUE(again.is_ok()) << again.error();
    EXPECT_EQ(p.state.result, std::vector<uint8_t>{'B'});
}

TEST(WasmHost, HostWorkIsChargedToTheCallsFuel) {
    Plugin p;
    p.state.args = {'a'};
    // Out of a budget of 1,000,000,000 this leaves 1,000 instructions for the module's own code.
    p.state.charge_on_write = 999'999'000;  // leaves enough for the rest
    const Value len = Value::i32(1);
    auto ok = p.instance->call("upper", std::span(&len, 1));
    ASSERT_TRUE(ok.is_ok()) << ok.error();
    p.state.charge_on_write = 1'000'000'000;  // more than is left after the call's first instructions
    auto r = p.instance->call("upper", std::span(&len, 1));
    ASSERT_TRUE(r.is_err());
    // The text gives the whole budget of the call, not what was left when the charge failed.
    EXPECT_EQ(r.error(), "out of fuel (1000000000 instructions)");
}
