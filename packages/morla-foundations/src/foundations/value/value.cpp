// Copy, destruction and hashing of values: one switch over the variants.
#include "morla_library/foundations/value/value.hpp"

#include <new>
#include <utility>
#include <vector>

#include "drop_queue.hpp"
#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "morla_utils/panic.hpp"
#include "shared_walk.hpp"

namespace morla_library::foundations {

namespace {

using RelBox = morla_utils::Arc<layout::Rel>;

// Colour layout inside a value: side byte 1 the kind, side byte 2 the
// space; the payload holds four floats, or the colorant pointer and the
// tint.
constexpr unsigned kColorKindSide = 1;
constexpr unsigned kColorSpaceSide = 2;

// The pointer is raw, but a value holding it owns one reference, counted by hand: from_color and
// copy_payload_slow retain it, and drop_payload_now releases it. Code that copies these bytes into
// a second value must also retain, or the colorant is freed while still in use.
struct SpotPayload {
    const visualize::SpotColorant* colorant;
    layout::Ratio tint;
};
// The struct is copied over the payload with memcpy by its own size, so it has to fill exactly the
// same 16 bytes as the four floats of the other layout.
static_assert(sizeof(SpotPayload) == 16);

// Works at compile time only. The factories below build their type in the payload bytes with
// placement new, so a larger or more strictly aligned type has to stop the build instead of
// overrunning the value.
template <class T>
void check_payload() {
    static_assert(sizeof(T) <= 16 && alignof(T) <= 8, "a payload must fit the value's 16 bytes");
}

}  // namespace

// ---- construction of the out-of-line kinds ---------------------------------

Value Value::from_rel(const layout::Rel& r) {
    // The relative length lives in a box of its own. Copying the value later copies only the Arc,
    // so all copies share this one box and must treat its contents as fixed.
    Value v(ValueKind::Relative);
    new (v.payload_) RelBox(morla_utils::make_arc<layout::Rel>(r));
    return v;
}

Value Value::from_color(const visualize::Color& c) {
    Value v(ValueKind::Color);
    // The kind goes into the side byte first because as_color, copying and dropping read it to
    // tell which of the two payload layouts they face.
    v.set_side(kColorKindSide, static_cast<std::uint8_t>(c.kind()));
    if (c.kind() == visualize::ColorKind::Spot) {
        // This reference belongs to the new value and is given back in drop_payload_now. Without
        // it the colorant would live only as long as its other holders.
        c.colorant()->arc_retain();
        SpotPayload p{c.colorant(), c.tint()};
        std::memcpy(v.payload_, &p, sizeof p);
    } else {
        // The space is stored only for colours that are not spot colours, and as_color reads it
        // only on that branch.
        v.set_side(kColorSpaceSide, static_cast<std::uint8_t>(c.space()));
        std::memcpy(v.payload_, c.components().data(), 16);
    }
    return v;
}

// Each use defines one factory that takes its argument by value and moves it into the payload, so
// the caller's handle passes to the value. The kind and the type must pair up exactly as in
// copy_payload_slow and drop_payload_now, which pick the type to copy or destroy from the kind
// alone.
#define MORLA_VALUE_FROM(Kind, Type, fn)     \
    Value Value::fn(Type x) noexcept {       \
        check_payload<Type>();               \
        Value v(ValueKind::Kind);            \
        new (v.payload_) Type(std::move(x)); \
        return v;                            \
    }

MORLA_VALUE_FROM(Symbol, symbol::Symbol, from_symbol)
MORLA_VALUE_FROM(Version, version::Version, from_version)
MORLA_VALUE_FROM(Bytes, bytes::Bytes, from_bytes)
MORLA_VALUE_FROM(Content, content::Content, from_content)
MORLA_VALUE_FROM(Styles, styles::Styles, from_styles)
MORLA_VALUE_FROM(Dict, dict::Dict, from_dict)
MORLA_VALUE_FROM(Func, func::Func, from_func)
MORLA_VALUE_FROM(Args, args::Args, from_args)
MORLA_VALUE_FROM(Module, module::Module, from_module)
MORLA_VALUE_FROM(Dyn, dynamic::Dynamic, from_dynamic)
#undef MORLA_VALUE_FROM

Value Value::from_boxed(ValueKind kind, dynamic::Dynamic d) noexcept {
    // Copying and dropping treat the payload of these two kinds as a Dynamic. Under another kind
    // the same bytes would be destroyed as the wrong type, so a mismatch panics here. Ordinary
    // dynamics go through from_dynamic and carry the kind Dyn.
    if (kind != ValueKind::Gradient && kind != ValueKind::Tiling) {
        morla_utils::panic("Value::from_boxed: only gradients and tilings are boxed under their own kind");
    }
    Value v(kind);
    new (v.payload_) dynamic::Dynamic(std::move(d));
    return v;
}

// These four kinds are stored as plain bytes that own nothing. They have no case in
// copy_payload_slow or drop_payload_now and rely on the default there: a byte copy and no
// destruction.
Value Value::from_datetime(const Datetime& d) noexcept { return plain(ValueKind::Datetime, d); }
Value Value::from_decimal(const Decimal& d) noexcept { return plain(ValueKind::Decimal, d); }
Value Value::from_duration(const Duration& d) noexcept { return plain(ValueKind::Duration, d); }
Value Value::from_type(ty::Type t) noexcept { return plain(ValueKind::Type, t); }

// The reference points into the shared box, so it is valid only while some value still holds that
// box.
const layout::Rel& Value::as_rel() const noexcept { return *ref<RelBox>(); }
ty::Type Value::as_type() const noexcept { return ty::Type(as_type_record()); }

visualize::Color Value::as_color() const {
    // The side byte decides how the 16 bytes are read: as pointer and tint for a spot colour,
    // otherwise as four floats in the space named by the second side byte. Both are copied out to
    // locals, since the payload is raw storage.
    if (side(kColorKindSide) == static_cast<std::uint8_t>(visualize::ColorKind::Spot)) {
        SpotPayload p;
        std::memcpy(&p, payload_, sizeof p);
        return visualize::Color::spot(*p.colorant, p.tint);
    }
    std::array<float, 4> c;
    std::memcpy(c.data(), payload_, 16);
    return visualize::Color::in_space(static_cast<visualize::ColorSpace>(side(kColorSpaceSide)), c);
}

// ---- copy and destruction -----------------------------------------------------

void Value::copy_payload_slow(const Value& o) {
    // Builds the copy straight into this value's payload without destroying anything there, so the
    // payload must not own anything on entry. A new kind that owns something needs a case here, a
    // matching one in drop_payload_now and, if it can hold values, an entry in may_nest.
    switch (o.kind()) {
        case ValueKind::Relative:
            new (payload_) RelBox(o.ref<RelBox>());
            return;
        case ValueKind::Color:
            // The byte copy serves both colour layouts. Only a spot colour then needs one more
            // reference for the pointer that was just duplicated.
            std::memcpy(payload_, o.payload_, sizeof payload_);
            // This reads the side byte of the value being built, not of the source, so the side
            // bytes must have been copied from the source before this call.
            if (side(kColorKindSide) == static_cast<std::uint8_t>(visualize::ColorKind::Spot)) {
                SpotPayload p;
                std::memcpy(&p, payload_, sizeof p);
                p.colorant->arc_retain();
            }
            return;
        case ValueKind::Gradient:
        case ValueKind::Tiling:
            new (payload_) dynamic::Dynamic(o.ref<dynamic::Dynamic>());
            return;
        case ValueKind::Symbol:
            new (payload_) symbol::Symbol(o.ref<symbol::Symbol>());
            return;
        case ValueKind::Version:
            new (payload_) version::Version(o.ref<version::Version>());
            return;
        case ValueKind::Str:
            new (payload_) Str(o.ref<Str>());
            return;
        case ValueKind::Bytes:
            new (payload_) bytes::Bytes(o.ref<bytes::Bytes>());
            return;
        case ValueKind::Content:
            new (payload_) content::Content(o.ref<content::Content>());
            return;
        case ValueKind::Styles:
            new (payload_) styles::Styles(o.ref<styles::Styles>());
            return;
        case ValueKind::Array:
            new (payload_) Array(o.ref<Array>());
            return;
        case ValueKind::Dict:
            new (payload_) dict::Dict(o.ref<dict::Dict>());
            return;
        case ValueKind::Func:
            new (payload_) func::Func(o.ref<func::Func>());
            return;
        case ValueKind::Args:
            new (payload_) args::Args(o.ref<args::Args>());
            return;
        case ValueKind::Module:
            new (payload_) module::Module(o.ref<module::Module>());
            return;
        case ValueKind::Dyn:
            new (payload_) dynamic::Dynamic(o.ref<dynamic::Dynamic>());
            return;
        // The remaining kinds hold their data inline and own nothing. The whole payload is copied,
        // however much of it the kind uses.
        default:
            std::memcpy(payload_, o.payload_, sizeof payload_);
            return;
    }
}

namespace {

// Dropping a container drops the values in it, which may be containers in
// turn. Values nest as deep as documents make them, far deeper than the
// stack, so values dropped while another drop runs are queued and dropped
// in a loop instead of recursively.
// The queue lives in the outermost drop's frame, so no thread-local object
// with a destructor is involved (values held by statics are dropped after
// those are gone).
using PendingDrops = DropQueue<Value, 16, 168>;
// Null while no outermost drop runs on this thread. Otherwise it points into the frame of
// drop_outermost, which has to clear it before that frame ends.
thread_local PendingDrops* t_pending_drops = nullptr;

// Names the kinds whose destruction can reach further values and so has to go through the queue. A
// kind left out is destroyed on the spot, so a new container kind missing here would recurse once
// per level of nesting. Gradients and tilings are dropped directly, although they hold a Dynamic
// as Dyn does.
bool may_nest(ValueKind k) noexcept {
    switch (k) {
        case ValueKind::Content:
        case ValueKind::Styles:
        case ValueKind::Array:
        case ValueKind::Dict:
        case ValueKind::Func:
        case ValueKind::Args:
        case ValueKind::Module:
        case ValueKind::Dyn:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Value::drop_payload_slow() noexcept {
    // Kinds that hold no further values cannot start a chain of drops, so they skip the queue.
    if (!may_nest(kind())) {
        drop_payload_now();
        return;
    }
    // A native or element function (or one moved out) holds nothing.
    if (kind() == ValueKind::Func && ref<func::Func>().kind() <= func::FuncKind::Element) return;
    // Another drop is already running further up this stack. A successful push takes over the
    // payload, and the loop in drop_outermost destroys it later, so nothing more may be done with
    // it here.
    if (t_pending_drops) {
        // Where the queue cannot grow (memory has run out), the value is
        // dropped at once: what it holds is queued in turn.
        if (!t_pending_drops->push(*this)) drop_payload_now();
        return;
    }
    // No drop is running on this thread, so this one sets up the queue and works through whatever
    // is dropped below it.
    drop_outermost();
}

// Out of line, so that a drop nested in another does not pay for the queue
// in its frame.
[[gnu::noinline]] void Value::drop_outermost() noexcept {
    // The queue has to be published before the first payload is destroyed, so that the drops
    // inside find it. Take array A as the last holder of B, and B as the last holder of C:
    // destroying A queues B, popping B and destroying it queues C, and popping C ends the loop.
    // The stack stays equally deep however long the chain is.
    PendingDrops pending;
    t_pending_drops = &pending;
    drop_payload_now();
    Value next;
    while (pending.pop(next)) {
        next.drop_payload_now();
        // The payload of next has just been destroyed. Clearing the tag keeps the next pop and the
        // destructor of next from dropping the same payload a second time.
        next.tag_ = 0;
    }
    // Cleared only once the queue is empty, because drops made inside the loop still have to find
    // it.
    t_pending_drops = nullptr;
}

void Value::drop_payload_now() noexcept {
    // Runs the destructor of the type that the kind stands for, but leaves the tag and the bytes
    // as they were. The caller must therefore make sure that the value is neither read nor dropped
    // again, as drop_outermost does by clearing the tag.
    switch (kind()) {
        case ValueKind::Relative:
            ref<RelBox>().~RelBox();
            return;
        case ValueKind::Color:
            if (side(kColorKindSide) == static_cast<std::uint8_t>(visualize::ColorKind::Spot)) {
                SpotPayload p;
                std::memcpy(&p, payload_, sizeof p);
                // arc_release reports whether this was the last reference. Only then is the
                // colorant deleted.
                if (p.colorant->arc_release()) delete p.colorant;
            }
            return;
        case ValueKind::Gradient:
        case ValueKind::Tiling:
            ref<dynamic::Dynamic>().~Dynamic();
            return;
        case ValueKind::Symbol:
            ref<symbol::Symbol>().~Symbol();
            return;
        case ValueKind::Version:
            ref<version::Version>().~Version();
            return;
        case ValueKind::Str:
            ref<Str>().~Str();
            return;
        case ValueKind::Bytes:
            ref<bytes::Bytes>().~Bytes();
            return;
        case ValueKind::Content:
            ref<content::Content>().~Content();
            return;
        case ValueKind::Styles:
            ref<styles::Styles>().~Styles();
            return;
        case ValueKind::Array:
            ref<Array>().~Array();
            return;
        case ValueKind::Dict:
            ref<dict::Dict>().~Dict();
            return;
        case ValueKind::Func:
            ref<func::Func>().~Func();
            return;
        case ValueKind::Args:
            ref<args::Args>().~Args();
            return;
        case ValueKind::Module:
            ref<module::Module>().~Module();
            return;
        case ValueKind::Dyn:
            ref<dynamic::Dynamic>().~Dynamic();
            return;
        default:
            return;
    }
}

// ---- hashing ------------------------------------------------------------------

void NestingGuard::too_deep() {
    // The level is given back before the throw, so the depth count is right again for later walks
    // once the error has been caught.
    --depth_;
    throw ValueLimitError("a value is nested too deeply to be processed");
}

void value_hash(const Value& v, morla_utils::Hasher& h) {
    // Counts one level of nesting for as long as this call runs. Values inside values come back
    // through this function, so a value nested too deeply ends in a ValueLimitError before the
    // recursion uses up the stack.
    const NestingGuard guard;
    // The kind goes in first to keep values apart whose contents feed the same. None and Auto, for
    // example, write nothing else.
    h.write_variant(v.kind_index());
    switch (v.kind()) {
        case ValueKind::None:
        case ValueKind::Auto:
            return;
        case ValueKind::Bool:
            h.write_bool(v.as_bool());
            return;
        case ValueKind::Int:
            h.write_i64(v.as_int());
            return;
        case ValueKind::Float: {
            double f = v.as_float();
            h.write_f64(f == 0.0 ? 0.0 : f);  // -0.0 equals 0.0
            return;
        }
        case ValueKind::Length:
            v.as_length().hash_into(h);
            return;
        case ValueKind::Angle:
            v.as_angle().hash_into(h);
            return;
        case ValueKind::Ratio:
            v.as_ratio().hash_into(h);
            return;
        case ValueKind::Relative:
            v.as_rel().hash_into(h);
            return;
        case ValueKind::Fraction:
            v.as_fraction().hash_into(h);
            return;
        case ValueKind::Color:
            visualize::color_hash(v.as_color(), h);
            return;
        // The contents alone, as the payload's own hash fed them.
        case ValueKind::Gradient:
        case ValueKind::Tiling: {
            const dynamic::Dynamic& d = v.as_dynamic();
            d.ops().hash(d.object(), h);
            return;
        }
        case ValueKind::Symbol:
            symbol::symbol_hash(v.as_symbol(), h);
            return;
        case ValueKind::Version:
            version::version_hash(v.as_version(), h);
            return;
        case ValueKind::Str: {
            const Str& s = v.as_str();
            // Short strings are written straight into the hasher, while long ones go through
            // hash_once with their data address. The choice rests on the length alone, so equal
            // strings take the same path wherever their text is stored. A choice that depended on
            // the address or on sharing would break this.
            if (s.size() < shared_walk::kLongLeafBytes) {
                h.write_str(s.view());
                return;
            }
            shared_walk::hash_once(
                shared_walk::HashKind::Structural, s, s.data(), [&] { return v; },
                [&](morla_utils::Hasher& text) { text.write_str(s.view()); }, h);
            return;
        }
        case ValueKind::Bytes: {
            const bytes::Bytes& b = v.as_bytes();
            // The same split as for strings, again by size alone, so that equal bytes hash alike.
            if (b.size() < shared_walk::kLongLeafBytes) {
                bytes::bytes_hash(b, h);
                return;
            }
            shared_walk::hash_once(
                shared_walk::HashKind::Structural, b, b.as_slice().data(), [&] { return v; },
                [&](morla_utils::Hasher& data) { bytes::bytes_hash(b, data); }, h);
            return;
        }
        case ValueKind::Label:
            label::label_hash(v.as_label(), h);
            return;
        case ValueKind::Datetime: {
            const Datetime& d = v.as_datetime();
            // Missing parts are written as 0 below, so the kind byte is what tells a value that
            // lacks a part from one where that part really is 0.
            h.write_u8(static_cast<std::uint8_t>(d.kind()));
            for (auto part :
                 {d.year().value_or(0), std::int32_t(d.ordinal().value_or(0)),
                  std::int32_t(d.hour().value_or(0)), std::int32_t(d.minute().value_or(0)),
                  std::int32_t(d.second().value_or(0)), std::int32_t(d.nanosecond().value_or(0))}) {
                h.write_i64(part);
            }
            return;
        }
        case ValueKind::Decimal: {
            // Equal values hash equally: 1.0 and 1.00 share the normalised form.
            Decimal n = v.as_decimal().normalized();
            h.write_u64(n.raw_lo());
            h.write_u32(n.raw_hi());
            h.write_u32(n.raw_flags());
            return;
        }
        case ValueKind::Duration:
            h.write_i64(v.as_duration().seconds);
            h.write_i64(v.as_duration().nanoseconds);
            return;
        case ValueKind::Content:
            content::content_hash(v.as_content(), h);
            return;
        case ValueKind::Styles:
            styles::styles_hash(v.as_styles(), h);
            return;
        case ValueKind::Array:
            array::array_hash(v.as_array(), h);
            return;
        case ValueKind::Dict:
            dict::dict_hash(v.as_dict(), h);
            return;
        case ValueKind::Func: {
            const func::Func& f = v.as_func();
            h.write_u8(static_cast<std::uint8_t>(f.kind()));
            switch (f.kind()) {
                // Names rather than addresses, so that hashes are the same
                // in every run.
                case func::FuncKind::Native:
                    h.write_str(f.native_record().qualified_name);
                    h.write_str(f.native_record().name);
                    break;
                case func::FuncKind::Element:
                    h.write_u64(f.element_record().key);
                    break;
                case func::FuncKind::Closure:
                    h.write_hash(f.closure().hash());
                    break;
                case func::FuncKind::Plugin:
                    f.plugin_func().hash_into(h);
                    break;
                case func::FuncKind::With: {
                    // The inner function and the bound arguments are wrapped as values so that
                    // they pass through value_hash again. Each partial application in a chain thus
                    // counts as a level for the nesting guard.
                    Value inner = Value::from_func(f.partial().func);
                    value_hash(inner, h);
                    Value a = Value::from_args(f.partial().args);
                    value_hash(a, h);
                    break;
                }
            }
            return;
        }
        case ValueKind::Args: {
            // Positional items in order; named items independent of order, like
            // the equality.
            const args::Args& a = v.as_args();
            // Each named item is hashed on its own and the results are added up. Addition does not
            // depend on order, so (a: 1, b: 2) and (b: 2, a: 1) reach the same sum.
            morla_utils::Hash128 named{};
            std::size_t positional = 0;
            for (const args::Arg& item : a.items) {
                if (item.name) {
                    // Name and value share one fresh hasher, which ties them together: (a: 1, b:
                    // 2) and (a: 2, b: 1) give different sums.
                    morla_utils::Hasher eh;
                    eh.write_str(item.name->view());
                    value_hash(item.value, eh);
                    named = morla_utils::Hash128::from_u128(named.to_u128() + eh.finish128().to_u128());
                } else {
                    // Positional items go straight into the outer hasher, so their order counts.
                    value_hash(item.value, h);
                    ++positional;
                }
            }
            // The count is known only after the loop. For (1, a: 2, 3) the hasher receives 1, then
            // 3, then the count 2, then the sum holding a.
            h.write_usize(positional);
            h.write_hash(named);
            return;
        }
        case ValueKind::Type:
            // The name stands for the type, not the address of its record, so the hash does not
            // change from run to run.
            h.write_str(v.as_type_record().name);
            return;
        case ValueKind::Module: {
            // Equal modules share their scope, so they hash alike by what
            // they hold.
            const module::Module& m = v.as_module();
            h.write_bool(m.has_name());
            module_identity_hash(m, h);
            return;
        }
        case ValueKind::Dyn:
            dynamic::dynamic_hash(v.as_dynamic(), h);
            return;
    }
}

}  // namespace morla_library::foundations
