#pragma once
// Native function records: the static description of every function of the
// standard library written natively, with the parts built on first use (its
// scope, its parameter list and its result description).
//
// Declaring a native takes a handler and a record:
//
//   SourceResult<Value> len_call(Engine&, const Context&, Args& args) {
//       MORLA_TRY_ASSIGN(Array self, cast_self_arg_array(args));
//       MORLA_TRY(args.finish());
//       return Value::from_int(...);
//   }
//   std::vector<ParamInfo> len_params() { return {param_self(array_type())}; }
//   const NativeFuncRecord kArrayLen = {
//       .call = &len_call, .name = "len", .title = "Length", .docs = "...",
//       .qualified_name = "Array::len", .params = &len_params, .returns = &returns_int,
//   };
//
// The lazy parts are one-time cells: built once by the first reader (safe
// across threads) and kept for the life of the process.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::native {

using cast::AcceptedTypes;
using context::Context;
using diag::SourceResult;
using engine::Engine;

// A one-time cell: the value is built by the first reader and then read
// without locks; it is never freed.
template <class T>
class LazyCell {
public:
    constexpr LazyCell() noexcept = default;
    LazyCell(const LazyCell&) = delete;
    LazyCell& operator=(const LazyCell&) = delete;

    template <class F>
    const T& get(F&& build) const {
        if (const T* p = ptr_.load(std::memory_order_acquire)) return *p;
        std::call_once(once_, [&] { ptr_.store(new T(build()), std::memory_order_release); });
        return *ptr_.load(std::memory_order_acquire);
    }

private:
    mutable std::once_flag once_;
    mutable std::atomic<const T*> ptr_{nullptr};
};

// One parameter.
struct ParamInfo {
    AcceptedTypes accepted = AcceptedTypes::any();
    std::string_view name{};  // "self" for the receiver of a method
    std::string_view docs{};
    std::string_view source_path{};
    std::string_view qualified_name{};  // `Args::at::key`, the receiver `Args::at::self_`
    Value (*default_value)() = nullptr;
    bool positional = false;
    bool named = false;
    bool variadic = false;
    bool required = false;
    bool settable = false;
};

using NativeCall = SourceResult<Value> (*)(Engine& engine, const Context& context, args::Args& args);
// The handler of a record built at run time, given the data it holds.
using NativeCallWithData = SourceResult<Value> (*)(std::uint64_t data, Engine& engine, const Context& context,
                                                   args::Args& args);

struct NativeFuncRecord {
    NativeCall call = nullptr;
    NativeCallWithData call_with_data = nullptr;  // used when `call` is empty
    std::uint64_t data = 0;                       // what a run-time record passes along
    std::string_view name{};                      // kebab case, as the language spells it
    std::string_view title{};
    std::string_view docs{};
    std::span<const std::string_view> keywords{};
    // Both empty for records built at run time.
    std::string_view source_path{};
    std::string_view qualified_name{};
    // Builders of the lazy parts; an absent scope builder means the empty
    // scope, an absent parameter builder an empty list.
    scope::Scope (*scope)() = nullptr;
    std::vector<ParamInfo> (*params)() = nullptr;
    // The builder of a run-time record, given `data`; used when `params` is empty.
    std::vector<ParamInfo> (*params_with_data)(std::uint64_t data) = nullptr;
    AcceptedTypes (*returns)() = nullptr;
    bool contextual = false;

    LazyCell<scope::Scope> scope_cell{};
    LazyCell<std::vector<ParamInfo>> params_cell{};
    LazyCell<AcceptedTypes> returns_cell{};
};

static_assert(alignof(NativeFuncRecord) >= 8, "function values keep their kind in the low pointer bits");

// Runs the record's handler.
inline SourceResult<Value> native_call(const NativeFuncRecord& record, Engine& engine, const Context& context,
                                       args::Args& args) {
    if (record.call) return record.call(engine, context, args);
    return record.call_with_data(record.data, engine, context, args);
}

const scope::Scope& native_scope(const NativeFuncRecord& record);
std::span<const ParamInfo> native_params(const NativeFuncRecord& record);
const AcceptedTypes& native_returns(const NativeFuncRecord& record);
// The parameter of that name, if any.
const ParamInfo* native_param(const NativeFuncRecord& record, std::string_view name);

// ---- building blocks of parameter lists and result descriptions ----------

// The receiver of a method: positional, required, no docs.
ParamInfo param_self(AcceptedTypes accepted, std::string_view qualified_name = {});
// A required positional parameter.
ParamInfo param_positional(std::string_view name, AcceptedTypes accepted, std::string_view docs,
                           std::string_view qualified_name = {});
// An optional named parameter with a default.
ParamInfo param_named(std::string_view name, AcceptedTypes accepted, std::string_view docs,
                      Value (*default_value)() = nullptr, std::string_view qualified_name = {});
// A required variadic positional parameter.
ParamInfo param_variadic(std::string_view name, AcceptedTypes accepted, std::string_view docs,
                         std::string_view qualified_name = {});

AcceptedTypes returns_any();
AcceptedTypes returns_none();
AcceptedTypes returns_int();
AcceptedTypes returns_float();
AcceptedTypes returns_bool();
AcceptedTypes returns_str();
AcceptedTypes returns_array();
AcceptedTypes returns_dict();
AcceptedTypes returns_content();
AcceptedTypes returns_func();
AcceptedTypes returns_args();

}  // namespace morla_library::foundations::native
