#pragma once
// Declaring an element type. An element is a plain struct with its stored
// fields as members, a static info block and a static tuple of field
// declarations; its ElementRecord and every FieldRecord operation follow
// from those declarations. See packages/morla-library/README.md.
//
//   struct StrongElem {
//       std::optional<std::int64_t> delta;   // settable: not set / set
//       Content body = Content::empty();     // required
//
//       static constexpr ElementInfo kInfo{.name = "strong", .title = "Strong", ...};
//       static constexpr auto kFields = std::tuple{
//           Settable<&StrongElem::delta, args::I64Cast, [] { return std::int64_t{300}; }>{
//               "delta", "The delta to apply on the font weight."},
//           Required<&StrongElem::body, ContentCast>{"body", "The content to strongly emphasize."},
//       };
//   };
//   MORLA_DECLARE_ELEMENT(StrongElem)   // in the header, at global scope
//   MORLA_DEFINE_ELEMENT(StrongElem)    // in one .cpp, at global scope
//
// Optional static members of the struct replace the generated operations:
// construct, set_rule, local_name, scope, capability, equals, repr, debug,
// and hash_internal (feeds fields that have no record).
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::foundations::content {

template <class E>
struct ElemBox final : ContentHeader {
    template <class... A>
    explicit ElemBox(A&&... a) : ContentHeader(element_of<E>()), data(std::forward<A>(a)...) {}
    ElemBox(const ElemBox&) = default;
    ElemBox(ElemBox&&) = default;
    E data;

    // An element's allocation: the box, after room for a location when
    // `room`. Freed by `free_box`.
    template <class... A>
    static ElemBox* place(bool room, A&&... a) {
        static_assert(alignof(ElemBox) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        const std::size_t before = room ? sizeof(Location) : 0;
        char* mem = static_cast<char*>(::operator new(before + sizeof(ElemBox)));
        try {
            return new (mem + before) ElemBox(std::forward<A>(a)...);
        } catch (...) {
            release(mem, before + sizeof(ElemBox));
            throw;
        }
    }
    static void free_box(ElemBox* box) noexcept {
        const std::size_t before = box->has_room() ? sizeof(Location) : 0;
        box->~ElemBox();
        release(reinterpret_cast<char*>(box) - before, before + sizeof(ElemBox));
    }

private:
    // Sized where the compiler has sized deallocation (clang before 19 has
    // it only when asked for).
    static void release(void* mem, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__cpp_sized_deallocation)
        ::operator delete(mem, size);
#else
        ::operator delete(mem);
#endif
    }
};

// A new content of element type E with the detached span.
template <class E>
Content content_new(E fields) {
    return Content::adopt(ElemBox<E>::place(false, std::move(fields)));
}

}  // namespace morla_library::foundations::content

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<content::Content> {
    static Value into_value(const content::Content& v) { return Value::from_content(v); }
    static bool equals(const content::Content& a, const content::Content& b) {
        return content::content_equals(a, b);
    }
    static void hash(const content::Content& v, morla_utils::Hasher& h) { content::content_hash(v, h); }
    static void debug(const content::Content& v, std::string& out) {
        content::content_debug_into(v, out, false);
    }
};

template <>
struct FieldValue<func::Func> {
    static Value into_value(const func::Func& v) { return Value::from_func(v); }
    static bool equals(const func::Func& a, const func::Func& b) { return func::func_eq(a, b); }
};

template <>
struct FieldValue<styles::Styles> {
    static Value into_value(const styles::Styles& v) { return Value::from_styles(v); }
    static bool equals(const styles::Styles& a, const styles::Styles& b);
    static void hash(const styles::Styles& v, morla_utils::Hasher& h) { styles::styles_hash(v, h); }
    static void debug(const styles::Styles& v, std::string& out) { out += styles::styles_debug(v); }
};

}  // namespace morla_library::foundations::field_value

namespace morla_library::foundations::element {

using content::Content;
using content::ElementRecord;
using content::FieldRecord;
using styles::StyleChain;
using styles::Styles;

// The texts of an element's record.
struct ElementInfo {
    std::string_view name;
    std::string_view title;
    std::string_view docs;
    std::string_view source_path;
    std::string_view type_name;
};

enum class FieldKind : std::uint8_t { Required, Settable, StyleOnly, Synthesized, External };

template <class M>
struct member_traits;
template <class C, class T>
struct member_traits<T C::*> {
    using owner = C;
    using type = T;
};

template <class T>
struct optional_inner;
template <class T>
struct optional_inner<std::optional<T>> {
    using type = T;
};

// No default given.
struct NoDefault {};
// No fold: the newest value wins.
struct NoFold {};

// A settable field stored in the instance as not set / set. `Default` and
// `Fold` are captureless lambdas: T() and T(T inner, const T& outer).
template <auto Member, class Cast, auto Default, auto Fold = NoFold{}>
struct Settable {
    static constexpr FieldKind kKind = FieldKind::Settable;
    using Stored = typename member_traits<decltype(Member)>::type;
    using T = typename optional_inner<Stored>::type;
    using CastT = Cast;
    static constexpr auto kMember = Member;
    static constexpr auto kDefault = Default;
    static constexpr auto kFold = Fold;
    std::string_view name;
    std::string_view docs;
    bool positional = false;
};

// A settable field that lives only in style properties (no place in the
// instance).
template <class TT, class Cast, auto Default, auto Fold = NoFold{}>
struct StyleOnly {
    static constexpr FieldKind kKind = FieldKind::StyleOnly;
    using T = TT;
    using CastT = Cast;
    static constexpr auto kDefault = Default;
    static constexpr auto kFold = Fold;
    std::string_view name;
    std::string_view docs;
    bool positional = false;
};

// A required field, always stored. A variadic one takes every remaining
// positional argument, each with `Cast`, into a vector member.
template <auto Member, class Cast>
struct Required {
    static constexpr FieldKind kKind = FieldKind::Required;
    using T = typename member_traits<decltype(Member)>::type;
    using CastT = Cast;
    static constexpr auto kMember = Member;
    std::string_view name;
    std::string_view docs;
    bool positional = true;
    bool variadic = false;
};

// Filled in by the engine during realisation; never an argument.
template <auto Member>
struct Synthesized {
    static constexpr FieldKind kKind = FieldKind::Synthesized;
    using Stored = typename member_traits<decltype(Member)>::type;
    using T = typename optional_inner<Stored>::type;
    static constexpr auto kMember = Member;
    std::string_view name;
    std::string_view docs;
};

// A parameter of the constructor and set rule that is never stored under
// its own name; the element's own construct reads it.
template <class Cast>
struct External {
    static constexpr FieldKind kKind = FieldKind::External;
    using CastT = Cast;
    std::string_view name;
    std::string_view docs;
    bool positional = false;
};

// ---- casts the core elements share -------------------------------------------

using args::ContentArrayCast;
using args::ContentCast;
using args::StylesCast;

// The construct of elements only the engine makes: "cannot be constructed
// manually" at the argument list.
diag::SourceResult<Content> construct_refused(args::Args& args);

namespace detail {

template <class E, std::size_t I>
using Decl = std::remove_cvref_t<std::tuple_element_t<I, std::remove_cvref_t<decltype(E::kFields)>>>;

template <class E, std::size_t I>
constexpr const Decl<E, I>& decl() noexcept {
    return std::get<I>(E::kFields);
}

template <class E>
constexpr std::size_t field_count() noexcept {
    return std::tuple_size_v<std::remove_cvref_t<decltype(E::kFields)>>;
}

template <class D>
typename D::T default_of() {
    return D::kDefault();
}

template <class D>
constexpr bool kFolds = !std::is_same_v<std::remove_cvref_t<decltype(D::kFold)>, NoFold>;

template <class E>
const E& packed(const Content& c) noexcept {
    return c.as<E>();
}

// The chain's value of a settable field (folded when the field folds), else
// the default.
template <class E, std::size_t I>
typename Decl<E, I>::T from_chain(const StyleChain& chain) {
    using D = Decl<E, I>;
    using T = typename D::T;
    const ElementRecord& elem = content::element_of<E>();
    if constexpr (kFolds<D>) {
        return styles::style_chain_fold<T>(chain, elem, static_cast<std::uint8_t>(I), default_of<D>(),
                                           D::kFold);
    } else {
        if (const T* v = styles::style_chain_get<T>(chain, elem, static_cast<std::uint8_t>(I))) return *v;
        return default_of<D>();
    }
}

// The resolved value of a field in its own type: own, else chain, else
// default; a folding field folds its own value over the chain's.
template <class E, std::size_t I>
typename Decl<E, I>::T resolved(const E& e, const StyleChain& chain) {
    using D = Decl<E, I>;
    if constexpr (D::kKind == FieldKind::StyleOnly) {
        return from_chain<E, I>(chain);
    } else if constexpr (D::kKind == FieldKind::Settable) {
        const auto& own = e.*D::kMember;
        if constexpr (kFolds<D>) {
            auto outer = from_chain<E, I>(chain);
            return own ? D::kFold(*own, outer) : outer;
        } else {
            if (own) return *own;
            return from_chain<E, I>(chain);
        }
    } else {
        static_assert(D::kKind == FieldKind::Settable, "only settable fields resolve through styles");
    }
}

using args::detail::input_of;

// "TypeName::field", built at compile time.
template <class E, std::size_t I>
struct QualifiedName {
    static constexpr std::string_view type = E::kInfo.type_name;
    static constexpr std::string_view field = decl<E, I>().name;
    static constexpr std::array<char, type.size() + 2 + field.size()> buf = [] {
        std::array<char, type.size() + 2 + field.size()> out{};
        std::size_t n = 0;
        for (char ch : type) out[n++] = ch;
        out[n++] = ':';
        out[n++] = ':';
        // Native field names use underscores ("body_indent" for body-indent).
        for (char ch : field) out[n++] = ch == '-' ? '_' : ch;
        return out;
    }();
};

// ---- the eight field operations --------------------------------------------

template <class E, std::size_t I>
struct FieldOps {
    using D = Decl<E, I>;
    static constexpr FieldKind K = D::kKind;

    static cast::AcceptedTypes input() {
        if constexpr (K == FieldKind::Synthesized) {
            return cast::AcceptedTypes::any();
        } else {
            return input_of<typename D::CastT>();
        }
    }
    static Value default_value() { return field_value::into_value(default_of<D>()); }
    static bool is_set(const Content& c) {
        if constexpr (K == FieldKind::Required) {
            return true;
        } else if constexpr (K == FieldKind::Settable || K == FieldKind::Synthesized) {
            return (packed<E>(c).*D::kMember).has_value();
        } else {
            return false;
        }
    }
    static std::optional<Value> get(const Content& c) {
        if constexpr (K == FieldKind::Required) {
            return field_value::into_value(packed<E>(c).*D::kMember);
        } else if constexpr (K == FieldKind::Settable || K == FieldKind::Synthesized) {
            const auto& own = packed<E>(c).*D::kMember;
            if (!own) return std::nullopt;
            return field_value::into_value(*own);
        } else {
            return std::nullopt;
        }
    }
    static std::optional<Value> resolve(const Content& c, const StyleChain& chain) {
        if constexpr (K == FieldKind::Settable || K == FieldKind::StyleOnly) {
            return field_value::into_value(resolved<E, I>(packed<E>(c), chain));
        } else {
            (void)chain;
            return get(c);
        }
    }
    static std::optional<Value> from_styles(const StyleChain& chain) {
        if constexpr (K == FieldKind::Settable || K == FieldKind::StyleOnly) {
            return field_value::into_value(from_chain<E, I>(chain));
        } else {
            (void)chain;
            return std::nullopt;
        }
    }
    static void fill_from_styles(Content& c, const StyleChain& chain) {
        if constexpr (K == FieldKind::Settable) {
            if ((packed<E>(c).*D::kMember).has_value()) return;
            auto v = from_chain<E, I>(chain);
            c.as_mut<E>().*D::kMember = std::move(v);
        } else {
            (void)c;
            (void)chain;
        }
    }
    static bool equals(const Content& a, const Content& b) {
        if constexpr (K == FieldKind::Required) {
            return field_value::field_eq(packed<E>(a).*D::kMember, packed<E>(b).*D::kMember);
        } else if constexpr (K == FieldKind::Settable) {
            const auto& x = packed<E>(a).*D::kMember;
            const auto& y = packed<E>(b).*D::kMember;
            if (!x || !y) return x.has_value() == y.has_value();
            return field_value::field_eq(*x, *y);
        } else {
            (void)a;
            (void)b;
            return true;
        }
    }

    static constexpr FieldRecord record() {
        const D& d = decl<E, I>();
        FieldRecord r{};
        r.name = d.name;
        r.docs = d.docs;
        r.source_path = E::kInfo.source_path;
        r.qualified_name = std::string_view(QualifiedName<E, I>::buf.data(), QualifiedName<E, I>::buf.size());
        if constexpr (K == FieldKind::Required) {
            r.positional = d.positional;
            r.variadic = d.variadic;
            r.required = true;
        } else if constexpr (K == FieldKind::Settable || K == FieldKind::StyleOnly) {
            r.positional = d.positional;
            r.settable = true;
            r.default_value = &default_value;
        } else if constexpr (K == FieldKind::Synthesized) {
            r.synthesized = true;
        } else {
            r.positional = d.positional;
        }
        r.input = &input;
        r.is_set = &is_set;
        r.get = &get;
        r.resolve = &resolve;
        r.from_styles = &from_styles;
        r.fill_from_styles = &fill_from_styles;
        r.equals = &equals;
        return r;
    }
};

template <class E, std::size_t... Is>
constexpr std::array<FieldRecord, sizeof...(Is)> make_fields(std::index_sequence<Is...>) {
    return {FieldOps<E, Is>::record()...};
}

template <class E>
struct FieldTable {
    static constexpr std::array<FieldRecord, field_count<E>()> records =
        make_fields<E>(std::make_index_sequence<field_count<E>()>{});
};

// ---- the element operations --------------------------------------------------

template <class E>
std::optional<std::uint8_t> field_index(std::string_view name) {
    const auto& fields = FieldTable<E>::records;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldRecord& f = fields[i];
        const bool external = !f.positional && !f.variadic && !f.required && !f.settable && !f.synthesized;
        if (!external && f.name.size() == name.size() && f.name == name) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

template <class L, class X>
constexpr bool list_of() {
    if constexpr (requires { typename L::value_type; }) {
        return std::is_constructible_v<typename L::value_type, X>;
    } else {
        return false;
    }
}
template <class L, class X>
constexpr bool kIsListOf = list_of<L, X>();

// Reads one field's argument into the element under construction.
// A settable field's argument: a positional one is the first positional
// argument its cast admits, wherever it stands; a named one every item of
// its name, the last one winning.
template <class E, std::size_t I>
auto take_settable(args::Args& a) {
    using C = typename Decl<E, I>::CastT;
    if constexpr (decl<E, I>().positional) {
        static_assert(args::AdmittingArgCast<C>, "a positional settable field needs a cast that admits");
        return args::find_positional<C>(a);
    } else {
        return args::take_named<C>(a, decl<E, I>().name);
    }
}

template <class E, std::size_t I>
diag::SourceResult<void> construct_field(E& e, args::Args& a) {
    using D = Decl<E, I>;
    const D& d = decl<E, I>();
    if constexpr (D::kKind == FieldKind::Settable) {
        MORLA_TRY_ASSIGN(auto v, (take_settable<E, I>(a)));
        if (v) e.*D::kMember = std::move(*v);
    } else if constexpr (D::kKind == FieldKind::Required) {
        using C = typename D::CastT;
        if constexpr (decl<E, I>().variadic) {
            static_assert(kIsListOf<typename D::T, typename C::Output>,
                          "a variadic field needs a list of its cast's values");
            MORLA_TRY_ASSIGN(auto items, args::take_all_positional<C>(a));
            typename D::T out;
            for (auto& x : items) out.push_back(std::move(x));
            e.*D::kMember = std::move(out);
        } else if (d.positional) {
            MORLA_TRY_ASSIGN(e.*D::kMember, args::expect_positional<C>(a, d.name));
        } else {
            MORLA_TRY_ASSIGN(auto v, args::take_named<C>(a, d.name));
            if (!v) return morla_utils::err(args::detail::missing_argument_list(a, d.name));
            e.*D::kMember = std::move(*v);
        }
    }
    return {};
}

template <class E, std::size_t... Is>
diag::SourceResult<void> construct_fields(E& e, args::Args& a, std::index_sequence<Is...>) {
    diag::SourceResult<void> r{};
    // Stops at the first failure, in field order.
    (void)((r = construct_field<E, Is>(e, a), r.is_ok()) && ...);
    return r;
}

template <class E>
diag::SourceResult<Content> construct(engine::Engine& engine, args::Args& a) {
    if constexpr (requires { E::construct(engine, a); }) {
        return E::construct(engine, a);
    } else {
        (void)engine;
        E e{};
        MORLA_TRY(construct_fields(e, a, std::make_index_sequence<field_count<E>()>{}));
        return content::content_new<E>(std::move(e));
    }
}

template <class E, std::size_t I>
diag::SourceResult<void> set_rule_field(Styles& out, args::Args& a) {
    using D = Decl<E, I>;
    if constexpr (D::kKind == FieldKind::Settable || D::kKind == FieldKind::StyleOnly) {
        MORLA_TRY_ASSIGN(auto v, (take_settable<E, I>(a)));
        if (v) {
            out.push(styles::Property::make<typename D::T>(
                content::element_of<E>(), static_cast<std::uint8_t>(I), typename D::T(std::move(*v))));
        }
    } else {
        (void)out;
        (void)a;
    }
    return {};
}

template <class E, std::size_t... Is>
diag::SourceResult<Styles> set_rule_fields(args::Args& a, std::index_sequence<Is...>) {
    Styles out;
    diag::SourceResult<void> r{};
    (void)((r = set_rule_field<E, Is>(out, a), r.is_ok()) && ...);
    if (r.is_err()) return morla_utils::err(std::move(r).error());
    return out;
}

template <class E, std::size_t... Is>
constexpr bool has_settable_fields(std::index_sequence<Is...>) {
    return ((Decl<E, Is>::kKind == FieldKind::Settable || Decl<E, Is>::kKind == FieldKind::StyleOnly) || ...);
}

// The one set rule of every element without settable fields: it takes no
// argument, so the caller's final check reports any argument as unexpected.
diag::SourceResult<Styles> empty_set_rule(engine::Engine& engine, args::Args& a);

template <class E>
diag::SourceResult<Styles> set_rule(engine::Engine& engine, args::Args& a) {
    if constexpr (requires { E::set_rule(engine, a); }) {
        return E::set_rule(engine, a);
    } else {
        (void)engine;
        return set_rule_fields<E>(a, std::make_index_sequence<field_count<E>()>{});
    }
}

template <class E>
scope::Scope scope() {
    if constexpr (requires { E::scope(); }) {
        return E::scope();
    } else {
        return scope::Scope();
    }
}

template <class E>
const void* capability(content::CapabilityId id) {
    if constexpr (requires { E::capability(id); }) {
        return E::capability(id);
    } else {
        (void)id;
        return nullptr;
    }
}

template <class E>
void destroy(content::ContentHeader* h) {
    content::ElemBox<E>::free_box(static_cast<content::ElemBox<E>*>(h));
}

template <class E>
content::ContentHeader* copy(const content::ContentHeader& h, bool room) {
    content::ElemBox<E>* box = content::ElemBox<E>::place(room, static_cast<const content::ElemBox<E>&>(h));
    box->take_room(room, h);
    return box;
}

template <class E>
content::ContentHeader* move_to_room(content::ContentHeader* h) {
    auto* old = static_cast<content::ElemBox<E>*>(h);
    content::ElemBox<E>* box = content::ElemBox<E>::place(true, std::move(*old));
    box->take_room(true, *old);
    content::ElemBox<E>::free_box(old);
    return box;
}

template <class E, std::size_t I>
void hash_field(const E& e, morla_utils::Hasher& h) {
    using D = Decl<E, I>;
    if constexpr (D::kKind == FieldKind::Required) {
        field_value::field_hash(e.*D::kMember, h);
    } else if constexpr (D::kKind == FieldKind::Settable || D::kKind == FieldKind::Synthesized) {
        const auto& own = e.*D::kMember;
        h.write_usize(own ? 1 : 0);
        if (own) field_value::field_hash(*own, h);
    } else {
        (void)e;
        (void)h;
    }
}

template <class E, std::size_t... Is>
void hash_fields(const E& e, morla_utils::Hasher& h, std::index_sequence<Is...>) {
    (hash_field<E, Is>(e, h), ...);
}

template <class E>
morla_utils::Hash128 hash(const Content& c) {
    morla_utils::Hasher h;
    const E& e = packed<E>(c);
    hash_fields(e, h, std::make_index_sequence<field_count<E>()>{});
    if constexpr (requires { e.hash_internal(h); }) e.hash_internal(h);
    return h.finish128();
}

// The struct form: `TypeName { field: value, .. }` over the set fields.
void debug_struct(const Content& c, std::string& out, bool alternate);

template <class E>
void debug(const Content& c, std::string& out, bool alternate) {
    if constexpr (requires { E::debug(c, out, alternate); }) {
        E::debug(c, out, alternate);
    } else {
        debug_struct(c, out, alternate);
    }
}

template <class E>
content::ElementStore& lazy_data() {
    static content::ElementStore store;
    return store;
}

template <class E>
constexpr ElementRecord make_record() {
    ElementRecord r{};
    r.name = E::kInfo.name;
    r.title = E::kInfo.title;
    r.docs = E::kInfo.docs;
    r.source_path = E::kInfo.source_path;
    r.type_name = E::kInfo.type_name;
    if constexpr (requires { E::kKeywords; }) r.keywords = E::kKeywords;
    r.fields = FieldTable<E>::records;
    r.key = content::element_record_key(E::kInfo.name, E::kInfo.type_name, E::kInfo.source_path);
    r.field_index = &field_index<E>;
    r.construct = &construct<E>;
    if constexpr (!requires(engine::Engine& en, args::Args& a) { E::set_rule(en, a); } &&
                  !has_settable_fields<E>(std::make_index_sequence<field_count<E>()>{}))
        r.set_rule = &empty_set_rule;
    else
        r.set_rule = &set_rule<E>;
    if constexpr (requires { E::local_name(std::string_view(), std::string_view()); })
        r.local_name = &E::local_name;
    r.scope = &scope<E>;
    r.capability = &capability<E>;
    r.destroy = &destroy<E>;
    r.copy = &copy<E>;
    r.move_to_room = &move_to_room<E>;
    r.hash = &hash<E>;
    r.debug = &debug<E>;
    if constexpr (requires { &E::equals; }) r.equals = &E::equals;
    if constexpr (requires { &E::repr; }) r.repr = &E::repr;
    r.lazy_data = &lazy_data<E>;
    return r;
}

}  // namespace detail

// The index of the field declared for `Member`.
template <class E, auto Member, std::size_t I = 0>
constexpr std::size_t field_index_of() {
    static_assert(I < detail::field_count<E>(), "no field declared for this member");
    using D = detail::Decl<E, I>;
    if constexpr (requires { D::kMember; }) {
        if constexpr (std::is_same_v<std::remove_cv_t<decltype(D::kMember)>,
                                     std::remove_cv_t<decltype(Member)>>) {
            if constexpr (D::kMember == Member)
                return I;
            else
                return field_index_of<E, Member, I + 1>();
        } else {
            return field_index_of<E, Member, I + 1>();
        }
    } else {
        return field_index_of<E, Member, I + 1>();
    }
}

// A settable field in its own type: own value, else the chain, else default.
template <class E, std::size_t I>
typename detail::Decl<E, I>::T get_resolved(const E& e, const StyleChain& chain) {
    return detail::resolved<E, I>(e, chain);
}
template <auto Member, class E>
auto get_resolved(const E& e, const StyleChain& chain) {
    return detail::resolved<E, field_index_of<E, Member>()>(e, chain);
}
// A settable or style-only field as the chain alone gives it.
template <class E, std::size_t I>
typename detail::Decl<E, I>::T get_from_styles(const StyleChain& chain) {
    return detail::from_chain<E, I>(chain);
}
// A property for a settable field of E.
template <class E, std::size_t I>
styles::Property property(typename detail::Decl<E, I>::T value) {
    return styles::Property::make<typename detail::Decl<E, I>::T>(
        content::element_of<E>(), static_cast<std::uint8_t>(I), std::move(value));
}

}  // namespace morla_library::foundations::element

// In the element's header, at global scope.
#define MORLA_DECLARE_ELEMENT(E)                                                  \
    template <>                                                                   \
    struct morla_library::foundations::content::ElementRecordOf<E> {              \
        static const ::morla_library::foundations::content::ElementRecord record; \
    };

// In one source file, at global scope.
#define MORLA_DEFINE_ELEMENT(E)                                           \
    constinit const ::morla_library::foundations::content::ElementRecord  \
        morla_library::foundations::content::ElementRecordOf<E>::record = \
            ::morla_library::foundations::element::detail::make_record<E>();
