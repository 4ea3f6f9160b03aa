#pragma once
// Dynamic: a value of a library type that has no variant of its own (strokes,
// alignments, locations, counters, states, selectors, paths, ...). One shared
// allocation holds the object; its operation table says how to destroy,
// print, compare and hash it, and carries the 128-bit type identity by which
// code recognises the type.
//
// A type becomes boxable by specialising DynamicTraits:
//
//   template <> struct DynamicTraits<Stroke> {
//       static constexpr std::string_view kTypeName = "morla_library::visualize::Stroke";
//       static const ty::TypeRecord& type();            // the language type
//       static morla_utils::CompactStr repr(const Stroke&);
//       // optional: debug (defaults to repr), equals (defaults to ==),
//       // hash (defaults to hash_into), field (the type has none)
//   };
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::dynamic {

template <class T>
struct DynamicTraits;

struct DynamicOps {
    // Runs the object's destructor and frees the allocation.
    void (*destroy)(void* box) noexcept;
    std::size_t size;
    std::size_t align;
    // Offset of the object from the start of the allocation.
    std::size_t offset;
    std::string (*debug)(const void* obj);
    morla_utils::CompactStr (*repr)(const void* obj);
    // The identity of the boxed type: the hash of its unique type name.
    morla_utils::Hash128 type_id;
    // Contents equality; both objects are of this table's type.
    bool (*equals)(const void* a, const void* b);
    const ty::TypeRecord& (*type)();
    // Feeds the contents (not the type identity) into the hasher.
    void (*hash)(const void* obj, morla_utils::Hasher& h);
    // Copies the object into a new allocation (for copy-on-write).
    void* (*clone_box)(const void* obj);
    // The object's field `name` (`stroke.paint`), none for a name it does not
    // have; null for a type without fields.
    std::optional<Value> (*field)(const void* obj, std::string_view name) = nullptr;
};

namespace detail {

struct DynHeader : morla_utils::RefCounted {};

template <class T>
struct DynBox : DynHeader {
    template <class... A>
    explicit DynBox(A&&... a) : value(std::forward<A>(a)...) {}
    T value;
};

morla_utils::Hash128 type_id_of_name(std::string_view name) noexcept;

template <class T>
DynamicOps make_ops() {
    using Tr = DynamicTraits<T>;
    DynamicOps ops{};
    ops.destroy = [](void* box) noexcept { delete static_cast<DynBox<T>*>(static_cast<DynHeader*>(box)); };
    ops.size = sizeof(T);
    ops.align = alignof(T);
    // Where the object lies after the header; checked on every boxing.
    ops.offset = (sizeof(DynHeader) + alignof(T) - 1) / alignof(T) * alignof(T);
    ops.repr = [](const void* o) { return Tr::repr(*static_cast<const T*>(o)); };
    if constexpr (requires(const T& x) { Tr::debug(x); }) {
        ops.debug = [](const void* o) { return std::string(Tr::debug(*static_cast<const T*>(o))); };
    } else {
        ops.debug = [](const void* o) { return Tr::repr(*static_cast<const T*>(o)).to_string(); };
    }
    ops.type_id = type_id_of_name(Tr::kTypeName);
    if constexpr (requires(const T& x) { Tr::equals(x, x); }) {
        ops.equals = [](const void* a, const void* b) {
            return Tr::equals(*static_cast<const T*>(a), *static_cast<const T*>(b));
        };
    } else {
        ops.equals = [](const void* a, const void* b) {
            return *static_cast<const T*>(a) == *static_cast<const T*>(b);
        };
    }
    ops.type = &Tr::type;
    if constexpr (requires(const T& x, morla_utils::Hasher& h) { Tr::hash(x, h); }) {
        ops.hash = [](const void* o, morla_utils::Hasher& h) { Tr::hash(*static_cast<const T*>(o), h); };
    } else {
        ops.hash = [](const void* o, morla_utils::Hasher& h) { static_cast<const T*>(o)->hash_into(h); };
    }
    ops.clone_box = [](const void* o) -> void* {
        return static_cast<DynHeader*>(new DynBox<T>(*static_cast<const T*>(o)));
    };
    if constexpr (requires(const T& x, std::string_view n) { Tr::field(x, n); }) {
        ops.field = [](const void* o, std::string_view n) { return Tr::field(*static_cast<const T*>(o), n); };
    }
    return ops;
}

}  // namespace detail

// The one table of a boxable type.
template <class T>
const DynamicOps& dynamic_ops() {
    static const DynamicOps ops = detail::make_ops<T>();
    return ops;
}

class Dynamic {
public:
    template <class T>
    static Dynamic make(T value) {
        auto* box = new detail::DynBox<T>(std::move(value));
        auto* header = static_cast<detail::DynHeader*>(box);
        const DynamicOps& ops = dynamic_ops<T>();
        if (reinterpret_cast<char*>(&box->value) - reinterpret_cast<char*>(header) !=
            static_cast<std::ptrdiff_t>(ops.offset)) {
            bad_layout();
        }
        return Dynamic(header, &ops);
    }

    Dynamic(const Dynamic& o) noexcept : box_(o.box_), ops_(o.ops_) { box_->arc_retain(); }
    Dynamic(Dynamic&& o) noexcept : box_(std::exchange(o.box_, nullptr)), ops_(o.ops_) {}
    ~Dynamic() { release(); }
    Dynamic& operator=(const Dynamic& o) noexcept {
        Dynamic(o).swap(*this);
        return *this;
    }
    Dynamic& operator=(Dynamic&& o) noexcept {
        Dynamic(std::move(o)).swap(*this);
        return *this;
    }
    void swap(Dynamic& o) noexcept {
        std::swap(box_, o.box_);
        std::swap(ops_, o.ops_);
    }

    const DynamicOps& ops() const noexcept { return *ops_; }
    morla_utils::Hash128 type_id() const noexcept { return ops_->type_id; }
    const void* object() const noexcept { return reinterpret_cast<const char*>(box_) + ops_->offset; }
    bool is_unique() const noexcept { return box_->arc_is_unique(); }
    bool ptr_eq(const Dynamic& o) const noexcept { return box_ == o.box_; }

    template <class T>
    bool is() const noexcept {
        const DynamicOps& want = dynamic_ops<T>();
        return ops_ == &want || ops_->type_id == want.type_id;
    }
    // The object when it is a T.
    template <class T>
    const T* downcast() const noexcept {
        return is<T>() ? static_cast<const T*>(object()) : nullptr;
    }
    // The object for changing, made unique first; null when it is no T.
    template <class T>
    T* downcast_mut() {
        if (!is<T>()) return nullptr;
        make_unique();
        return static_cast<T*>(const_cast<void*>(object()));
    }

private:
    Dynamic(detail::DynHeader* box, const DynamicOps* ops) noexcept : box_(box), ops_(ops) {}
    void release() noexcept {
        if (box_ && box_->arc_release()) ops_->destroy(box_);
    }
    void make_unique();
    [[noreturn]] static void bad_layout();

    detail::DynHeader* box_;
    const DynamicOps* ops_;
};

static_assert(sizeof(Dynamic) == 16 && alignof(Dynamic) <= 8);

// Equal only to a Dynamic of the same type identity with equal contents.
bool dynamic_equals(const Dynamic& a, const Value& other);
bool dynamic_equals(const Dynamic& a, const Dynamic& b);
const ty::TypeRecord& dynamic_type(const Dynamic& d);
// The type identity, then the contents.
void dynamic_hash(const Dynamic& d, morla_utils::Hasher& h);
morla_utils::CompactStr dynamic_repr(const Dynamic& d);
std::string dynamic_debug(const Dynamic& d);

}  // namespace morla_library::foundations::dynamic

namespace morla_library::foundations {
// Boxes a library value into a new shared allocation.
template <class T>
Value value_from_dynamic(T object) {
    return Value::from_dynamic(dynamic::Dynamic::make<T>(std::move(object)));
}
}  // namespace morla_library::foundations
