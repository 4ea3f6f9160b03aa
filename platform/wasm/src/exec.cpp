// The interpreter loop: one switch over the pre-decoded code, values in
// 64-bit slots (i32 zero-extended, floats as their bits), calls on a frame
// stack of our own so that wasm recursion never recurses natively.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "module_data.hpp"

namespace platform_wasm::detail {

namespace {

// Reads the low half of the slot and ignores the rest, while bits_of(float) below zero-extends:
// 1.0f is stored as 0x000000003F800000.
inline float f32_of(uint64_t s) { return std::bit_cast<float>(uint32_t(s)); }
inline double f64_of(uint64_t s) { return std::bit_cast<double>(s); }
inline uint64_t bits_of(float f) { return std::bit_cast<uint32_t>(f); }
inline uint64_t bits_of(double f) { return std::bit_cast<uint64_t>(f); }

// std::min would not do here: it returns one of its arguments by comparison alone, so NaN and the
// two zeros would depend on operand order.
template <class T>
T wasm_min(T a, T b) {
    // Adding the operands yields NaN whichever of the two is NaN.
    if (std::isnan(a) || std::isnan(b)) return a + b;
    // +0 and -0 compare equal, so the sign bit decides: the minimum of -0 and +0 is -0 in either
    // order.
    if (a == b) return std::signbit(a) ? a : b;
    return a < b ? a : b;
}
template <class T>
T wasm_max(T a, T b) {
    if (std::isnan(a) || std::isnan(b)) return a + b;
    // The mirror of wasm_min: with a = -0 and b = +0 the sign bit of a selects b, so +0 wins.
    if (a == b) return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

// Absolute value, negation and copysign work on these bits directly, so a NaN keeps its payload.
constexpr uint32_t kF32Sign = 0x80000000u;
constexpr uint64_t kF64Sign = 0x8000000000000000ull;

const char* const kOob = "out of bounds memory access";

}  // namespace

// Names the configured limit, not the fuel left when the run stopped.
std::string out_of_fuel_text(const Limits& limits) {
    return "out of fuel (" + std::to_string(limits.fuel) + " instructions)";
}

namespace {

std::string stack_exhausted(uint32_t slots) {
    return "value stack exhausted (" + std::to_string(slots) + " slots)";
}

// Calls the imported function `callee` whose arguments are the top of the
// stack at `sp`; its results replace them. Returns the new top, or null with
// `error` set. Kept out of the loop so that the loop's state stays in registers.
uint64_t* call_host(Instance& inst, uint32_t callee, uint64_t* sp, uint64_t* stack_end, uint64_t& fuel,
                    std::string& error) {
    InstanceData& d = inst.data();
    const ModuleData& m = inst.module().data();
    const Func& hf = m.funcs[callee];
    const FuncType& t = m.types[hf.type];
    // The arguments already lie in order on the stack, so the first one's slot is also where the
    // first result goes.
    uint64_t* base = sp - hf.nparams;
    // Room is measured from base because the results take over the argument slots. With 2
    // parameters, 3 results and sp at stack_end, 2 slots are there for 3 results and the call
    // fails before the host runs.
    if (uint64_t(stack_end - base) < hf.nresults) {
        error = stack_exhausted(d.limits.max_stack_slots);
        return nullptr;
    }
    // Up to 8 arguments and 8 results live in these arrays; the vectors allocate just for longer
    // lists, so an ordinary host call needs no heap memory for them.
    Value args[8];
    Value results[8];
    std::vector<Value> big_args, big_results;
    // Left empty for more than 8 values and pointed at the vector below, so that a span never
    // reaches past its array.
    std::span<Value> a(args, hf.nparams <= 8 ? hf.nparams : 0);
    std::span<Value> r(results, hf.nresults <= 8 ? hf.nresults : 0);
    if (hf.nparams > 8) {
        big_args.resize(hf.nparams);
        a = big_args;
    }
    if (hf.nresults > 8) {
        big_results.resize(hf.nresults);
        r = big_results;
    }
    // The host gets copies tagged with the declared types, not the stack slots themselves.
    for (uint32_t i = 0; i < hf.nparams; ++i) a[i] = Value{t.params[i], base[i]};
    // Results start as zero of their declared type, so one the host leaves alone reads as 0.
    for (uint32_t i = 0; i < hf.nresults; ++i) r[i] = Value{t.results[i], 0};
    Caller caller{inst, fuel};
    // The host table shares the index space of m.funcs, so the callee index serves for both.
    auto outcome = d.host[callee](caller, a, r);
    // On failure the stack is left as it was, and the null return tells execute to trap with this
    // text.
    if (outcome.is_err()) {
        error = std::move(outcome).error();
        return nullptr;
    }
    for (uint32_t i = 0; i < hf.nresults; ++i) {
        uint64_t b = r[i].bits;
        // The declared type decides, not the tag the host may have left in r[i]. This restores the
        // zero-extended form of 32-bit slots: an i32 result written as 0xFFFFFFFFFFFFFFFF is
        // stored as 0x00000000FFFFFFFF.
        if (t.results[i] == ValType::i32 || t.results[i] == ValType::f32) b = uint32_t(b);
        base[i] = b;
    }
    return base + hf.nresults;
}

}  // namespace

// Runs one exported or internal function to its end. func_index must be valid and args must match
// its parameters, since neither is checked here. `results` is written on success and left
// untouched on a trap. The stack and frames belong to the instance, and each run starts again at
// their first entry.
Result<void, std::string> execute(Instance& inst, uint32_t func_index, std::span<const Value> args,
                                  std::vector<Value>& results) {
    InstanceData& d = inst.data();
    const ModuleData& m = inst.module().data();
    const Func* const funcs = m.funcs.data();
    const Ins* const code = m.code.data();
    const uint32_t max_slots = d.limits.max_stack_slots;
    // Allocated on the first run and kept for later ones. The slots are not initialized, which is
    // why the locals of each entered function are zeroed explicitly.
    if (!d.stack) d.stack.reset(new uint64_t[max_slots]);
    uint64_t* const stack = d.stack.get();
    uint64_t* const stack_end = stack + max_slots;
    // The sentinel and a frame for each call below the first.
    if (d.frames.size() < size_t(d.limits.max_call_depth))
        d.frames.resize(std::max<size_t>(d.limits.max_call_depth, 1));
    // Taken after the resize, which may move the array. The function that starts the run has no
    // frame of its own, so a depth of 3 gives the sentinel plus 2 nested calls: 3 active
    // functions.
    Frame* const frames_end = d.frames.data() + d.frames.size();

    // At most one of trap, stack_msg and host_error explains a failure; the code at `trapped`
    // picks the one that is set.
    const char* trap = nullptr;
    std::string host_error;
    // Each run starts with the full limit; what is left at the end is not carried over.
    uint64_t fuel = d.limits.fuel;

    // Cached copies of the memory's address and length. Whatever may grow the memory must reload
    // both, as the host call and memory.grow do below. Without a memory the length is 0, so the
    // bounds check of each load and store traps before the null pointer is used.
    uint8_t* mem = d.memory ? d.memory->data() : nullptr;
    uint64_t mem_len = d.memory ? d.memory->byte_length() : 0;

    const Func* f = &funcs[func_index];
    // Checked before the arguments are copied, since nothing else bounds that loop.
    if (args.size() > max_slots || f->nresults > max_slots)
        return morla_utils::err(std::string("value stack exhausted"));
    for (size_t i = 0; i < args.size(); ++i) stack[i] = args[i].bits;
    // The arguments double as the first locals: fp points at argument 0, so local i is fp[i] and
    // no copying is needed.
    uint64_t* fp = stack;
    uint64_t* sp = stack + args.size();
    const Ins* pc = nullptr;
    // Result count of the function now running; it is saved in the frame on a call and restored on
    // return.
    uint32_t nres = f->nresults;
    // The sentinel frame: returning to it ends the run.
    Frame* fsp = d.frames.data();
    *fsp++ = Frame{nullptr, nullptr, 0};

    // Declared ahead of the first goto, because C++ does not allow a jump into the scope of a
    // variable past its initialization.
    std::string stack_msg;
    if (f->imported) {
        // The entry function may itself be an import. No bytecode follows, so the fuel left in
        // this copy is dropped.
        uint64_t host_fuel = fuel;
        if (!(sp = call_host(inst, func_index, sp, stack_end, host_fuel, host_error))) goto trapped;
        goto finished;
    }
    // One check on entry covers the locals and the deepest operand stack, so the pushes in the
    // loop need none of their own. The 64-bit sum cannot wrap.
    if (uint64_t(f->nlocals) + f->max_height > max_slots) {
        stack_msg = stack_exhausted(max_slots);
        goto trapped;
    }
    // nlocals counts the parameters too, so zeroing starts after the arguments, at sp.
    for (uint64_t* p = sp; p < fp + f->nlocals; ++p) *p = 0;
    sp = fp + f->nlocals;
    // Unlike a function reached by op_call, the entry function has its first fuel instruction
    // dispatched in the loop.
    pc = code + f->code_start;

// The break has to leave the switch, so this cannot be wrapped in do/while, where it would leave
// that loop instead. It is two statements and must not be the body of an if without braces.
#define NEXT \
    ++pc;    \
    break
// A binary operation: the operands read with `get` as T, the result stored
// with `put`.
#define BIN(T, get, put, expr)   \
    {                            \
        const T b = get(sp[-1]); \
        const T a = get(sp[-2]); \
        sp[-2] = put(expr);      \
        --sp;                    \
        NEXT;                    \
    }
// Both operands and the result pass through uint32_t, so arithmetic wraps at 32 bits and the upper
// half of the slot stays zero.
#define I32_BIN(expr) BIN(uint32_t, uint32_t, uint32_t, expr)
#define I64_BIN(expr) BIN(uint64_t, uint64_t, uint64_t, expr)
#define I64_CMP(expr) BIN(uint64_t, uint64_t, uint64_t, (expr) ? 1 : 0)
#define F32_BIN(expr) BIN(float, f32_of, bits_of, float(expr))
#define F64_BIN(expr) BIN(double, f64_of, bits_of, double(expr))
// The result is an i32 of 0 or 1, hence stored through uint64_t and not through bits_of, which
// would store the bits of a float.
#define F32_CMP(expr) BIN(float, f32_of, uint64_t, (expr) ? 1 : 0)
#define F64_CMP(expr) BIN(double, f64_of, uint64_t, (expr) ? 1 : 0)
// Here `a` is the whole slot; an expression for a 32-bit operand has to narrow it itself.
#define UN(expr)                   \
    {                              \
        const uint64_t a = sp[-1]; \
        sp[-1] = (expr);           \
        NEXT;                      \
    }
#define F32_UN(expr)                    \
    {                                   \
        const float a = f32_of(sp[-1]); \
        sp[-1] = bits_of(float(expr));  \
        NEXT;                           \
    }
#define F64_UN(expr)                     \
    {                                    \
        const double a = f64_of(sp[-1]); \
        sp[-1] = bits_of(double(expr));  \
        NEXT;                            \
    }
// The address is summed in 64 bits: base 0xFFFFFFFF plus offset 1 gives 0x100000000, which fails
// the check instead of wrapping to 0. memcpy allows unaligned addresses. `conv` then widens v to a
// slot, and its signedness decides how.
#define LOAD(T, conv, size)                                     \
    {                                                           \
        const uint64_t ea = uint64_t(uint32_t(sp[-1])) + pc->a; \
        if (ea + size > mem_len) {                              \
            trap = kOob;                                        \
            goto trapped;                                       \
        }                                                       \
        T v;                                                    \
        std::memcpy(&v, mem + ea, size);                        \
        sp[-1] = conv;                                          \
        NEXT;                                                   \
    }
// The value is on top and the address beneath it. T(sp[-1]) keeps the low bytes for the narrow
// stores. The whole range is checked before anything is written, so a trapping store changes no
// memory.
#define STORE(T, size)                                          \
    {                                                           \
        const uint64_t ea = uint64_t(uint32_t(sp[-2])) + pc->a; \
        if (ea + size > mem_len) {                              \
            trap = kOob;                                        \
            goto trapped;                                       \
        }                                                       \
        const T v = T(sp[-1]);                                  \
        std::memcpy(mem + ea, &v, size);                        \
        sp -= 2;                                                \
        NEXT;                                                   \
    }
// Keeps a signed 32-bit result zero-extended: -1 becomes 0x00000000FFFFFFFF, where a direct
// conversion to uint64_t would fill the upper half with ones.
#define AS_U32(x) uint64_t(uint32_t(x))
#define AS_U64(x) uint64_t(x)
// Division and remainder: b is the divisor; `guard` traps what else must.
#define DIVISION(T, put, guard, expr)               \
    {                                               \
        const T b = T(sp[-1]), a = T(sp[-2]);       \
        if (b == 0) TRAP("integer divide by zero"); \
        guard;                                      \
        sp[-2] = put(expr);                         \
        --sp;                                       \
        NEXT;                                       \
    }
// DIVISION above already uses this, which works because a macro is expanded where it is used, not
// where it is defined.
#define TRAP(text)     \
    {                  \
        trap = (text); \
        goto trapped;  \
    }
// The range is tested before the cast, since converting an out-of-range float to an integer is
// undefined in C++. NaN is tested first to get its own message; it would otherwise fail the
// comparisons and be reported as overflow.
#define TRUNC(F, src, lo_ok, hi_ok, T, store)                     \
    {                                                             \
        const F x = src;                                          \
        if (std::isnan(x)) TRAP("invalid conversion to integer"); \
        if (!(lo_ok) || !(hi_ok)) TRAP("integer overflow");       \
        sp[-1] = store(T(x));                                     \
        NEXT;                                                     \
    }

    for (;;) {
        switch (pc->op) {
            case op_unreachable:
                TRAP("unreachable executed");
            case op_fuel:
                // Compared before subtracting, because the unsigned counter would wrap to a huge
                // value instead of going negative.
                if (fuel < pc->a) goto out_of_fuel;
                fuel -= pc->a;
                NEXT;
            case op_jump:
                pc = code + pc->a;
                break;
            case op_spin:
                // Nothing but this branch can run until the fuel is gone.
                goto out_of_fuel;
            // A jump joined with the fuel charge due at its target: a is the target and b the
            // cost.
            case op_jump_fuel:
                if (fuel < pc->b) goto out_of_fuel;
                fuel -= pc->b;
                pc = code + pc->a;
                break;
            // Tests a local in place, without pushing it first: b is the local's index and a the
            // target.
            case op_br_if_local_jump:
                if (uint32_t(fp[pc->b]) != 0)
                    pc = code + pc->a;
                else
                    ++pc;
                break;
            // b packs two numbers: the local's index in the low half and the fuel cost in the high
            // half. With b = 0x0000000500000002, local 2 is tested and a taken branch costs 5.
            // Falling through charges nothing here.
            case op_br_if_local_jump_fuel:
                if (uint32_t(fp[uint32_t(pc->b)]) != 0) {
                    if (fuel < (pc->b >> 32)) goto out_of_fuel;
                    fuel -= pc->b >> 32;
                    pc = code + pc->a;
                } else {
                    ++pc;
                }
                break;
            case op_br_if_jump_fuel:
                if (uint32_t(*--sp) != 0) {
                    if (fuel < pc->b) goto out_of_fuel;
                    fuel -= pc->b;
                    pc = code + pc->a;
                } else {
                    ++pc;
                }
                break;
            // The opposite sense of the branch above: it jumps, and pays b, when the condition is
            // zero.
            case op_if_fuel:
                if (uint32_t(*--sp) == 0) {
                    if (fuel < pc->b) goto out_of_fuel;
                    fuel -= pc->b;
                    pc = code + pc->a;
                } else {
                    ++pc;
                }
                break;
            case op_br: {
                // b holds the number of values carried in its low half and the target height,
                // counted in slots from fp, in its high half. With b = 0x0000000300000001 the top
                // value moves to fp[3] and sp becomes fp + 4.
                const uint32_t arity = uint32_t(pc->b);
                uint64_t* dst = fp + (pc->b >> 32);
                uint64_t* src = sp - arity;
                // Copying upward from the lowest slot is right for overlapping ranges as long as
                // dst is not above src, which holds when a branch drops values or keeps the
                // height.
                for (uint32_t i = 0; i < arity; ++i) dst[i] = src[i];
                sp = dst + arity;
                pc = code + pc->a;
                break;
            }
            case op_br_if_jump:
                if (uint32_t(*--sp) != 0)
                    pc = code + pc->a;
                else
                    ++pc;
                break;
            case op_br_if:
                if (uint32_t(*--sp) != 0) {
                    // The condition is already popped, so the carried values end at the new sp.
                    const uint32_t arity = uint32_t(pc->b);
                    uint64_t* dst = fp + (pc->b >> 32);
                    uint64_t* src = sp - arity;
                    for (uint32_t i = 0; i < arity; ++i) dst[i] = src[i];
                    sp = dst + arity;
                    pc = code + pc->a;
                } else {
                    ++pc;
                }
                break;
            case op_if:
                if (uint32_t(*--sp) == 0)
                    pc = code + pc->a;
                else
                    ++pc;
                break;
            case op_br_table: {
                const uint32_t i = uint32_t(*--sp);
                const uint32_t n = uint32_t(pc->b);
                // The last of the n entries is the default, so a larger index is clamped to it:
                // with n = 4, index 9 selects entry 3. n must be at least 1, or n - 1 would wrap.
                const BrTarget& t = m.br_targets[pc->a + (i < n - 1 ? i : n - 1)];
                // A target of kNullFunc stands for leaving the function, so the entry's height and
                // arity are not used.
                if (t.pc == kNullFunc) goto do_return;
                uint64_t* dst = fp + t.height;
                uint64_t* src = sp - t.arity;
                for (uint32_t k = 0; k < t.arity; ++k) dst[k] = src[k];
                sp = dst + t.arity;
                pc = code + t.pc;
                break;
            }
            case op_return:
            // Moves the results down to fp, where the arguments began. The caller thus finds them
            // in place of its arguments, just as after call_host.
            do_return : {
                if (nres == 1) {
                    fp[0] = sp[-1];  // the common case, without the loop
                } else {
                    uint64_t* src = sp - nres;
                    for (uint32_t i = 0; i < nres; ++i) fp[i] = src[i];
                }
                sp = fp + nres;
                // Field by field: a whole-frame copy stalls on the stores that
                // wrote it.
                --fsp;
                // The null return address marks the sentinel. At that point fp is the bottom of
                // the stack, where `finished` reads the results.
                if (fsp->ret == nullptr) goto finished;
                pc = fsp->ret;
                fp = fsp->fp;
                nres = fsp->nres;
                break;
            }
            case op_call:
            case op_call_indirect: {
                uint32_t callee;
                if (pc->op == op_call) {
                    callee = pc->a;
                } else {
                    const uint32_t i = uint32_t(*--sp);
                    // The order of the three checks matters: the index must be in range before the
                    // table is read, and the entry must not be null before it indexes funcs.
                    if (i >= d.table.size()) TRAP("undefined element");
                    callee = d.table[i];
                    if (callee == kNullFunc) TRAP("uninitialized element");
                    if (funcs[callee].canon != pc->a) TRAP("indirect call type mismatch");
                }
                const Func& cf = funcs[callee];
                if (cf.imported) {
                    // Counted in full (its instruction was counted in its run).
                    if (fuel < kCallFuel - 1) goto out_of_fuel;
                    uint64_t host_fuel = fuel - (kCallFuel - 1);
                    sp = call_host(inst, callee, sp, stack_end, host_fuel, host_error);
                    fuel = host_fuel;  // a copy: the loop's own stays in a register
                    // Tested after the fuel is taken back; sp is null here if the host failed, and
                    // is not used again.
                    if (!sp) goto trapped;
                    // The host may have grown the memory.
                    mem = d.memory ? d.memory->data() : nullptr;
                    mem_len = d.memory ? d.memory->byte_length() : 0;
                    NEXT;
                }
                // Checked before the frame is written, as frames_end is one past the last usable
                // frame.
                if (fsp == frames_end) {
                    stack_msg =
                        "call stack exhausted (" + std::to_string(d.limits.max_call_depth) + " calls)";
                    goto trapped;
                }
                // The caller's top operands become the callee's first locals in place, so the two
                // functions' slots overlap by nparams.
                uint64_t* nfp = sp - cf.nparams;
                // Reserves everything the callee can use at once. With 5 locals, of which 2 are
                // parameters, and a max_height of 10, it needs 15 slots counted from nfp, not from
                // sp.
                if (uint64_t(stack_end - nfp) < uint64_t(cf.nlocals) + cf.max_height) {
                    stack_msg = stack_exhausted(max_slots);
                    goto trapped;
                }
                // Saves the instruction after the call, since do_return resumes at ret without
                // advancing it.
                fsp->ret = pc + 1;
                fsp->fp = fp;
                fsp->nres = nres;
                ++fsp;
                fp = nfp;
                for (uint64_t* p = sp; p < fp + cf.nlocals; ++p) *p = 0;
                sp = fp + cf.nlocals;
                nres = cf.nresults;
                // The callee's first run is charged here, without its dispatch,
                // and so are the zeroing of its locals and the call's own weight.
                pc = code + cf.code_start;
                // The callee's code must begin with its fuel instruction, whose a is read here and
                // which is then skipped. A run costing 10 in a function with 5 locals and 2
                // parameters is charged 10 + 3 + kCallFuel - 1.
                const uint64_t cost = uint64_t(pc->a) + (cf.nlocals - cf.nparams) + (kCallFuel - 1);
                if (fuel < cost) goto out_of_fuel;
                fuel -= cost;
                ++pc;
                break;
            }
            case op_drop:
                --sp;
                NEXT;
            case op_select: {
                const uint32_t c = uint32_t(sp[-1]);
                // With x, y and c on the stack, x is already where the result belongs, so a copy
                // is needed just when c is zero.
                if (c == 0) sp[-3] = sp[-2];
                sp -= 2;
                NEXT;
            }
            case op_local_get:
                *sp++ = fp[pc->a];
                NEXT;
            case op_local_set:
                fp[pc->a] = *--sp;
                NEXT;
            case op_local_tee:
                fp[pc->a] = sp[-1];
                NEXT;
            case op_global_get:
                *sp++ = d.globals[pc->a];
                NEXT;
            case op_global_set:
                d.globals[pc->a] = *--sp;
                NEXT;

            case 0x28:
                // The float loads 0x2A and 0x2B reuse the integer forms, because a slot holds a
                // float as its bits and no conversion is needed.
                LOAD(uint32_t, uint64_t(v), 4)
            case 0x29:
                LOAD(uint64_t, v, 8)
            case 0x2A:
                LOAD(uint32_t, uint64_t(v), 4)
            case 0x2B:
                LOAD(uint64_t, v, 8)
            case 0x2C:
                // Sign-extends to 32 bits, then zero-extends to the slot: the byte 0x80 becomes
                // 0x00000000FFFFFF80.
                LOAD(int8_t, uint64_t(uint32_t(int32_t(v))), 1)
            case 0x2D:
                LOAD(uint8_t, uint64_t(v), 1)
            case 0x2E:
                LOAD(int16_t, uint64_t(uint32_t(int32_t(v))), 2)
            case 0x2F:
                LOAD(uint16_t, uint64_t(v), 2)
            case 0x30:
                // Sign-extends through all 64 bits: the byte 0x80 becomes 0xFFFFFFFFFFFFFF80.
                LOAD(int8_t, uint64_t(int64_t(v)), 1)
            case 0x31:
                LOAD(uint8_t, uint64_t(v), 1)
            case 0x32:
                LOAD(int16_t, uint64_t(int64_t(v)), 2)
            case 0x33:
                LOAD(uint16_t, uint64_t(v), 2)
            case 0x34:
                LOAD(int32_t, uint64_t(int64_t(v)), 4)
            case 0x35:
                LOAD(uint32_t, uint64_t(v), 4)
            case 0x36:
                STORE(uint32_t, 4)
            case 0x37:
                STORE(uint64_t, 8)
            case 0x38:
                STORE(uint32_t, 4)
            case 0x39:
                STORE(uint64_t, 8)
            case 0x3A:
                STORE(uint8_t, 1)
            case 0x3B:
                STORE(uint16_t, 2)
            case 0x3C:
                STORE(uint8_t, 1)
            case 0x3D:
                STORE(uint16_t, 2)
            case 0x3E:
                STORE(uint32_t, 4)
            case 0x3F:
                *sp++ = mem_len / kPageSize;
                NEXT;
            case 0x40: {
                const auto old = d.memory->grow(uint32_t(sp[-1]));
                // A refused grow is not a trap: the program sees -1 as an i32 and goes on.
                sp[-1] = old ? uint64_t(*old) : uint64_t(0xFFFFFFFFu);
                // Growing may move the bytes, so the cached address and length are taken again.
                mem = d.memory->data();
                mem_len = d.memory->byte_length();
                NEXT;
            }
            case op_i32_const:
            case op_i64_const:
            case op_f32_const:
            case op_f64_const:
                *sp++ = pc->b;
                NEXT;

            case 0x45:
                // Looks at the low 32 bits alone, unlike the 64-bit test that follows.
                UN(uint32_t(a) == 0 ? 1 : 0)
            case 0x50:
                UN(a == 0 ? 1 : 0)
            case 0x51:
                I64_CMP(a == b)
            case 0x52:
                I64_CMP(a != b)
            case 0x53:
                I64_CMP(int64_t(a) < int64_t(b))
            case 0x54:
                I64_CMP(a < b)
            case 0x55:
                I64_CMP(int64_t(a) > int64_t(b))
            case 0x56:
                I64_CMP(a > b)
            case 0x57:
                I64_CMP(int64_t(a) <= int64_t(b))
            case 0x58:
                I64_CMP(a <= b)
            case 0x59:
                I64_CMP(int64_t(a) >= int64_t(b))
            case 0x5A:
                I64_CMP(a >= b)
            case 0x5B:
                // Ordinary C++ comparison gives what is needed for NaN: every ordering and
                // equality is 0, and != is 1.
                F32_CMP(a == b)
            case 0x5C:
                F32_CMP(a != b)
            case 0x5D:
                F32_CMP(a < b)
            case 0x5E:
                F32_CMP(a > b)
            case 0x5F:
                F32_CMP(a <= b)
            case 0x60:
                F32_CMP(a >= b)
            case 0x61:
                F64_CMP(a == b)
            case 0x62:
                F64_CMP(a != b)
            case 0x63:
                F64_CMP(a < b)
            case 0x64:
                F64_CMP(a > b)
            case 0x65:
                F64_CMP(a <= b)
            case 0x66:
                F64_CMP(a >= b)

            case 0x67:
                // The narrowing decides the answer: for 1 the 32-bit count is 31, while the whole
                // slot would give 63. Zero is well defined and gives 32.
                UN(uint64_t(std::countl_zero(uint32_t(a))))
            case 0x68:
                UN(uint64_t(std::countr_zero(uint32_t(a))))
            case 0x69:
                UN(uint64_t(std::popcount(uint32_t(a))))
            case 0x6D:
                // The smallest int32_t divided by -1 is 2147483648, which does not fit and is
                // undefined in C++, so it traps first.
                DIVISION(int32_t, AS_U32,
                         if (a == std::numeric_limits<int32_t>::min() && b == -1) TRAP("integer overflow"),
                         a / b)
            case 0x6E:
                // The guard is left empty: unsigned division can fail on a zero divisor alone.
                DIVISION(uint32_t, AS_U32, , a / b)
            case 0x6F:
                // Any remainder by -1 is 0. Answering it directly avoids dividing the smallest
                // value by -1, which is undefined in C++, and no trap is raised.
                DIVISION(int32_t, AS_U32, , b == -1 ? 0 : a % b)
            case 0x70:
                DIVISION(uint32_t, AS_U32, , a % b)

            case 0x79:
                UN(uint64_t(std::countl_zero(a)))
            case 0x7A:
                UN(uint64_t(std::countr_zero(a)))
            case 0x7B:
                UN(uint64_t(std::popcount(a)))
            case 0x7C:
                // Unsigned arithmetic wraps modulo 2^64, whereas signed overflow would be
                // undefined; the bits are the same for signed operands.
                I64_BIN(a + b)
            case 0x7D:
                I64_BIN(a - b)
            case 0x7E:
                I64_BIN(a * b)
            case 0x7F:
                DIVISION(int64_t, AS_U64,
                         if (a == std::numeric_limits<int64_t>::min() && b == -1) TRAP("integer overflow"),
                         a / b)
            case 0x80:
                DIVISION(uint64_t, AS_U64, , a / b)
            case 0x81:
                DIVISION(int64_t, AS_U64, , b == -1 ? 0 : a % b)
            case 0x82:
                DIVISION(uint64_t, AS_U64, , a % b)
            case 0x83:
                I64_BIN(a & b)
            case 0x84:
                I64_BIN(a | b)
            case 0x85:
                I64_BIN(a ^ b)
            case 0x86:
                // The count is taken modulo 64, since C++ leaves shifts by 64 or more undefined: a
                // count of 65 shifts by 1.
                I64_BIN(a << (b & 63))
            case 0x87:
                // The signed operand makes the shift copy the sign bit downward.
                I64_BIN(int64_t(a) >> (b & 63))
            case 0x88:
                I64_BIN(a >> (b & 63))
            case 0x89:
                I64_BIN(std::rotl(a, int(b & 63)))
            case 0x8A:
                I64_BIN(std::rotr(a, int(b & 63)))

            case 0x8B:
                UN(uint32_t(a) & ~kF32Sign)
            case 0x8C:
                UN(uint32_t(a) ^ kF32Sign)
            case 0x8D:
                F32_UN(std::ceil(a))
            case 0x8E:
                F32_UN(std::floor(a))
            case 0x8F:
                F32_UN(std::trunc(a))
            case 0x90:
                // Follows the current rounding mode. Under the default one ties go to the even
                // neighbour, so 2.5 gives 2 and 3.5 gives 4; std::round would give 3 and 4.
                F32_UN(std::nearbyint(a))
            case 0x91:
                F32_UN(std::sqrt(a))
            case 0x92:
                F32_BIN(a + b)
            case 0x93:
                F32_BIN(a - b)
            case 0x94:
                F32_BIN(a * b)
            case 0x95:
                F32_BIN(a / b)
            case 0x96:
                F32_BIN(wasm_min(a, b))
            case 0x97:
                F32_BIN(wasm_max(a, b))
            case 0x98: {
                const uint32_t b = uint32_t(sp[-1]), a = uint32_t(sp[-2]);
                // Magnitude from a, sign from b, done on the bits so that NaN operands work too.
                sp[-2] = (a & ~kF32Sign) | (b & kF32Sign);
                --sp;
                NEXT;
            }
            case 0x99:
                UN(a & ~kF64Sign)
            case 0x9A:
                UN(a ^ kF64Sign)
            case 0x9B:
                F64_UN(std::ceil(a))
            case 0x9C:
                F64_UN(std::floor(a))
            case 0x9D:
                F64_UN(std::trunc(a))
            case 0x9E:
                F64_UN(std::nearbyint(a))
            case 0x9F:
                F64_UN(std::sqrt(a))
            case 0xA0:
                F64_BIN(a + b)
            case 0xA1:
                F64_BIN(a - b)
            case 0xA2:
                F64_BIN(a * b)
            case 0xA3:
                F64_BIN(a / b)
            case 0xA4:
                F64_BIN(wasm_min(a, b))
            case 0xA5:
                F64_BIN(wasm_max(a, b))
            case 0xA6: {
                const uint64_t b = sp[-1], a = sp[-2];
                sp[-2] = (a & ~kF64Sign) | (b & kF64Sign);
                --sp;
                NEXT;
            }

            case 0xA7:
                UN(uint32_t(a))
            case 0xA8:
                // Both limits are exact as floats. No float lies between -2147483648 and the next
                // integer below, so >= on the lower limit loses no valid input.
                TRUNC(float, f32_of(sp[-1]), x >= -2147483648.0f, x < 2147483648.0f, int32_t, AS_U32)
            case 0xA9:
                // Anything above -1 is accepted, because -0.5 truncates to 0.
                TRUNC(float, f32_of(sp[-1]), x > -1.0f, x < 4294967296.0f, uint32_t, AS_U32)
            case 0xAA:
                // A double can hold -2147483648.5, which truncates to the smallest int32_t, so the
                // lower limit is one further down and exclusive.
                TRUNC(double, f64_of(sp[-1]), x > -2147483649.0, x < 2147483648.0, int32_t, AS_U32)
            case 0xAB:
                TRUNC(double, f64_of(sp[-1]), x > -1.0, x < 4294967296.0, uint32_t, AS_U32)
            case 0xAC:
                UN(uint64_t(int64_t(int32_t(uint32_t(a)))))
            case 0xAD:
                UN(uint64_t(uint32_t(a)))
            case 0xAE:
                // The largest int64_t has no exact float, so the upper limit is 2^63 itself,
                // exclusive.
                TRUNC(float, f32_of(sp[-1]), x >= -9223372036854775808.0f, x < 9223372036854775808.0f,
                      int64_t, AS_U64)
            case 0xAF:
                TRUNC(float, f32_of(sp[-1]), x > -1.0f, x < 18446744073709551616.0f, uint64_t, AS_U64)
            case 0xB0:
                TRUNC(double, f64_of(sp[-1]), x >= -9223372036854775808.0, x < 9223372036854775808.0, int64_t,
                      AS_U64)
            case 0xB1:
                TRUNC(double, f64_of(sp[-1]), x > -1.0, x < 18446744073709551616.0, uint64_t, AS_U64)
            case 0xB2:
                UN(bits_of(float(int32_t(uint32_t(a)))))
            case 0xB3:
                UN(bits_of(float(uint32_t(a))))
            case 0xB4:
                // Converted in one step: going through double could round twice and give a
                // different float.
                UN(bits_of(float(int64_t(a))))
            case 0xB5:
                UN(bits_of(float(a)))
            case 0xB6:
                UN(bits_of(float(f64_of(a))))
            case 0xB7:
                UN(bits_of(double(int32_t(uint32_t(a)))))
            case 0xB8:
                UN(bits_of(double(uint32_t(a))))
            case 0xB9:
                UN(bits_of(double(int64_t(a))))
            case 0xBA:
                UN(bits_of(double(a)))
            case 0xBB:
                UN(bits_of(double(f32_of(a))))
            case 0xBC:
            case 0xBD:
            case 0xBE:
            case 0xBF:
                // Reinterpreting between integers and floats changes nothing, as slots already
                // hold the raw bits.
                NEXT;
// Makes eight cases for each operator, differing in where a and b come from and where the result
// goes. Here a is the left operand throughout, which matters for operators that do not commute.
// fused_local_imm_set packs b: with 0x0000000700000005 the immediate is 5 and the result goes to
// local 7. Results pass through uint32_t to keep slots zero-extended.
#define FUSED_CASES(i, opc, expr)                                        \
    case fused_op(fused_imm, i): {                                       \
        const uint32_t a = uint32_t(sp[-1]), b = uint32_t(pc->b);        \
        sp[-1] = uint32_t(expr);                                         \
        NEXT;                                                            \
    }                                                                    \
    case fused_op(fused_local_imm, i): {                                 \
        const uint32_t a = uint32_t(fp[pc->a]), b = uint32_t(pc->b);     \
        *sp++ = uint32_t(expr);                                          \
        NEXT;                                                            \
    }                                                                    \
    case fused_op(fused_local_local, i): {                               \
        const uint32_t a = uint32_t(fp[pc->a]), b = uint32_t(fp[pc->b]); \
        *sp++ = uint32_t(expr);                                          \
        NEXT;                                                            \
    }                                                                    \
    case fused_op(fused_set, i): {                                       \
        const uint32_t a = uint32_t(sp[-2]), b = uint32_t(sp[-1]);       \
        fp[pc->a] = uint32_t(expr);                                      \
        sp -= 2;                                                         \
        NEXT;                                                            \
    }                                                                    \
    case fused_op(fused_tee, i): {                                       \
        const uint32_t a = uint32_t(sp[-2]), b = uint32_t(sp[-1]);       \
        const uint64_t r = uint32_t(expr);                               \
        fp[pc->a] = r;                                                   \
        sp[-2] = r;                                                      \
        --sp;                                                            \
        NEXT;                                                            \
    }                                                                    \
    case fused_op(fused_local, i): {                                     \
        const uint32_t a = uint32_t(sp[-1]), b = uint32_t(fp[pc->a]);    \
        sp[-1] = uint32_t(expr);                                         \
        NEXT;                                                            \
    }                                                                    \
    case fused_op(fused_local_set, i): {                                 \
        const uint32_t a = uint32_t(sp[-1]), b = uint32_t(fp[pc->a]);    \
        fp[pc->b] = uint32_t(expr);                                      \
        --sp;                                                            \
        NEXT;                                                            \
    }                                                                    \
    case fused_op(fused_local_imm_set, i): {                             \
        const uint32_t a = uint32_t(fp[pc->a]), b = uint32_t(pc->b);     \
        fp[pc->b >> 32] = uint32_t(expr);                                \
        NEXT;                                                            \
    }
                // The same operator list is expanded again below for the unfused opcodes, so an
                // operator added to it gets its plain and fused cases together.
                PLATFORM_WASM_I32_FUSABLE(FUSED_CASES)
#define PLAIN_CASE(i, opc, expr) \
    case opc:                    \
        I32_BIN(uint32_t(expr))
                PLATFORM_WASM_I32_FUSABLE(PLAIN_CASE)
#undef PLAIN_CASE
#undef FUSED_CASES
            default:
                // Not a trap: an unknown operation means the decoder and this switch disagree, not
                // that the program failed.
                morla_utils::panic("wasm: unknown operation in pre-decoded code");
        }
    }

// Both ways here leave the results at the bottom of the stack: do_return with fp at its first
// slot, and call_host with base there.
finished : {
    const FuncType& t = m.types[funcs[func_index].type];
    results.resize(t.results.size());
    for (size_t i = 0; i < results.size(); ++i) {
        uint64_t b = stack[i];
        if (t.results[i] == ValType::i32 || t.results[i] == ValType::f32) b = uint32_t(b);
        results[i] = Value{t.results[i], b};
    }
    return morla_utils::ok;
}

out_of_fuel:
    // Falls into `trapped` with its text in stack_msg; trap is still null, since setting it is
    // followed at once by a jump.
    stack_msg = out_of_fuel_text(d.limits);
trapped : {
    std::string text = trap                 ? std::string(trap)
                       : !stack_msg.empty() ? std::move(stack_msg)
                                            : std::move(host_error);
    // Appended whatever the trap was, as a program often fails later than the refused grow. The
    // product is taken before the shift, so the figure is bytes divided by 2^20.
    if (d.memory && d.memory->grow_refused())
        text += " (memory.grow was refused at " +
                std::to_string(uint64_t(d.limits.max_pages) * kPageSize >> 20) + " MiB)";
    return morla_utils::err(std::move(text));
}
}

}  // namespace platform_wasm::detail
