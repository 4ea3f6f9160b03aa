#pragma once
// Types: one static TypeRecord per language type, compared by address. A
// value of variant `type` points at one; messages name types by their long
// name ("integer", "relative length").
#include <atomic>
#include <mutex>
#include <span>
#include <string_view>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::func {
class Func;
}
namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::ty {

struct TypeRecord {
    std::string_view name;       // in code and in the repr: "int"
    std::string_view long_name;  // in messages: "integer"
    std::string_view title;      // "Integer"
    std::string_view docs;
    std::string_view module;       // "foundations/int"
    std::string_view native_name;  // "i64", "Rel"
    std::span<const std::string_view> keywords = {};
    // The constructor's record, or null for types without one.
    const native::NativeFuncRecord* (*constructor)() = nullptr;
    // Builds the type's scope (methods and constants); null for an empty one.
    scope::Scope (*scope)() = nullptr;
    // The constructor and scope are the elements' natives, which this layer
    // cannot name: they come through `install_natives`, which
    // `morla_library::install()` calls. Reading the record before then is a
    // broken invariant.
    bool late = false;
    mutable std::atomic<bool> late_installed{false};
    mutable std::atomic<const native::NativeFuncRecord* (*)()> late_constructor{nullptr};
    mutable std::atomic<scope::Scope (*)()> late_scope{nullptr};
    // Set once the scope or the constructor was first read: installing then
    // would leave what was read without the natives.
    mutable std::atomic<bool> read{false};
    // The scope, built once on first use.
    mutable std::atomic<const scope::Scope*> scope_cache{nullptr};
    // The constructor's record, looked up once on first use
    // (`type_constructor_func`).
    mutable std::once_flag constructor_once{};
    mutable const native::NativeFuncRecord* constructor_cell = nullptr;
};

// Gives a record marked late its natives (either may be null). Panics on a
// record not marked late, and when the record was read before.
void install_natives(const TypeRecord& record, scope::Scope (*scope)(),
                     const native::NativeFuncRecord* (*constructor)());

// The type's scope, built on first use (thread-safe) and kept for the
// process.
const scope::Scope& type_scope(const TypeRecord& record);

// The type's constructor as a function value, or "type {} does not have a
// constructor" with its long name. Used when a type value is called.
diag::StrResult<func::Func> type_constructor_func(const TypeRecord& record);

// The records of the value variants, in variant order.
extern const TypeRecord kNoneType, kAutoType, kBoolType, kIntType, kFloatType, kLengthType, kAngleType,
    kRatioType, kRelativeType, kFractionType, kColorType, kGradientType, kTilingType, kSymbolType,
    kVersionType, kStrType, kBytesType, kLabelType, kDatetimeType, kDecimalType, kDurationType, kContentType,
    kStylesType, kArrayType, kDictType, kFuncType, kArgsType, kTypeType, kModuleType;
// The records of the types carried as Dynamic values.
extern const TypeRecord kDirectionType, kAlignmentType, kStrokeType, kSpotType, kPathType, kRegexType,
    kSelectorType, kLocationType, kCounterType, kStateType;

// The record of a variant; Dyn has none of its own (its payload answers).
const TypeRecord& type_of_kind(ValueKind kind) noexcept;
// Every record of the table, variants first.
std::span<const TypeRecord* const> all_type_records() noexcept;

// A type value's payload: the pointer to its record.
class Type {
public:
    constexpr explicit Type(const TypeRecord& record) noexcept : rec_(&record) {}
    constexpr const TypeRecord& record() const noexcept { return *rec_; }
    constexpr std::string_view name() const noexcept { return rec_->name; }
    constexpr std::string_view long_name() const noexcept { return rec_->long_name; }
    friend constexpr bool operator==(Type a, Type b) noexcept { return a.rec_ == b.rec_; }

private:
    const TypeRecord* rec_;
};

static_assert(sizeof(Type) == 8);

// The record of a value's type; a Dynamic answers through its table.
const TypeRecord& value_type(const Value& v) noexcept;

// "type(none)" and "type(auto)" for those two, otherwise the short name.
std::string_view type_repr(const TypeRecord& record) noexcept;

// The native function `type`; its record (`Type::construct`).
const native::NativeFuncRecord& type_construct_record();

}  // namespace morla_library::foundations::ty

namespace morla_library::foundations {
using ty::value_type;
}
