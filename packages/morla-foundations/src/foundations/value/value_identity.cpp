// The identity hash of values: what a memo key needs. Two values that hash
// alike here cannot be told apart by any computation, so dictionaries and
// named arguments go in order (iteration shows it), floats and decimals as
// they are written (-0.0 and 1.00 show in their representations), and
// functions with their spans (errors about their results go there).
#include <bit>
#include <cstdint>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "shared_walk.hpp"

namespace morla_library::foundations {

namespace {

void func_identity_hash(const func::Func& f, morla_utils::Hasher& h) {
    using func::FuncKind;
    h.write_variant(static_cast<std::size_t>(f.kind()));
    switch (f.kind()) {
        // Static records by their names, as equality's hash takes them:
        // addresses differ between runs.
        case FuncKind::Native:
        case FuncKind::Element:
            value_hash(Value::from_func(f), h);
            break;
        case FuncKind::Closure:
            h.write_hash(f.closure().hash());
            break;
        case FuncKind::Plugin:
            f.plugin_func().hash_into(h);
            break;
        case FuncKind::With:
            func_identity_hash(f.partial().func, h);
            args_identity_hash(f.partial().args, h);
            break;
    }
    h.write_u64(f.span().raw());
}

}  // namespace

// By what it holds: a file's module is made afresh on each evaluation (a
// freed one's address may come back), and addresses differ between runs.
// What the record holds is hashed once and kept with it.
void module_identity_hash(const module::Module& m, morla_utils::Hasher& h) {
    h.write_u64(m.name_handle().raw());  // 0 for none
    h.write_hash(m.inner().hash.get([&m] {
        morla_utils::Hasher held;
        held.write_usize(m.file() ? 1 : 0);
        if (m.file()) held.write_u64(m.file()->raw());
        scope_identity_hash(m.scope(), held);
        if (m.file()) content::content_hash(m.content(), held);
        return held.finish128();
    }));
}

void args_identity_hash(const args::Args& a, morla_utils::Hasher& h) {
    h.write_u64(a.span.raw());
    h.write_usize(a.items.size());
    for (const args::Arg& item : a.items) {
        h.write_u64(item.span.raw());
        h.write_usize(item.name.has_value() ? 1 : 0);
        if (item.name) {
            const std::string_view name = item.name->view();
            h.write(name.data(), name.size());
            h.write_u8(0xFF);
        }
        value_identity_hash(item.value, h);
        h.write_u64(item.value_span.raw());
    }
}

void scope_identity_hash(const scope::Scope& s, morla_utils::Hasher& h) {
    h.write_usize(s.size());
    for (const scope::Scope::Entry& e : s.entries()) {
        h.write_str(e.name.view());
        value_identity_hash(e.binding.value, h);
        h.write_u64(e.binding.span.raw());
        h.write_usize(e.binding.deprecation ? 1 : 0);
        if (e.binding.deprecation) h.write_str(e.binding.deprecation->message);
        h.write_u64(static_cast<std::uint64_t>(e.binding.kind) << 8 |
                    static_cast<std::uint64_t>(e.binding.category));
    }
}

// Fields go in as whole words where the format allows, which keeps the
// hasher on its fast path.
void value_identity_hash(const Value& v, morla_utils::Hasher& h) {
    const NestingGuard guard;
    switch (v.kind()) {
        case ValueKind::Float:
            h.write_variant(v.kind_index());
            h.write_u64(std::bit_cast<std::uint64_t>(v.as_float()));
            return;
        case ValueKind::Decimal: {
            const Decimal& d = v.as_decimal();
            h.write_variant(v.kind_index());
            h.write_u64(d.raw_lo());
            h.write_u32(d.raw_hi());
            h.write_u32(d.raw_flags());
            return;
        }
        case ValueKind::Version: {
            const auto& components = v.as_version().components();
            h.write_variant(v.kind_index());
            h.write_usize(components.size());
            for (std::uint32_t c : components) h.write_u64(c);
            return;
        }
        case ValueKind::Array: {
            const Array& a = v.as_array();
            h.write_variant(v.kind_index());
            h.write_usize(a.size());
            auto feed = [&](morla_utils::Hasher& items) {
                for (const Value& item : a) value_identity_hash(item, items);
            };
            if (shared_walk::hashes_in_place(a)) return feed(h);
            shared_walk::hash_once(
                shared_walk::HashKind::Identity, a, a.data(), [&] { return v; }, feed, h);
            return;
        }
        case ValueKind::Dict: {
            const dict::Dict& d = v.as_dict();
            h.write_variant(v.kind_index());
            h.write_usize(d.size());
            shared_walk::hash_once(
                shared_walk::HashKind::Identity, d, &d.map(), [&] { return v; },
                [&](morla_utils::Hasher& entries) {
                    for (const auto& [key, value] : d) {
                        entries.write_str(key.view());
                        value_identity_hash(value, entries);
                    }
                },
                h);
            return;
        }
        case ValueKind::Func:
            h.write_variant(v.kind_index());
            func_identity_hash(v.as_func(), h);
            return;
        case ValueKind::Args:
            h.write_variant(v.kind_index());
            args_identity_hash(v.as_args(), h);
            return;
        case ValueKind::Module:
            h.write_variant(v.kind_index());
            module_identity_hash(v.as_module(), h);
            return;
        default:
            // The rest as for equality (content and styles by their own hashes).
            value_hash(v, h);
            return;
    }
}

}  // namespace morla_library::foundations
