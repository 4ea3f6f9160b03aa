#pragma once
// The decoded form of a module and the pre-decoded code the interpreter runs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform_wasm/wasm.hpp"

namespace platform_wasm::detail {

// Operations of the pre-decoded code. Numeric, memory and constant
// operations keep their binary opcodes; control gets its own, with branch
// targets resolved and stack moves computed ahead.
enum Op : uint16_t {
    op_unreachable = 0x00,
    op_drop = 0x1A,
    op_select = 0x1B,
    op_local_get = 0x20,
    op_local_set = 0x21,
    op_local_tee = 0x22,
    op_global_get = 0x23,
    op_global_set = 0x24,
    // 0x28..0x3E loads and stores, 0x3F memory.size, 0x40 memory.grow,
    // 0x41..0x44 constants, 0x45..0xBF numeric.
    op_i32_const = 0x41,
    op_i64_const = 0x42,
    op_f32_const = 0x43,
    op_f64_const = 0x44,
    op_fuel = 0x100,  // a: instructions of the block it starts
    op_jump,          // a: target
    op_br,            // a: target, b: height << 32 | arity
    op_br_if_jump,    // a: target; taken when the popped value is not zero
    op_br_if,         // as op_br, when the popped value is not zero
    op_if,            // a: target taken when the popped value is zero
    op_br_table,      // a: first entry in br_targets, b: entries (the last is the default)
    op_return,
    op_call,           // a: function index
    op_call_indirect,  // a: canonical type id
    // Branches into the start of a run, charging it on the way (a: the
    // instruction after the run's op_fuel, b: its count).
    op_jump_fuel,
    op_br_if_jump_fuel,
    op_if_fuel,
    // br_if on a local's value: a target, b the local (then with the
    // target run's count in the high half).
    op_br_if_local_jump,
    op_br_if_local_jump_fuel,
    op_spin,        // a run that is only a branch to itself: it can only use up the fuel
    op_fused_base,  // then the fused forms below, kFusable of each variant
    op_end_of_ops
};

// The i32 binary operations that cannot trap, with their index among them.
// Each is fused with the instructions around it that C compilers put there
// most: a constant operand, one local and a constant, two locals, and a
// local.set or local.tee of the result.
#define PLATFORM_WASM_I32_FUSABLE(X)                                                                 \
    X(0, 0x46, a == b)                                                                               \
    X(1, 0x47, a != b)                                                                               \
    X(2, 0x48, int32_t(a) < int32_t(b))                                                              \
    X(3, 0x49, a < b)                                                                                \
    X(4, 0x4A, int32_t(a) > int32_t(b))                                                              \
    X(5, 0x4B, a > b)                                                                                \
    X(6, 0x4C, int32_t(a) <= int32_t(b)) X(7, 0x4D, a <= b) X(8, 0x4E, int32_t(a) >= int32_t(b))     \
        X(9, 0x4F, a >= b) X(10, 0x6A, a + b) X(11, 0x6B, a - b) X(12, 0x6C, a* b) X(13, 0x71, a& b) \
            X(14, 0x72, a | b) X(15, 0x73, a ^ b) X(16, 0x74, a << (b & 31))                         \
                X(17, 0x75, uint32_t(int32_t(a) >> (b & 31))) X(18, 0x76, a >> (b & 31))             \
                    X(19, 0x77, std::rotl(a, int(b & 31))) X(20, 0x78, std::rotr(a, int(b & 31)))

inline constexpr uint32_t kFusable = 21;
enum FusedVariant : uint32_t {
    fused_imm,            // top OP b
    fused_local_imm,      // push local a OP b
    fused_local_local,    // push local a OP local b
    fused_set,            // local a = (second OP top)
    fused_tee,            // local a = (second OP top), kept on the stack
    fused_local_imm_set,  // local (b >> 32) = local a OP uint32(b)
    fused_local,          // top OP local a
    fused_local_set,      // local b = top OP local a
};
constexpr uint32_t fused_op(FusedVariant v, uint32_t index) { return op_fused_base + v * kFusable + index; }

// The index of an i32 operation among the fusable ones, or -1.
constexpr int fusable_index(uint32_t opcode) {
    switch (opcode) {
#define PLATFORM_WASM_FUSABLE_INDEX(i, opc, expr) \
    case opc:                                     \
        return i;
        PLATFORM_WASM_I32_FUSABLE(PLATFORM_WASM_FUSABLE_INDEX)
#undef PLATFORM_WASM_FUSABLE_INDEX
        default:
            return -1;
    }
}

struct Ins {
    uint32_t op;
    uint32_t a;
    uint64_t b;
};

struct BrTarget {
    uint32_t pc;
    uint32_t height;
    uint32_t arity;
};

struct Func {
    uint32_t type = 0;
    uint32_t canon = 0;  // canonical type id: equal types, equal ids
    uint32_t nparams = 0;
    uint32_t nresults = 0;
    uint32_t nlocals = 0;     // parameters included
    uint32_t max_height = 0;  // operand slots beyond the locals
    uint32_t code_start = 0;
    bool imported = false;
};

struct ConstExpr {
    bool from_global = false;  // global.get of an imported global
    uint32_t index = 0;
    uint64_t bits = 0;
};

struct GlobalDef {
    ValType type = ValType::i32;
    bool mut = false;
    bool imported = false;
    ConstExpr init;
};

struct LimitsDef {
    uint32_t min = 0;
    std::optional<uint32_t> max;
    bool imported = false;
};

struct ElemSeg {
    ConstExpr offset;
    std::vector<uint32_t> funcs;
};

struct DataSeg {
    ConstExpr offset;
    std::vector<uint8_t> bytes;
};

struct ModuleData {
    std::vector<FuncType> types;
    std::vector<uint32_t> canon;  // per type index
    std::vector<Import> imports;
    std::vector<Func> funcs;
    uint32_t imported_funcs = 0;
    std::optional<LimitsDef> table;
    std::optional<LimitsDef> memory;
    std::vector<GlobalDef> globals;
    std::vector<Export> exports;
    std::vector<uint32_t> exports_by_name;  // indices into exports, names ascending
    std::optional<uint32_t> start;
    std::vector<ElemSeg> elems;
    std::vector<DataSeg> datas;
    std::vector<Ins> code;
    std::vector<BrTarget> br_targets;
};

struct Frame {
    const Ins* ret;
    uint64_t* fp;
    uint32_t nres;  // of the function returned to
};

inline constexpr uint32_t kNullFunc = 0xFFFFFFFFu;

struct InstanceData {
    Limits limits;
    std::optional<Memory> memory;
    std::vector<uint32_t> table;  // function indices, kNullFunc where empty
    std::vector<uint64_t> globals;
    std::vector<HostFunc> host;  // per imported function, copied: the linker may go first
    std::unique_ptr<uint64_t[]> stack;
    std::vector<Frame> frames;
    bool running = false;
};

std::string out_of_fuel_text(const Limits& limits);

// Runs function `func` with its arguments in `slots[0..nparams)`; its results
// are left in `slots[0..nresults)`.
Result<void, std::string> execute(Instance& inst, uint32_t func, std::span<const Value> args,
                                  std::vector<Value>& results);

}  // namespace platform_wasm::detail
