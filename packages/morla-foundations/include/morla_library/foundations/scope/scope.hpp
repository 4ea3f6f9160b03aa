#pragma once
// Scopes, bindings and the evaluator's stack of scopes.
//
// A `Scope` maps names to bindings in definition order: iteration follows
// definition order, lookups go through a hash index (keys hashed with fixed
// keys, the same in every run); rebinding a name keeps its position.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/span.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

namespace morla_library::foundations::scope {

using diag::HintedResult;
using diag::HintedString;
using foundations::Value;
using morla_syntax::Span;
using morla_utils::CompactStr;

// Documentation group of a definition; metadata only.
enum class Category : std::uint8_t {
    Foundations = 0,
    Introspection = 1,
    Layout = 2,
    DataLoading = 3,
    Math = 4,
    Model = 5,
    Symbols = 6,
    Text = 7,
    Visualize = 8,
    Pdf = 9,
    Html = 10,
    None = 255,
};

enum class BindingKind : std::uint8_t {
    CapturedByClosure = 0,
    CapturedByContext = 1,
    Normal = 2,
};

// A static note that makes uses of a name warn.
struct Deprecation {
    std::string_view message;
    std::optional<std::string_view> until;  // the version that removes it
};

struct Binding {
    Value value;
    Span span;  // detached for library definitions
    const Deprecation* deprecation = nullptr;
    BindingKind kind = BindingKind::Normal;
    Category category = Category::None;

    Binding() = default;
    Binding(Value v, Span s, Category c = Category::None) : value(std::move(v)), span(s), category(c) {}
};

// Lookup caches: names fall into classes, and every change that can make a
// name of a class resolve elsewhere (a binding appears, vanishes or moves in
// memory) bumps that class's counter on the current thread. A cached lookup
// stays valid while its class's counter is unchanged.
inline constexpr std::size_t kNameClasses = 64;
inline std::size_t name_class(std::string_view name) noexcept {
    if (name.empty()) return 0;
    const std::size_t h = static_cast<unsigned char>(name.front()) * 7u +
                          static_cast<unsigned char>(name.back()) * 13u + name.size() * 29u;
    return h & (kNameClasses - 1);
}
// This thread's counters, one per name class.
const std::uint32_t* name_class_epochs() noexcept;

// Whether a bound name is `name`. Lengths and first bytes settle almost every
// mismatch; names are short, so the rest is compared here rather than in a
// call to memcmp.
inline bool same_name(const CompactStr& bound, std::string_view name) noexcept {
    const std::size_t n = name.size();
    if (bound.size() != n) return false;
    if (n == 0) return true;
    const char* a = bound.data();
    const char* b = name.data();
    if (a[0] != b[0]) return false;
    if (n > 16) return std::memcmp(a, b, n) == 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// "the message", then "it will be removed in Morla {until}" when known.
HintedString binding_deprecation_messages(const Deprecation& deprecation);

class Scope {
public:
    struct Entry {
        CompactStr name;
        Binding binding;
    };

    Scope() noexcept = default;
    explicit Scope(Category category) noexcept : category_(category) {}
    Scope(const Scope&);
    Scope& operator=(const Scope&);
    Scope(Scope&&) noexcept;
    Scope& operator=(Scope&&) noexcept;
    ~Scope();

    Category category() const noexcept { return category_; }
    // The category of the bindings defined from now on.
    void set_category(Category c) noexcept { category_ = c; }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    std::span<const Entry> entries() const noexcept { return entries_; }

    // Room for `n` bindings in all, so that binding up to that many moves
    // none (a closure call binds its parameters into a fresh scope).
    void reserve(std::size_t n);
    // Binds `name`: a new name goes at the end, an existing one keeps its
    // position and gets the new binding.
    Binding& bind(CompactStr name, Binding binding);
    // Binds a value with a detached span and this scope's category.
    void define_value(std::string_view name, Value value);
    // Binds a function value (detached span, this scope's category).
    void define_func(std::string_view name, func::Func func);
    // Binds a native function under its record's name.
    void define_native(const native::NativeFuncRecord& record);
    // Binds a `type` value for the record.
    void define_type(std::string_view name, const ty::TypeRecord& record);

    const Binding* get(std::string_view name) const noexcept;
    Binding* get_mut(std::string_view name) noexcept;
    bool contains(std::string_view name) const noexcept { return get(name) != nullptr; }

    // Binds a name the scope does not hold, as `bind` would, without
    // searching for it (a closure call's parameters).
    Binding& bind_new(CompactStr name, Binding binding);
    // Drops every binding as destroying the scope would, keeping the
    // storage for the next use (with no category).
    void clear() noexcept;
    // Drops the value of every binding, keeping the names at their positions
    // with the rest of their bindings: a closure call's scope kept for the
    // next call of the same closure, which binds the same names in the same
    // order. Nothing appears, vanishes or moves.
    void drop_values() noexcept;
    // The binding at a position, given its value in place by such a call.
    Binding& binding_at(std::size_t position) noexcept { return entries_[position].binding; }
    std::size_t capacity() const noexcept { return entries_.capacity(); }
    // Exchanges the storage of two scopes that hold nothing (which no
    // lookup can tell apart): nothing is bound, so nothing moves.
    void swap_empty(Scope& other) noexcept;
    // Exchanges the storage of two scopes that no lookup has reached and
    // none can reach before they are bound afresh (a new closure call's
    // scope and one kept by `drop_values`), without bumping their names.
    void swap_unreached(Scope& other) noexcept;

private:
    friend class Scopes;
    // Bumps the classes of every bound name.
    void bump_all() const noexcept;
    // Takes `from`'s bindings over without bumping: the stack uses it where
    // a scope keeps its place in the lookup order.
    void take_quiet(Scope& from) noexcept;

    std::optional<std::size_t> find(std::string_view name) const noexcept;
    void index_insert(std::size_t entry);
    void rebuild_index();

    std::vector<Entry> entries_;
    // Open addressing over entry positions + 1 (0 = empty); only built once
    // the scope outgrows a short linear scan.
    std::vector<std::uint32_t> index_;
    Category category_ = Category::None;
};

// The standard library's scopes that name lookup falls back to.
struct LibraryScopes {
    const Scope* global = nullptr;         // the `global` module's scope
    const Scope* math = nullptr;           // the `math` module's scope
    const Binding* std_binding = nullptr;  // `std`: the global module
};

// The evaluator's stack: the innermost scope, the enclosing ones (outermost
// first) and the library beneath them all.
class Scopes {
public:
    Scope top;
    std::vector<Scope> scopes;
    const LibraryScopes* base = nullptr;

    Scopes() = default;
    explicit Scopes(const LibraryScopes* library) : base(library) {}

    void enter();
    void exit();

    HintedResult<const Binding*> get(std::string_view name) const;
    HintedResult<const Binding*> get_in_math(std::string_view name) const;
    HintedResult<Binding*> get_mut(std::string_view name);
    // Whether a local binding hides a name of the global scope.
    bool lookup(std::string_view name) const;

private:
    const Binding* find_local(std::string_view name) const noexcept;
};

inline void scopes_enter(Scopes& s) { s.enter(); }
inline void scopes_exit(Scopes& s) { s.exit(); }
inline HintedResult<const Binding*> scopes_get(const Scopes& s, std::string_view name) { return s.get(name); }
inline HintedResult<const Binding*> scopes_get_math(const Scopes& s, std::string_view name) {
    return s.get_in_math(name);
}
inline HintedResult<Binding*> scopes_get_mut(Scopes& s, std::string_view name) { return s.get_mut(name); }
inline bool scopes_lookup(const Scopes& s, std::string_view name) { return s.lookup(name); }

// The scope a value exposes to field access and imports: a module's, a
// type's, a native or element function's (through partial applications);
// none for any other value.
const Scope* value_scope(const Value& value);

HintedString unknown_variable(std::string_view name);
HintedString unknown_variable_math(std::string_view name, bool in_global);
HintedString cannot_mutate_constant(std::string_view name);
// "{long name} does not contain field \"{field}\"".
CompactStr missing_field(const ty::TypeRecord& type, std::string_view field);
// "cannot access fields on type {long name}".
CompactStr no_fields_on_type(const ty::TypeRecord& type);

}  // namespace morla_library::foundations::scope

namespace morla_library::foundations {
using scope::Binding;
using scope::Scope;
}  // namespace morla_library::foundations
