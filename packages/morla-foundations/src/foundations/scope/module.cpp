// Modules.
#include "morla_library/foundations/scope/module.hpp"

namespace morla_library::foundations::module {

Module::Module(scope::Scope scope, content::Content content, std::optional<morla_syntax::path::PathId> file)
    : inner_(morla_utils::make_arc<ModuleInner>(std::move(scope), std::move(content), file)) {}

std::optional<morla_utils::CompactStr> Module::name() const {
    // A raw handle of 0 stands for a module without a name, so this check comes before the handle
    // is resolved.
    if (name_ == 0) return std::nullopt;
    return morla_utils::CompactStr(morla_utils::pico::pico_resolve(name_handle()).view());
}

Module Module::with_name(std::string_view name) const {
    // Only the copy is renamed; the module this is called on keeps its name.
    Module m(*this);
    m.name_ = morla_utils::pico::pico_intern(name).raw();
    return m;
}

Module module_from_scope(std::string_view name, scope::Scope scope) {
    // The name is interned last, onto a copy of the module just built around the scope and empty
    // content.
    return Module(std::move(scope), content::Content::empty()).with_name(name);
}

Module module_without_name(scope::Scope scope) { return Module(std::move(scope), content::Content::empty()); }

}  // namespace morla_library::foundations::module
