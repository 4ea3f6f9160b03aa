#pragma once
// Func: the function value and the one way every function is called.
//
// 16 bytes: a tagged pointer (the kind in the low three bits) and the span
// where the value was written. Native and element functions point at static
// records; closures, plug-in functions and partial applications at shared,
// reference-counted records.
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::content {
struct ElementRecord;
}
namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::func {

using context::Context;
using diag::HintedResult;
using diag::SourceResult;
using engine::Engine;
using morla_syntax::Span;

enum class FuncKind : std::uint8_t {
    Native = 0,
    Element = 1,
    Closure = 2,
    Plugin = 3,
    With = 4,  // partially applied
};

// A user-defined closure; the evaluator derives its own record from this.
class Closure : public morla_utils::RefCounted {
public:
    virtual ~Closure();
    // The name it was defined under (a let binding with parameters), if any.
    virtual std::optional<std::string_view> name() const = 0;
    // The 128-bit hash of the closure (computed once, then cached).
    morla_utils::Hash128 hash() const;

protected:
    virtual morla_utils::Hash128 compute_hash() const = 0;

private:
    mutable std::atomic<std::uint64_t> hash_lo_{0};
    mutable std::atomic<std::uint64_t> hash_hi_{0};
    mutable std::atomic<bool> hashed_{false};
};

// A function exported by a plug-in; the plug-in layer derives from this.
class PluginFunc : public morla_utils::RefCounted {
public:
    virtual ~PluginFunc();
    virtual std::string_view name() const = 0;
    // Same plug-in code and state, same export.
    virtual bool equals(const PluginFunc& other) const = 0;
    // What identifies it, the same in every run (never an address).
    virtual void hash_into(morla_utils::Hasher& h) const = 0;
    // Runs the export on the argument buffers; an error is the plug-in's text.
    virtual diag::StrResult<foundations::Value> call(Engine& engine,
                                                     std::vector<bytes::Bytes> buffers) const = 0;
};

class Func;

// The function a symbol stands for ("symbol {} is not callable" otherwise),
// supplied by the symbol layer.
using SymbolFuncHook = HintedResult<Func> (*)(const symbol::Symbol& symbol);
void set_symbol_func_hook(SymbolFuncHook hook) noexcept;

// A function with arguments applied in advance.
struct PartialApplication;

class Func {
public:
    static Func native(const native::NativeFuncRecord& record,
                       Span span = morla_syntax::span::span_detached()) noexcept {
        return Func(reinterpret_cast<std::uintptr_t>(&record) | kind_bits(FuncKind::Native), span);
    }
    static Func element(const content::ElementRecord& record,
                        Span span = morla_syntax::span::span_detached()) noexcept {
        return Func(reinterpret_cast<std::uintptr_t>(&record) | kind_bits(FuncKind::Element), span);
    }
    static Func closure(morla_utils::Arc<Closure> closure, Span span) noexcept;
    static Func plugin(morla_utils::Arc<PluginFunc> func, Span span) noexcept;
    // `func` with `args` applied first; the span of `func`.
    static Func with_args(Func func, args::Args args);

    Func(const Func& o) noexcept : bits_(o.bits_), span_(o.span_) { retain(); }
    Func(Func&& o) noexcept : bits_(o.bits_), span_(o.span_) { o.bits_ = kEmpty; }
    ~Func() { release(); }
    Func& operator=(const Func& o) noexcept {
        Func t(o);
        swap(t);
        return *this;
    }
    Func& operator=(Func&& o) noexcept {
        Func t(std::move(o));
        swap(t);
        return *this;
    }
    void swap(Func& o) noexcept {
        std::swap(bits_, o.bits_);
        std::swap(span_, o.span_);
    }

    FuncKind kind() const noexcept { return static_cast<FuncKind>(bits_ & kKindMask); }
    Span span() const noexcept { return span_; }
    Func spanned(Span span) const& {
        Func f(*this);
        f.span_ = span;
        return f;
    }
    // Without touching the count.
    Func spanned(Span span) && noexcept {
        Func f(std::move(*this));
        f.span_ = span;
        return f;
    }

    // The target of each kind (the caller has checked the kind).
    const native::NativeFuncRecord& native_record() const noexcept {
        return *reinterpret_cast<const native::NativeFuncRecord*>(ptr());
    }
    const content::ElementRecord& element_record() const noexcept {
        return *reinterpret_cast<const content::ElementRecord*>(ptr());
    }
    const Closure& closure() const noexcept { return *reinterpret_cast<const Closure*>(ptr()); }
    const PluginFunc& plugin_func() const noexcept { return *reinterpret_cast<const PluginFunc*>(ptr()); }
    const PartialApplication& partial() const noexcept {
        return *reinterpret_cast<const PartialApplication*>(ptr());
    }

    // Calls the function; the arguments are consumed.
    SourceResult<foundations::Value> call(Engine& engine, const Context& context, args::Args& args) const;
    // The function's name through any partial applications.
    std::optional<std::string_view> name() const noexcept;
    // The function's own scope (natives and elements), through partial
    // applications; none for closures and plug-in functions.
    const scope::Scope* scope() const;
    // Unwraps partial applications to the innermost function.
    const Func& innermost() const noexcept;

private:
    static constexpr std::uintptr_t kKindMask = 7;
    static constexpr std::uintptr_t kEmpty = static_cast<std::uintptr_t>(FuncKind::Native);
    static constexpr std::uintptr_t kind_bits(FuncKind k) noexcept { return static_cast<std::uintptr_t>(k); }
    Func(std::uintptr_t bits, Span span) noexcept : bits_(bits), span_(span) {}

    const void* ptr() const noexcept { return reinterpret_cast<const void*>(bits_ & ~kKindMask); }
    bool is_shared() const noexcept { return kind() >= FuncKind::Closure && ptr() != nullptr; }
    const morla_utils::RefCounted* counted() const noexcept;
    void retain() const noexcept {
        if (is_shared()) counted()->arc_retain();
    }
    void release() noexcept {
        if (is_shared()) release_slow();
    }
    void release_slow() noexcept;

    std::uintptr_t bits_;
    Span span_;
};

static_assert(sizeof(Func) == 16 && alignof(Func) <= 8);

struct PartialApplication : morla_utils::RefCounted {
    Func func;
    args::Args args;
    PartialApplication(Func f, args::Args a) : func(std::move(f)), args(std::move(a)) {}
};

// Inline: every copy of a shared function takes its count.
inline const morla_utils::RefCounted* Func::counted() const noexcept {
    switch (kind()) {
        case FuncKind::Closure:
            return static_cast<const morla_utils::RefCounted*>(&closure());
        case FuncKind::Plugin:
            return static_cast<const morla_utils::RefCounted*>(&plugin_func());
        case FuncKind::With:
            return static_cast<const morla_utils::RefCounted*>(&partial());
        default:
            return nullptr;
    }
}

// A value as a function: functions as they are, a symbol's function, a
// type's constructor; else the cast error naming function.
HintedResult<Func> func_from_value(foundations::Value value);
bool func_eq(const Func& a, const Func& b);

// Storage for short argument lists on this thread: a call gives back the
// storage of the list it consumed, and the next list made takes it, so that
// a call allocates none for its arguments.
morla_utils::CowVec<args::Arg> take_arg_storage(std::size_t n);
void give_back_arg_storage(args::Args& args) noexcept;

// Calls `func` with one positional value; the list, the item and the value
// carry the function's span.
SourceResult<foundations::Value> call_func_with_value(const Func& func, Engine& engine,
                                                      const Context& context, foundations::Value value);
SourceResult<foundations::Value> call_func_with_content(const Func& func, Engine& engine,
                                                        const Context& context, content::Content content);
SourceResult<foundations::Value> call_func_with_values(const Func& func, Engine& engine,
                                                       const Context& context,
                                                       std::span<foundations::Value> values);
// Integers above the signed 64-bit range are passed as floats.
SourceResult<foundations::Value> call_func_with_integers(const Func& func, Engine& engine,
                                                         const Context& context,
                                                         std::span<const std::uint64_t> numbers);

}  // namespace morla_library::foundations::func
