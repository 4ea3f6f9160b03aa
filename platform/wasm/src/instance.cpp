// Modules, memories and instantiation: imports resolved through the linker,
// every segment checked before any is written, then the start function.
#include <algorithm>
#include <cstring>

#include <sys/mman.h>

#include "module_data.hpp"

namespace platform_wasm {

using namespace detail;

// The views point at string literals, so they stay valid for the whole program. A value outside
// the four cases falls through to "unknown".
std::string_view val_type_name(ValType t) noexcept {
    switch (t) {
        case ValType::i32:
            return "i32";
        case ValType::i64:
            return "i64";
        case ValType::f32:
            return "f32";
        case ValType::f64:
            return "f64";
    }
    return "unknown";
}

Module::Module(std::unique_ptr<ModuleData> data) : data_(std::move(data)) {}
// Defaulted here because destroying the unique_ptr needs the complete ModuleData type, which
// module_data.hpp brings in.
Module::~Module() = default;
const std::vector<Export>& Module::exports() const { return data_->exports; }
const std::vector<Import>& Module::imports() const { return data_->imports; }
const Export* Module::find_export(std::string_view name) const {
    // By name in the sorted index: a host function looks up the memory on
    // every call, whatever the number of exports.
    const auto& order = data_->exports_by_name;
    const auto it = std::lower_bound(order.begin(), order.end(), name, [&](uint32_t i, std::string_view n) {
        return data_->exports[i].name < n;
    });
    // The search stops at the first name not less than the wanted one, which may be a different
    // name, so equality still has to be tested. The returned pointer refers into the module's own
    // data.
    if (it == order.end() || data_->exports[*it].name != name) return nullptr;
    return &data_->exports[*it];
}
const FuncType& Module::func_type(uint32_t func_index) const {
    // A bad func_index throws from at(), while the type index stored in the function entry is used
    // unchecked.
    return data_->types[data_->funcs.at(func_index).type];
}

const FuncType& Module::type(uint32_t type_index) const { return data_->types.at(type_index); }

void Linker::define(std::string module, std::string name, FuncType type, HostFunc func) {
    // Duplicates are not rejected: find scans in order of definition, so the earliest one with a
    // given module and name wins.
    defs_.push_back(Definition{std::move(module), std::move(name), std::move(type), std::move(func)});
}

const Linker::Definition* Linker::find(std::string_view module, std::string_view name) const {
    for (const Definition& d : defs_)
        if (d.module == module && d.name == name) return &d;
    return nullptr;
}

Memory::~Memory() {
    // Unmaps the whole reservation, not just the size_ bytes in use.
    if (base_) munmap(base_, reserved_);
}

// Maps the largest size the memory may reach up front, so that grow only has to raise size_ and
// base_ never moves. With min 1, declared max 100 and cap 16, it reserves 16 pages and sets size_
// to one page.
bool Memory::reserve(uint32_t min_pages, std::optional<uint32_t> declared_max, uint32_t cap_pages) {
    declared_max_ = declared_max;
    cap_pages_ = cap_pages;
    const uint64_t most = std::min<uint64_t>(declared_max ? *declared_max : 65536, cap_pages);
    // The minimum wins over a smaller maximum or cap, so the initial size is covered by the
    // mapping.
    reserved_ = std::max<uint64_t>(most, min_pages) * kPageSize;
    // mmap rejects a zero length, so an empty reservation leaves base_ untouched and still
    // succeeds.
    if (reserved_ != 0) {
        // The whole range is readable and writable from the start, so the end of the memory is
        // enforced by checks against size_, not by page protection.
        void* p = mmap(nullptr, reserved_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            reserved_ = 0;
            return false;
        }
        base_ = static_cast<uint8_t*>(p);
    }
    size_ = uint64_t(min_pages) * kPageSize;
    return true;
}

std::optional<uint32_t> Memory::grow(uint32_t delta) {
    const uint64_t old = pages();
    // Added in 64 bits, so a huge delta cannot wrap round to a small page count.
    const uint64_t want = old + delta;
    if (declared_max_ && want > *declared_max_) return std::nullopt;
    if (want > cap_pages_) {
        // Set only when the host's cap is the obstacle; exceeding the module's own declared
        // maximum fails without it.
        refused_ = true;
        return std::nullopt;
    }
    // Fresh pages of the reservation read as zero.
    size_ = want * kPageSize;
    // Success reports the page count before growing, so a delta of 0 just queries the size.
    return uint32_t(old);
}

bool Memory::read(uint64_t offset, std::span<uint8_t> out) const {
    // Comparing with the space left avoids an overflowing offset + size. With size_ 65536, 8 bytes
    // at offset 65530 fail because only 6 remain; an empty span at offset 65536 passes.
    if (offset > size_ || out.size() > size_ - offset) return false;
    if (!out.empty()) std::memcpy(out.data(), base_ + offset, out.size());
    return true;
}

bool Memory::write(uint64_t offset, std::span<const uint8_t> in) {
    if (offset > size_ || in.size() > size_ - offset) return false;
    // An empty span may carry a null pointer, and base_ may be null for an empty memory, so memcpy
    // is skipped.
    if (!in.empty()) std::memcpy(base_ + offset, in.data(), in.size());
    return true;
}

Memory* Caller::memory(std::string_view export_name) const { return instance.memory(export_name); }
void* Caller::host_state() const { return instance.host_state(); }

Result<void, std::string> Caller::charge(uint64_t units) {
    if (units > fuel) {
        // An overrun uses up whatever fuel was left, so later charges of one unit or more fail
        // too. Charging exactly the remaining amount succeeds and leaves 0.
        fuel = 0;
        return morla_utils::err(detail::out_of_fuel_text(instance.data().limits));
    }
    fuel -= units;
    return morla_utils::ok;
}

Instance::~Instance() = default;

Memory* Instance::memory(std::string_view export_name) {
    const Export* e = module_->find_export(export_name);
    // Null covers three cases: no such export, an export of another kind, and an instance without
    // a memory. The export's index is not consulted, as the instance holds at most one memory.
    if (!e || e->kind != ExternKind::memory || !data_->memory) return nullptr;
    return &*data_->memory;
}

namespace {

// Bounds the entries allocated up front for a table: 1,048,576.
constexpr uint32_t kMaxTableElements = 1u << 20;

// Renders a signature for error messages, for example "(i32 i64) -> (f32)"; empty lists give "()
// -> ()".
std::string describe(const FuncType& t) {
    std::string s = "(";
    for (size_t i = 0; i < t.params.size(); ++i) {
        if (i) s += ' ';
        s += val_type_name(t.params[i]);
    }
    s += ") -> (";
    for (size_t i = 0; i < t.results.size(); ++i) {
        if (i) s += ' ';
        s += val_type_name(t.results[i]);
    }
    return s + ")";
}

}  // namespace

// Every early error return destroys the partly built instance through inst, so a caller receives
// either a fully initialised instance or a message.
Result<std::unique_ptr<Instance>, std::string> Instance::instantiate(Arc<const Module> module,
                                                                     const Linker& linker, void* host_state,
                                                                     Limits limits) {
    const ModuleData& m = module->data();
    std::unique_ptr<Instance> inst(new Instance());
    inst->module_ = module;
    inst->host_state_ = host_state;
    inst->data_ = std::make_unique<InstanceData>();
    InstanceData& d = *inst->data_;
    d.limits = limits;

    // Imports: only functions can be provided.
    uint32_t fi = 0;
    for (const Import& imp : m.imports) {
        const std::string which = "\"" + imp.module + "\" \"" + imp.name + "\"";
        if (imp.kind != ExternKind::func) return morla_utils::err("unresolved import " + which);
        const Linker::Definition* def = linker.find(imp.module, imp.name);
        if (!def) return morla_utils::err("unresolved import " + which);
        const FuncType& want = m.types[imp.type];
        if (!(def->type == want))
            return morla_utils::err("import " + which + " has the wrong type: the module wants " +
                                    describe(want) + ", the host gives " + describe(def->type));
        // Every import reaching this point is a function, so d.host lines up with the module's
        // import list by position.
        d.host.push_back(def->func);
        ++fi;
    }

    d.globals.resize(m.globals.size());
    for (size_t i = 0; i < m.globals.size(); ++i) d.globals[i] = m.globals[i].init.bits;

    if (m.memory) {
        const uint64_t cap = limits.max_pages;
        // Tested before reserve, which would otherwise map the minimum even above the cap.
        if (m.memory->min > cap)
            return morla_utils::err("memory of " + std::to_string(m.memory->min) +
                                    " pages exceeds the limit of " + std::to_string(cap) + " pages (" +
                                    std::to_string(cap * kPageSize >> 20) + " MiB)");
        d.memory.emplace();
        if (!d.memory->reserve(m.memory->min, m.memory->max, limits.max_pages))
            return morla_utils::err(std::string("cannot reserve address space for the memory"));
    }
    if (m.table) {
        if (m.table->min > kMaxTableElements)
            return morla_utils::err("table of " + std::to_string(m.table->min) +
                                    " elements exceeds the limit of " + std::to_string(kMaxTableElements));
        // Slots that no element segment covers keep kNullFunc.
        d.table.assign(m.table->min, kNullFunc);
    }

    // Check every segment before writing any.
    for (const ElemSeg& s : m.elems) {
        // The offset is read as unsigned 32 bits and widened, so -1 becomes 4294967295 and the sum
        // below cannot wrap back into range.
        const uint64_t at = uint32_t(s.offset.bits);
        if (at + s.funcs.size() > d.table.size())
            return morla_utils::err(std::string("out of bounds table access"));
    }
    for (const DataSeg& s : m.datas) {
        const uint64_t at = uint32_t(s.offset.bits);
        // Without a memory the length is 0, so only an empty segment at offset 0 passes.
        const uint64_t len = d.memory ? d.memory->byte_length() : 0;
        if (at + s.bytes.size() > len) return morla_utils::err(std::string("out of bounds memory access"));
    }
    // Segments are copied in module order, so where two overlap the later one wins.
    for (const ElemSeg& s : m.elems)
        std::copy(s.funcs.begin(), s.funcs.end(), d.table.begin() + uint32_t(s.offset.bits));
    for (const DataSeg& s : m.datas)
        if (!s.bytes.empty())
            std::memcpy(d.memory->data() + uint32_t(s.offset.bits), s.bytes.data(), s.bytes.size());

    // Runs last because the start function may use the globals, table and memory set up above. If
    // it fails, instantiation fails with its error.
    if (m.start) {
        std::vector<Value> none;
        auto r = execute(*inst, *m.start, {}, none);
        if (r.is_err()) return morla_utils::err(std::move(r).error());
    }
    return inst;
}

Result<std::vector<Value>, std::string> Instance::call(std::string_view export_name,
                                                       std::span<const Value> args) {
    const Export* e = module_->find_export(export_name);
    if (!e || e->kind != ExternKind::func)
        return morla_utils::err("no exported function \"" + std::string(export_name) + "\"");
    return call_index(e->index, args);
}

Result<std::vector<Value>, std::string> Instance::call_index(uint32_t func_index,
                                                             std::span<const Value> args) {
    const ModuleData& m = module_->data();
    if (func_index >= m.funcs.size())
        return morla_utils::err("unknown function " + std::to_string(func_index));
    const FuncType& t = m.types[m.funcs[func_index].type];
    // A count mismatch stops the loop before it starts, so t.params is never indexed past its end.
    bool fits = args.size() == t.params.size();
    for (size_t i = 0; fits && i < args.size(); ++i) fits = args[i].type == t.params[i];
    if (!fits) return morla_utils::err("call with arguments that do not match " + describe(t));
    // A host function that calls back into the same instance during a run is refused here, before
    // the guard below exists, so the outer run's flag stays set.
    if (data_->running) return morla_utils::err(std::string("re-entrant call into a running instance"));
    // Cleared however the run ends, a host function's panic included.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(data_->running);
    std::vector<Value> results;
    auto r = execute(*this, func_index, args, results);
    if (r.is_err()) return morla_utils::err(std::move(r).error());
    return results;
}

}  // namespace platform_wasm
