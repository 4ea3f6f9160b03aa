#pragma once
// Our WebAssembly interpreter: the 1.0 core (plus functions and blocks with
// several results), decoded and validated in one pass into pre-decoded code,
// run by a switch loop on a frame stack of its own. Every run is bounded by
// `Limits`: a module that loops, recurses or grows without end ends with a
// clear error, never a hang or a crash. Every failure is a display text.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morla_utils/arc.hpp"
#include "morla_utils/result.hpp"

namespace platform_wasm {

using morla_utils::Arc;
using morla_utils::Result;

enum class ValType : uint8_t { i32 = 0x7F, i64 = 0x7E, f32 = 0x7D, f64 = 0x7C };
std::string_view val_type_name(ValType t) noexcept;

struct FuncType {
    std::vector<ValType> params;
    std::vector<ValType> results;
    bool operator==(const FuncType&) const = default;
};

enum class ExternKind : uint8_t { func = 0, table = 1, memory = 2, global = 3 };

struct Export {
    std::string name;
    ExternKind kind;
    uint32_t index;  // into the module's space of that kind (imports first)
};

struct Import {
    std::string module;
    std::string name;
    ExternKind kind;
    uint32_t type;  // for a function: its type index
};

// A value of one of the four number types; floats are kept as their bits.
struct Value {
    ValType type = ValType::i32;
    uint64_t bits = 0;

    static Value i32(int32_t v) { return {ValType::i32, uint32_t(v)}; }
    static Value i64(int64_t v) { return {ValType::i64, uint64_t(v)}; }
    int32_t as_i32() const { return int32_t(uint32_t(bits)); }
    int64_t as_i64() const { return int64_t(bits); }
};

inline constexpr uint64_t kPageSize = 65536;

// A call counts as this many instructions (a frame costs about as much);
// so does a call of a host function, before what the host charges itself.
inline constexpr uint64_t kCallFuel = 8;

struct Limits {
    uint64_t fuel = 1'000'000'000;  // counted instructions per call and per start function
    uint32_t max_pages = 4096;      // per memory (256 MiB)
    uint32_t max_call_depth = 10'000;
    uint32_t max_stack_slots = 1u << 20;
};

namespace detail {
struct ModuleData;
struct InstanceData;
}  // namespace detail

// A decoded and validated module: immutable, shared by all its instances.
class Module : public morla_utils::RefCounted {
public:
    virtual ~Module();
    // Exports in the module's order.
    const std::vector<Export>& exports() const;
    const std::vector<Import>& imports() const;
    const Export* find_export(std::string_view name) const;
    // The type of a function (imports first, as the index space counts).
    const FuncType& func_type(uint32_t func_index) const;
    // A type of the type section (as an import's `type` names it).
    const FuncType& type(uint32_t type_index) const;
    const detail::ModuleData& data() const { return *data_; }

    explicit Module(std::unique_ptr<detail::ModuleData> data);

private:
    std::unique_ptr<detail::ModuleData> data_;
};

// Decodes and validates. The error text names what is wrong and ends with
// " at offset N", N the byte offset in `bytes`.
Result<Arc<const Module>, std::string> compile(std::span<const uint8_t> bytes);

class Instance;
class Memory;

// What a host function sees of its caller.
struct Caller {
    Instance& instance;
    uint64_t& fuel;  // what is left of the running call's fuel

    // The caller's exported memory of that name, or null.
    Memory* memory(std::string_view export_name) const;
    void* host_state() const;
    // Takes `units` of the call's fuel for work the host does (a copy, say),
    // so that a module calling the host in a loop still ends in time. When
    // too little is left: the out-of-fuel text, to return as the error.
    Result<void, std::string> charge(uint64_t units);
};

// A host function reads `args` (of its declared parameter types) and writes
// `results`. An error text traps the call with that text.
using HostFunc =
    std::function<Result<void, std::string>(Caller&, std::span<const Value> args, std::span<Value> results)>;

// Host functions by module and name. Only functions can be imported. An
// instance keeps copies of the functions it imports.
class Linker {
public:
    void define(std::string module, std::string name, FuncType type, HostFunc func);

    struct Definition {
        std::string module;
        std::string name;
        FuncType type;
        HostFunc func;
    };
    const Definition* find(std::string_view module, std::string_view name) const;

private:
    std::vector<Definition> defs_;
};

// A linear memory of an instance. Its largest size is reserved as address
// space up front, so growing never copies and untouched pages cost nothing.
class Memory {
public:
    Memory() = default;
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
    ~Memory();

    uint64_t byte_length() const { return size_; }
    uint64_t pages() const { return size_ / kPageSize; }
    // The previous size in pages, or nothing when refused (past the
    // declared maximum or the limit).
    std::optional<uint32_t> grow(uint32_t delta_pages);
    uint8_t* data() { return base_; }
    const uint8_t* data() const { return base_; }
    // Bounds checked in 64 bits; false when [offset, offset+len) is not inside.
    bool read(uint64_t offset, std::span<uint8_t> out) const;
    bool write(uint64_t offset, std::span<const uint8_t> in);
    // A grow was refused for the limit rather than the module's maximum.
    bool grow_refused() const { return refused_; }

private:
    friend class Instance;
    bool reserve(uint32_t min_pages, std::optional<uint32_t> declared_max, uint32_t cap_pages);

    uint8_t* base_ = nullptr;
    uint64_t size_ = 0;
    uint64_t reserved_ = 0;
    std::optional<uint32_t> declared_max_;
    uint32_t cap_pages_ = 0;
    bool refused_ = false;  // a grow was refused for the limit, not the module
};

// One instantiation: memory, table, globals and the host state it was made
// with. Not shareable between threads while a call runs.
class Instance {
public:
    // Resolves imports through the linker, checks every segment before
    // writing any, then runs the start function (with a fuel budget of its own).
    static Result<std::unique_ptr<Instance>, std::string> instantiate(Arc<const Module> module,
                                                                      const Linker& linker, void* host_state,
                                                                      Limits limits = {});
    ~Instance();

    const Module& module() const { return *module_; }
    Memory* memory(std::string_view export_name);
    void* host_state() const { return host_state_; }

    // Calls an exported function; the arguments must match its parameters.
    // A trap or a refusal gives its display text.
    Result<std::vector<Value>, std::string> call(std::string_view export_name, std::span<const Value> args);
    Result<std::vector<Value>, std::string> call_index(uint32_t func_index, std::span<const Value> args);
    detail::InstanceData& data() { return *data_; }

private:
    Instance() = default;
    Arc<const Module> module_;
    void* host_state_ = nullptr;
    std::unique_ptr<detail::InstanceData> data_;
};

}  // namespace platform_wasm
