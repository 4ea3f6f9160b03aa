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
    op_end_of_ops
};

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
    std::optional<uint32_t> start;
    std::vector<ElemSeg> elems;
    std::vector<DataSeg> datas;
    std::vector<Ins> code;
    std::vector<BrTarget> br_targets;
};

struct Frame {
    const Ins* ret;
    uint64_t* fp;
    uint32_t func;
};

inline constexpr uint32_t kNullFunc = 0xFFFFFFFFu;

struct InstanceData {
    Limits limits;
    std::optional<Memory> memory;
    std::vector<uint32_t> table;  // function indices, kNullFunc where empty
    std::vector<uint64_t> globals;
    std::vector<const Linker::Definition*> host;  // per imported function
    std::unique_ptr<uint64_t[]> stack;
    std::vector<Frame> frames;
    bool running = false;
};

// Runs function `func` with its arguments in `slots[0..nparams)`; its results
// are left in `slots[0..nresults)`.
Result<void, std::string> execute(Instance& inst, uint32_t func, std::span<const Value> args,
                                  std::vector<Value>& results);

}  // namespace platform_wasm::detail
