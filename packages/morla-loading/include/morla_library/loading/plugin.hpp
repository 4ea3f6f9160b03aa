#pragma once
// WebAssembly plug-ins: `plugin` loads a module from a path or bytes, and
// its function exports become plug-in functions that run on byte buffers
// through the minimal protocol (two host functions, nothing else). Loads,
// calls and transitions are memoised by content, so a plug-in function is
// identified by the hash of its bytes, its transition and its name.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "platform_wasm/wasm.hpp"

namespace morla_library::foundations::plugin {

using bytes::Bytes;

// A host memory access that failed during a call; reported after it.
struct MemoryFault {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool write = false;  // writing the arguments; else reading the result
};

// The host state of one instantiation.
struct CallData {
    std::vector<Bytes> pending_args;
    std::vector<std::uint8_t> result;
    std::optional<MemoryFault> memory_fault;
};

// The whole exported memory, restored into every new instantiation of a
// plug-in made by a transition. Globals are not part of it.
struct PluginMemoryImage {
    std::uint64_t pages = 0;
    std::vector<std::uint8_t> data;
};

// One instance with the host state it was made with (on the heap, so that
// moving the instantiation leaves the instance's pointer valid).
struct PluginInstantiation {
    std::unique_ptr<CallData> data;
    std::unique_ptr<platform_wasm::Instance> instance;
};

struct PluginCode : morla_utils::RefCounted {
    Bytes bytes;
    morla_utils::Arc<const platform_wasm::Module> module;
    platform_wasm::Linker linker;
};

struct Plugin : morla_utils::RefCounted {
    std::optional<PluginMemoryImage> memory_image;
    std::mutex pool_mutex;
    std::vector<PluginInstantiation> idle_pool;  // last in, first out
    morla_utils::Hash128 transition_hash{};
    morla_utils::Arc<PluginCode> code;  // shared, never changed once built
};

class PluginFuncRecord final : public func::PluginFunc {
public:
    PluginFuncRecord(morla_utils::Arc<Plugin> plugin, morla_utils::CompactStr name)
        : plugin(std::move(plugin)), name_(std::move(name)) {}
    std::string_view name() const override { return name_.view(); }
    bool equals(const func::PluginFunc& other) const override;
    // The content hash of the bytes, the transition hash, the name.
    void hash_into(morla_utils::Hasher& h) const override;
    diag::StrResult<Value> call(func::Engine& engine, std::vector<Bytes> buffers) const override;

    morla_utils::Arc<Plugin> plugin;

private:
    morla_utils::CompactStr name_;
};

// ---- operations -------------------------------------------------------------

// Memoised by the content hash of the bytes, failures included.
diag::StrResult<module::Module> plugin_module(const Bytes& bytes);
diag::StrResult<PluginInstantiation> plugin_instantiate(const PluginCode& code,
                                                        const std::optional<PluginMemoryImage>& image);
diag::StrResult<PluginInstantiation> plugin_acquire(Plugin& plugin);
module::Module plugin_module_from(morla_utils::Arc<Plugin> plugin);
// Runs one export on an instantiation with every check of the protocol.
diag::StrResult<Bytes> plugin_instance_call(PluginInstantiation& inst, std::string_view name,
                                            std::vector<Bytes> buffers);
// Memoised by the function's hash and the buffers' contents.
diag::StrResult<Bytes> plugin_call(const PluginFuncRecord& func, const std::vector<Bytes>& buffers);
diag::StrResult<module::Module> plugin_transition(const PluginFuncRecord& func,
                                                  const std::vector<Bytes>& buffers);
diag::HintedResult<morla_utils::Arc<const PluginFuncRecord>> plugin_func_from_value(Value value);

// `plugin` (its scope holds `transition`) and `plugin::transition`.
extern const native::NativeFuncRecord kPlugin, kTransition;

}  // namespace morla_library::foundations::plugin
