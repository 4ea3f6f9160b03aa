#pragma once
// Module: a named scope with content. Copies share one record; the name is
// an interned handle (8 bytes), so a module value fits a `Value` payload.
#include <optional>
#include <string_view>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_syntax/path.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/lazy_hash.hpp"
#include "morla_utils/pico.hpp"

namespace morla_library::foundations::module {

struct ModuleInner : morla_utils::RefCounted {
    scope::Scope scope;
    content::Content content;                        // what the source produced
    std::optional<morla_syntax::path::PathId> file;  // absent for library modules
    // The identity hash of the three above, made on first use: every closure
    // that captures a module hashes it, and a library module holds hundreds
    // of symbols. A change goes through Module::scope_mut, which forgets it.
    morla_utils::LazyHash128 hash;

    ModuleInner(scope::Scope s, content::Content c, std::optional<morla_syntax::path::PathId> f)
        : scope(std::move(s)), content(std::move(c)), file(f) {}
};

class Module {
public:
    // An anonymous module.
    Module(scope::Scope scope, content::Content content,
           std::optional<morla_syntax::path::PathId> file = std::nullopt);

    // The name, when the module has one.
    std::optional<morla_utils::CompactStr> name() const;
    morla_utils::pico::PicoStr name_handle() const noexcept {
        return morla_utils::pico::PicoStr::from_raw(name_);
    }
    bool has_name() const noexcept { return name_ != 0; }
    Module with_name(std::string_view name) const;

    const scope::Scope& scope() const noexcept { return inner_->scope; }
    // The scope for changing (copies a shared record first).
    scope::Scope& scope_mut() {
        ModuleInner& inner = inner_.make_mut();
        inner.hash.reset();
        return inner.scope;
    }
    const content::Content& content() const noexcept { return inner_->content; }
    std::optional<morla_syntax::path::PathId> file() const noexcept { return inner_->file; }
    bool ptr_eq(const Module& o) const noexcept { return inner_.ptr_eq(o.inner_); }
    const ModuleInner& inner() const noexcept { return *inner_; }

private:
    morla_utils::Arc<ModuleInner> inner_;
    std::uint64_t name_ = 0;  // a PicoStr's raw word; 0 = anonymous
};

static_assert(sizeof(Module) <= 16 && alignof(Module) <= 8);

// A named module of a library scope, with the shared empty content.
Module module_from_scope(std::string_view name, scope::Scope scope);
// An anonymous module of a scope, with the shared empty content.
Module module_without_name(scope::Scope scope);

}  // namespace morla_library::foundations::module
