// Plug-ins: loading (memoised by the bytes' content), instantiations and
// their idle pools, the two host functions of the protocol, calls with the
// protocol's checks, and transitions that carry a call's memory over.
#include "morla_library/loading/plugin.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/loading/data_source.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::foundations::plugin {

namespace wasm = platform_wasm;
using diag::StrResult;
using morla_utils::Arc;
using morla_utils::CompactStr;
using morla_utils::err;
using morla_utils::Hash128;
using morla_utils::Result;

namespace {

// Import names are matched by their exact text, so changing one of these three would keep existing
// plug-ins from linking. The documentation of kPlugin spells them out as well.
constexpr std::string_view kEnv = "morla_env";
constexpr std::string_view kWriteArgs = "wasm_minimal_protocol_write_args_to_buffer";
constexpr std::string_view kSendResult = "wasm_minimal_protocol_send_result_to_host";

// A host copy costs one unit of fuel per this many bytes, so that a module
// that calls the host in a loop on large buffers still ends in time.
constexpr std::uint64_t kBytesPerFuel = 64;

// The division rounds down: 6400 bytes cost 100 units and fewer than 64 cost none. An error from
// charge() is passed up by the host functions and ends their work before the copy is made.
Result<void, std::string> charge_copy(wasm::Caller& caller, std::uint64_t bytes) {
    return caller.charge(bytes / kBytesPerFuel);
}

// Copies the arguments of the running call back to back to the address the plug-in gives. Buffers
// of 5 and 3 bytes at address 100 fill 100 to 104 and 105 to 107. The list is moved out first, so
// a second request during the same call writes nothing.
Result<void, std::string> host_write_args_to_buffer(wasm::Caller& caller, std::span<const wasm::Value> args,
                                                    std::span<wasm::Value>) {
    // The host state is the CallData that plugin_instantiate registered for this instance.
    CallData& data = *static_cast<CallData*>(caller.host_state());
    std::vector<Bytes> pending = std::move(data.pending_args);
    data.pending_args.clear();
    wasm::Memory* memory = caller.memory("memory");
    // The pointer arrives as a signed i32. Going through uint32_t before widening keeps an address
    // above 2 GiB positive instead of extending its sign.
    std::uint64_t offset = static_cast<std::uint32_t>(args[0].as_i32());
    for (const Bytes& buffer : pending) {
        const std::uint64_t len = buffer.size();
        if (!memory || offset + len > memory->byte_length()) {
            // A bad range is noted and the plug-in runs on; plugin_instance_call turns the note
            // into an error once the function returns. Buffers before this one have already been
            // written by then.
            data.memory_fault =
                MemoryFault{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(len), true};
            return {};
        }
        // Charged before the write, so a call without enough fuel left stops short of the copy.
        MORLA_TRY(charge_copy(caller, len));
        memory->write(offset, buffer.as_slice());
        offset += len;
    }
    return {};
}

// Checks the range before allocating: a length of 4 GiB sent by a broken
// plug-in must not be allocated only to be refused.
Result<void, std::string> host_send_result_to_host(wasm::Caller& caller, std::span<const wasm::Value> args,
                                                   std::span<wasm::Value>) {
    // Takes the output of the plug-in. A later call replaces the result of an earlier one, and
    // after a bad range or a refused charge the result stays empty.
    CallData& data = *static_cast<CallData*>(caller.host_state());
    // Taking over the old vector lets its allocation be used again by the resize below.
    std::vector<std::uint8_t> result = std::move(data.result);
    data.result.clear();
    const std::uint32_t ptr = static_cast<std::uint32_t>(args[0].as_i32());
    const std::uint32_t len = static_cast<std::uint32_t>(args[1].as_i32());
    wasm::Memory* memory = caller.memory("memory");
    // The sum is made in 64 bits: a pointer of 0xFFFFFFF0 with a length of 0x20 would wrap to 0x10
    // in 32 bits and pass the test.
    if (!memory || std::uint64_t{ptr} + len > memory->byte_length()) {
        data.memory_fault = MemoryFault{ptr, len, false};
        return {};
    }
    MORLA_TRY(charge_copy(caller, len));
    result.resize(len);
    memory->read(ptr, result);
    data.result = std::move(result);
    return {};
}

// Offers the two functions of the protocol and nothing else for a module's imports. The types here
// have to agree with the signatures shown in the documentation of kPlugin.
wasm::Linker protocol_linker() {
    wasm::Linker linker;
    using wasm::ValType;
    linker.define(std::string(kEnv), std::string(kSendResult),
                  wasm::FuncType{{ValType::i32, ValType::i32}, {}}, &host_send_result_to_host);
    linker.define(std::string(kEnv), std::string(kWriteArgs), wasm::FuncType{{ValType::i32}, {}},
                  &host_write_args_to_buffer);
    return linker;
}

// Uses the content hash of each buffer, so equal bytes in different allocations give the same key.
// The count goes in first and the order of the buffers matters.
void hash_buffers(const std::vector<Bytes>& buffers, morla_utils::Hasher& h) {
    h.write_usize(buffers.size());
    for (const Bytes& b : buffers) h.write_hash(b.content_hash());
}

// Identifies a call by its function and arguments. As the function is hashed by content, two
// plug-ins loaded from the same bytes share memoised results. Calls and transitions both use this
// key but look it up in separate memos.
Hash128 call_key(const PluginFuncRecord& func, const std::vector<Bytes>& buffers) {
    morla_utils::Hasher h;
    func.hash_into(h);
    hash_buffers(buffers, h);
    return h.finish128();
}

// Hands an instance back for later calls. The pool is shared by everything that holds the plug-in,
// hence the lock; the caller gives up the instance with the move.
void pool_push(Plugin& plugin, PluginInstantiation inst) {
    std::lock_guard<std::mutex> lock(plugin.pool_mutex);
    plugin.idle_pool.push_back(std::move(inst));
}

std::string hex(std::uint32_t v) {
    // The longest output is "0x", eight digits and the terminating zero, 11 characters in all.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

}  // namespace

// ---- plug-in functions ----------------------------------------------------------

bool PluginFuncRecord::equals(const func::PluginFunc& other) const {
    // The other side may be a different implementation of PluginFunc, which counts as unequal. Two
    // functions are equal if code, transition history and name agree. The pointer comparison is
    // only a shortcut past hashing.
    const auto* o = dynamic_cast<const PluginFuncRecord*>(&other);
    if (!o) return false;
    const Plugin& a = *plugin;
    const Plugin& b = *o->plugin;
    const bool same_bytes =
        a.code->bytes.ptr_eq(b.code->bytes) || a.code->bytes.content_hash() == b.code->bytes.content_hash();
    return same_bytes && a.transition_hash == b.transition_hash && name_.view() == o->name_.view();
}

// Has to cover the same three parts as equals(), so that equal functions hash alike. The memory
// image is not hashed; transition_hash, which records the calls that led to it, stands in for it.
void PluginFuncRecord::hash_into(morla_utils::Hasher& h) const {
    h.write_hash(plugin->code->bytes.content_hash());
    h.write_hash(plugin->transition_hash);
    h.write_str(name_.view());
}

// The engine is not used: a plug-in call depends on the function and the buffers alone, which is
// what allows plugin_call to memoise it.
StrResult<Value> PluginFuncRecord::call(func::Engine&, std::vector<Bytes> buffers) const {
    MORLA_TRY_ASSIGN(Bytes out, plugin_call(*this, buffers));
    return Value::from_bytes(std::move(out));
}

// ---- loading --------------------------------------------------------------------

StrResult<PluginInstantiation> plugin_instantiate(const PluginCode& code,
                                                  const std::optional<PluginMemoryImage>& image) {
    MORLA_TIMING_SCOPE("create plugin instance");
    PluginInstantiation inst;
    // Kept on the heap because the instance holds a raw pointer to it as host state. An
    // instantiation is moved into and out of the pool, and the address has to survive those moves.
    inst.data = std::make_unique<CallData>();
    auto made = wasm::Instance::instantiate(code.module, code.linker, inst.data.get());
    if (made.is_err()) return err(CompactStr(made.error()));
    inst.instance = std::move(made).value();
    if (image) {
        MORLA_TIMING_SCOPE("restore snapshot");
        wasm::Memory* memory = inst.instance->memory("memory");
        // plugin_module refuses modules without this export, so its absence here means a broken
        // invariant and not bad input.
        if (!memory) morla_utils::panic("a plug-in lost its memory export");
        // A new instance starts with the module's initial size, while the image may come from one
        // that had grown. Only the difference is added: an image of 20 pages on a fresh memory of
        // 17 grows it by 3.
        const std::uint64_t pages = memory->pages();
        if (image->pages > pages && !memory->grow(static_cast<std::uint32_t>(image->pages - pages))) {
            // The image came from an instance of this module, so only the
            // limit can refuse it; say so rather than run on a short memory.
            return err(CompactStr("plugin memory could not be restored (memory.grow was refused)"));
        }
        // Must follow the growth, or a larger image would not fit. It starts at address 0 and
        // replaces what instantiation had placed in the memory.
        memory->write(0, image->data);
    }
    return inst;
}

// Gives the caller an instance of its own: a pooled one is taken out, so two calls at the same
// time do not share one. The caller decides whether it goes back; one that is not pushed again is
// simply destroyed.
StrResult<PluginInstantiation> plugin_acquire(Plugin& plugin) {
    {
        // The lock covers only the pool. It is released before a new instance is made, so that
        // slow step does not hold up other threads.
        std::lock_guard<std::mutex> lock(plugin.pool_mutex);
        if (!plugin.idle_pool.empty()) {
            PluginInstantiation inst = std::move(plugin.idle_pool.back());
            plugin.idle_pool.pop_back();
            return inst;
        }
    }
    // A plug-in that came from a transition has a memory image, and a new instance gets it
    // restored here; for one loaded directly the image is absent.
    return plugin_instantiate(*plugin.code, plugin.memory_image);
}

// Builds a module with one function for each function export. Signatures are not checked here, so
// an export that does not fit the protocol is still bound and fails only when it is called.
module::Module plugin_module_from(Arc<Plugin> plugin) {
    scope::Scope s;
    std::vector<const wasm::Export*> funcs;
    for (const wasm::Export& e : plugin->code->module->exports()) {
        if (e.kind == wasm::ExternKind::func) funcs.push_back(&e);
    }
    // Sorting by name makes the order of the bindings independent of the order of exports in the
    // binary. The pointers borrow from the compiled module, which `plugin` keeps alive.
    std::sort(funcs.begin(), funcs.end(),
              [](const wasm::Export* a, const wasm::Export* b) { return a->name < b->name; });
    for (const wasm::Export* e : funcs) {
        // Each record holds its own reference to the plug-in, so a single function that outlives
        // the module keeps code and pool alive.
        auto record = morla_utils::make_arc<PluginFuncRecord>(plugin, CompactStr(e->name));
        s.bind(CompactStr(e->name),
               scope::Binding(Value::from_func(
                                  func::Func::plugin(std::move(record), morla_syntax::span::span_detached())),
                              morla_syntax::span::span_detached()));
    }
    return module::module_without_name(std::move(s));
}

// Compiles, checks and instantiates the bytes, then wraps the exports. The key is the hash of the
// bytes, so loading the same content from another path leads to the same entry.
StrResult<module::Module> plugin_module(const Bytes& bytes) {
    // Allocated once and not freed, so no destructor runs at program exit while something may
    // still use the memo.
    static platform_memo::Memo<StrResult<module::Module>>& memo =
        *new platform_memo::Memo<StrResult<module::Module>>(
            "morla_library::foundations::plugin::plugin_module");
    morla_utils::Hasher h;
    bytes::bytes_hash(bytes, h);
    return memo.call(h.finish128(), [&bytes]() -> StrResult<module::Module> {
        auto compiled = wasm::compile(bytes.as_slice());
        if (compiled.is_err()) {
            return err(CompactStr("failed to load WebAssembly module (" + compiled.error() + ")"));
        }
        Arc<const wasm::Module> module = std::move(compiled).value();
        const wasm::Export* memory = module->find_export("memory");
        // Both host functions and the snapshots find the memory under this name. Checking it at
        // load time gives a readable error instead of a failure in the middle of a call.
        if (!memory || memory->kind != wasm::ExternKind::memory) {
            return err(CompactStr("plugin does not export its memory"));
        }
        auto code = morla_utils::make_arc<PluginCode>();
        code->bytes = bytes;
        code->module = std::move(module);
        code->linker = protocol_linker();
        Arc<PluginCode> shared = std::move(code);
        // Instantiating right away brings up problems such as an import nobody provides when the
        // plug-in is loaded, not at its first call. The instance is put to use: it becomes the
        // first entry of the idle pool.
        MORLA_TRY_ASSIGN(PluginInstantiation first, plugin_instantiate(*shared, std::nullopt));
        auto plugin = morla_utils::make_arc<Plugin>();
        plugin->idle_pool.push_back(std::move(first));
        plugin->code = std::move(shared);
        return plugin_module_from(std::move(plugin));
    });
}

// ---- calls ----------------------------------------------------------------------

StrResult<Bytes> plugin_instance_call(PluginInstantiation& inst, std::string_view name,
                                      std::vector<Bytes> buffers) {
    // Runs one function by the protocol: check the signature, pass the lengths, run, collect what
    // the host functions left in CallData, and judge the outcome. The signature checks come before
    // any state is touched, so their errors leave the instance as it was.
    const wasm::Module& module = inst.instance->module();
    const wasm::Export* e = module.find_export(name);
    // Names come from the export list by way of plugin_module_from, so a failed lookup is an
    // internal error.
    if (!e || e->kind != wasm::ExternKind::func) morla_utils::panic("a plug-in function without its export");
    const wasm::FuncType& type = module.func_type(e->index);
    for (wasm::ValType p : type.params) {
        if (p != wasm::ValType::i32) {
            return err(CompactStr("plugin function `" + std::string(name) +
                                  "` has a parameter that is not a 32-bit integer"));
        }
    }
    if (type.results.size() != 1 || type.results[0] != wasm::ValType::i32) {
        return err(CompactStr("plugin function `" + std::string(name) +
                              "` does not return exactly one 32-bit integer"));
    }
    if (type.params.size() != buffers.size()) {
        // With two parameters and one buffer the text reads "plugin function takes 2 arguments,
        // but 1 was given".
        const std::size_t expected = type.params.size();
        const std::size_t given = buffers.size();
        return err(CompactStr("plugin function takes " + std::to_string(expected) + " argument" +
                              (expected == 1 ? "" : "s") + ", but " + std::to_string(given) + " " +
                              (given == 1 ? "was" : "were") + " given"));
    }
    std::vector<wasm::Value> params;
    params.reserve(buffers.size());
    // The function receives only the lengths: buffers of 5 and 3 bytes become a call with (5, 3).
    // It uses them to allocate room and then asks the host for the contents. This loop has to
    // precede the move of `buffers` below.
    for (const Bytes& b : buffers) params.push_back(wasm::Value::i32(static_cast<std::int32_t>(b.size())));
    CallData& data = *inst.data;
    data.pending_args = std::move(buffers);
    auto ran = inst.instance->call_index(e->index, params);
    // Everything the call left behind is taken or cleared before the outcome is examined, so no
    // return below leaves old data for the next call on this instance. Arguments remain here if
    // the plug-in did not ask for them.
    data.pending_args.clear();
    std::optional<MemoryFault> fault = std::exchange(data.memory_fault, std::nullopt);
    std::vector<std::uint8_t> result = std::move(data.result);
    data.result.clear();
    // A failed run is reported ahead of a memory fault, and a fault ahead of the return code. The
    // fault has to win over the code because the plug-in ran on after it and may well have
    // returned 0.
    if (ran.is_err()) return err(CompactStr("plugin panicked: " + ran.error()));
    if (fault) {
        const char* kind = fault->write ? "write" : "read";
        return err(CompactStr(std::string("plugin tried to ") + kind + " out of bounds: pointer " +
                              hex(fault->offset) + " is out of bounds for " + kind + " of length " +
                              std::to_string(fault->length)));
    }
    // A missing result is read as -1, which ends in the default case as a breach of the protocol.
    const wasm::Value code = ran.value().empty() ? wasm::Value::i32(-1) : ran.value()[0];
    if (code.type != wasm::ValType::i32) return err(CompactStr("plugin did not respect the protocol"));
    switch (code.as_i32()) {
        case 0:
            // If the plug-in sent no output, this is an empty byte buffer and still a success.
            return Bytes(std::move(result));
        case 1: {
            const std::string_view text(reinterpret_cast<const char*>(result.data()), result.size());
            // The message comes from the plug-in's memory and may be any bytes, so it is checked
            // before it becomes part of an error text.
            if (morla_utils::utf8::valid_up_to(text) != text.size()) {
                return err(CompactStr("plugin errored, but did not return a valid error message"));
            }
            return err(CompactStr("plugin errored with: " + std::string(text)));
        }
        default:
            return err(CompactStr("plugin did not respect the protocol"));
    }
}

// Runs on a pooled or new instance and memoises the result, so repeating a call with equal
// arguments need not run the plug-in again. Only an instance whose call succeeded returns to the
// pool.
StrResult<Bytes> plugin_call(const PluginFuncRecord& func, const std::vector<Bytes>& buffers) {
    MORLA_TIMING_SCOPE("call plugin");
    static platform_memo::Memo<StrResult<Bytes>>& memo =
        *new platform_memo::Memo<StrResult<Bytes>>("morla_library::foundations::plugin::plugin_call");
    return memo.call(call_key(func, buffers), [&]() -> StrResult<Bytes> {
        Plugin& plugin = *func.plugin;
        MORLA_TRY_ASSIGN(PluginInstantiation inst, plugin_acquire(plugin));
        // A failed instantiation is dropped here, never used again.
        MORLA_TRY_ASSIGN(Bytes out, plugin_instance_call(inst, func.name(), buffers));
        // The instance keeps whatever the call changed in its memory, and a later call may get it
        // or another one. This is why functions called this way are required to be pure.
        pool_push(plugin, std::move(inst));
        return out;
    });
}

// Runs a call for its effect on memory and returns a new module that starts from the result. The
// original plug-in does not see the change, because the instance used is not put back into its
// pool.
StrResult<module::Module> plugin_transition(const PluginFuncRecord& func, const std::vector<Bytes>& buffers) {
    MORLA_TIMING_SCOPE("transition plugin");
    static platform_memo::Memo<StrResult<module::Module>>& memo =
        *new platform_memo::Memo<StrResult<module::Module>>(
            "morla_library::foundations::plugin::plugin_transition");
    return memo.call(call_key(func, buffers), [&]() -> StrResult<module::Module> {
        const Plugin& current = *func.plugin;
        morla_utils::Hasher h;
        // Chains the previous hash with the name and arguments of this call, so a plug-in is
        // identified by its whole history of transitions. The same calls in the same order give
        // the same hash, and another order gives a different one.
        h.write_hash(current.transition_hash);
        h.write_str(func.name());
        hash_buffers(buffers, h);
        const Hash128 transition_hash = h.finish128();
        MORLA_TRY_ASSIGN(PluginInstantiation inst, plugin_acquire(*func.plugin));
        // The output bytes are dropped, but an error still ends the transition before a snapshot
        // is taken.
        MORLA_TRY(plugin_instance_call(inst, func.name(), buffers));
        PluginMemoryImage image;
        {
            MORLA_TIMING_SCOPE("save snapshot");
            const wasm::Memory* memory = inst.instance->memory("memory");
            if (!memory) morla_utils::panic("a plug-in lost its memory export");
            // The entire linear memory is copied, so the cost of a transition grows with the size
            // of the memory and not with what the call changed.
            image.pages = memory->pages();
            image.data.assign(memory->data(), memory->data() + memory->byte_length());
        }
        auto derived = morla_utils::make_arc<Plugin>();
        derived->memory_image = std::move(image);
        // The first call on the new module can continue on this very instance; further ones are
        // made from the image. The image therefore has to be copied out before the instance is
        // moved here.
        derived->idle_pool.push_back(std::move(inst));
        derived->transition_hash = transition_hash;
        // The compiled module and its linker are shared with the original, so nothing is compiled
        // again.
        derived->code = current.code;
        return plugin_module_from(std::move(derived));
    });
}

// Symbols and types are let through the first test because func_from_value may find a function
// behind them. The second test then accepts none but plug-in functions, with an error of its own.
diag::HintedResult<Arc<const PluginFuncRecord>> plugin_func_from_value(Value value) {
    if (!value.is(ValueKind::Func) && !value.is(ValueKind::Symbol) && !value.is(ValueKind::Type)) {
        return err(cast::expected_found_type(ty::kFuncType, value));
    }
    MORLA_TRY_ASSIGN(func::Func f, func::func_from_value(std::move(value)));
    if (f.kind() != func::FuncKind::Plugin) return err(diag::hinted_from_str("expected plugin function"));
    // A static cast is enough after the kind test, provided that functions of this kind are made
    // from a PluginFuncRecord, as plugin_module_from does.
    const auto* record = static_cast<const PluginFuncRecord*>(&f.plugin_func());
    // `f` owns the record and ends with this function. The extra reference is taken first and then
    // adopted, which does not count it a second time, so the caller gets exactly one reference of
    // its own.
    record->arc_retain();
    return Arc<const PluginFuncRecord>::adopt(record);
}

// ---- the natives ----------------------------------------------------------------

namespace {

using args::Args;
using diag::SourceResult;

// Takes the same kinds of source as the data loaders and reads it through the same helper. Compile
// and instantiation errors carry plain text, so they are placed at the source argument.
SourceResult<Value> plugin_native(func::Engine& engine, const context::Context&, Args& args) {
    MORLA_TRY_ASSIGN(args::Spanned<loading::DataInput> source,
                     args::expect_positional<args::WithSpan<args::DataSourceCast>>(args, "source"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(loading::LoadedData loaded,
                     loading::load_source_bytes(source.v, source.span, engine.world));
    // The lambda is called on the spot and limits the timing scope to loading the plug-in, leaving
    // out the error handling that follows.
    StrResult<module::Module> made = [&] {
        MORLA_TIMING_SCOPE("load plugin");
        return plugin_module(loaded.data);
    }();
    MORLA_TRY_ASSIGN(module::Module m, diag::message_result_at(std::move(made), source.span));
    return Value::from_module(std::move(m));
}

// The first positional argument is the function and all further ones are its buffers. It is
// removed from the list by hand so that the cast to bytes sees only the buffers.
SourceResult<Value> transition_native(func::Engine&, const context::Context&, Args& args) {
    std::optional<std::size_t> at = args.first_positional();
    if (!at) return err(args::detail::missing_argument_list(args, "func"));
    args::Arg arg = args.remove_item(*at);
    MORLA_TRY_ASSIGN(Arc<const PluginFuncRecord> func,
                     diag::hinted_at_span(plugin_func_from_value(std::move(arg.value)), arg.value_span));
    MORLA_TRY_ASSIGN(std::vector<Bytes> buffers, args::cast_all_positional_args_bytes(args));
    MORLA_TRY(args.finish());
    StrResult<module::Module> made = plugin_transition(*func, buffers);
    func = nullptr;
    // Errors of the call are placed at the whole argument list, since they may stem from the
    // function or from any buffer.
    MORLA_TRY_ASSIGN(module::Module m, diag::message_result_at(std::move(made), args.span));
    return Value::from_module(std::move(m));
}

std::vector<native::ParamInfo> plugin_params() {
    return {native::param_positional("source", loading::data_source_accepted(),
                                     "A path to a WebAssembly file or raw WebAssembly bytes.",
                                     "plugin::source")};
}

// The buffers are variadic because their number depends on the plug-in function;
// plugin_instance_call compares it with the parameters of the export.
std::vector<native::ParamInfo> transition_params() {
    return {
        native::param_positional("func", cast::AcceptedTypes::of_type(ty::kFuncType),
                                 "The plugin function to call.", "plugin::transition::func"),
        native::param_variadic("arguments", cast::AcceptedTypes::of_type(ty::kBytesType),
                               "The byte buffers to call the function with.",
                               "plugin::transition::arguments"),
    };
}

cast::AcceptedTypes returns_module() { return cast::AcceptedTypes::of_type(ty::kModuleType); }

// Places `transition` inside the scope of `plugin`, which is how scripts come to write
// `plugin.transition`.
scope::Scope plugin_scope() {
    scope::Scope s;
    s.define_native(kTransition);
    return s;
}

}  // namespace

// Its function parameter is listed as a plain function, because the type system shown to users has
// no separate type for plug-in functions; plugin_func_from_value makes the finer check.
const native::NativeFuncRecord kTransition = {
    .call = &transition_native,
    .name = "transition",
    .title = "Transition",
    .docs =
        "Calls a plugin function that has side effects and returns a new module with plugin functions that "
        "are guaranteed to have observed the results of the mutable call.\n\nCalling an impure plugin "
        "function without a transition is forbidden and leads to unpredictable behaviour: results may be "
        "cached and several instances may run. Only changes to the plugin's memory are guaranteed to carry "
        "over, not changes to WebAssembly globals.\n\n```example\n#let base = plugin(\"hello-mut.wasm\")\n"
        "#let mutated = plugin.transition(base.add, bytes(\"hello\"))\n\n"
        "#str(base.get()) \\\n#str(mutated.get())\n```",
    .source_path = "foundations/plugin",
    .qualified_name = "plugin::transition",
    .params = &transition_params,
    .returns = &returns_module,
};

// The protocol text repeats the import names, the signatures and the return codes handled above,
// and states the limits as plain numbers. None of it is generated from the code, so a change to
// either needs the other brought in line.
const native::NativeFuncRecord kPlugin = {
    .call = &plugin_native,
    .name = "plugin",
    .title = "Plugin",
    .docs =
        "Loads a WebAssembly module.\n\nThe resulting module will contain one function for each function "
        "export of the loaded WebAssembly module.\n\nPlugin functions take byte buffers as arguments and "
        "return one byte buffer; they are usually wrapped in Morla functions that convert values to and "
        "from bytes.\n\nPlugins run in isolation from your system: they can neither print nor read files. "
        "Plugin functions must be pure: results may be cached, and several instances of a plugin may run "
        "on several threads without shared state. Mutable initialisation goes through the `transition` "
        "function. System interfaces in the style of WASI are not provided, so such imports must be "
        "stubbed.\n\n# Protocol\nA plugin imports two functions of the host:\n\n```wat\n"
        "(import \"morla_env\" \"wasm_minimal_protocol_send_result_to_host\"\n"
        "  (func (param i32 i32)))\n"
        "(import \"morla_env\" \"wasm_minimal_protocol_write_args_to_buffer\"\n"
        "  (func (param i32)))\n```\n\nand exports its memory as \"memory\". A function to be called "
        "takes one i32 per argument, the argument's length in bytes, and returns an i32: 0 for success, "
        "1 for an error. It allocates a buffer for the sum of the lengths, has the host write the "
        "arguments there back to back with `wasm_minimal_protocol_write_args_to_buffer`, and sends its "
        "output (on error a UTF-8 message) with `wasm_minimal_protocol_send_result_to_host`. The host "
        "copies the output, so its memory may be freed right after that call.\n\nEach call runs on at "
        "most 10^9 instructions, 10,000 nested calls and 256 MiB of memory; a plugin that goes past a "
        "limit fails with an error rather than running on.",
    .source_path = "foundations/plugin",
    .qualified_name = "plugin",
    .scope = &plugin_scope,
    .params = &plugin_params,
    .returns = &returns_module,
};

}  // namespace morla_library::foundations::plugin
