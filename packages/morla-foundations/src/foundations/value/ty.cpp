// The table of type records, the type of a value and the `type` function.
#include "morla_library/foundations/value/ty.hpp"

#include <mutex>
#include <string>

#include "morla_library/foundations/collections/array_methods.hpp"
#include "morla_library/foundations/collections/array_ops.hpp"
#include "morla_library/foundations/collections/bytes_methods.hpp"
#include "morla_library/foundations/collections/dict_methods.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content_fields.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/args_ops.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/func_methods.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/numbers/decimal_natives.hpp"
#include "morla_library/foundations/numbers/float.hpp"
#include "morla_library/foundations/numbers/int.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/str/str_methods.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/time/datetime_natives.hpp"
#include "morla_library/foundations/time/duration_natives.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::ty {

namespace {

// Defines one static record per value type and answers which record describes a value, what its
// scope holds and how it is constructed. A value's kind indexes kAllRecords, except for Dyn, whose
// payload names its record. Records get their natives in one of two ways: from pointers in their
// initializer or, when marked late, from install_natives, which has to run before the first read
// of that record. type_scope and type_constructor_func both fetch natives through natives_of and
// cache the outcome inside the record, so these const records carry mutable state.
const native::NativeFuncRecord* type_constructor();

// Kept at namespace scope so that kTilingType can refer to it for the whole run.
constexpr std::string_view kTilingKeywords[] = {"pattern"};

}  // namespace

// Besides describing none, this is the record type_of_kind falls back to for Dyn. With no scope or
// constructor given, type_scope yields an empty scope and type_constructor_func an error.
const TypeRecord kNoneType = {
    .name = "none",
    .long_name = "none",
    .title = "None",
    .docs = "A value that indicates the absence of any other value.",
    .module = "foundations/none",
    .native_name = "NoneValue",
};
const TypeRecord kAutoType = {
    .name = "auto",
    .long_name = "auto",
    .title = "Auto",
    .docs = "A value that indicates a smart default.",
    .module = "foundations/auto",
    .native_name = "AutoValue",
};
const TypeRecord kBoolType = {
    .name = "bool",
    .long_name = "boolean",
    .title = "Boolean",
    .docs = "A type with two states: `true` and `false`.",
    .module = "foundations/bool",
    .native_name = "bool",
};
// The natives are given as functions, not as built objects, so this initializer runs nothing from
// the int code. type_scope calls int_scope on first use. Messages about a missing constructor use
// the long name, while type_repr and the panics use the short one.
const TypeRecord kIntType = {
    .name = "int",
    .long_name = "integer",
    .title = "Integer",
    .docs = "A whole number, from -9223372036854775808 to 9223372036854775807.",
    .module = "foundations/int",
    .native_name = "i64",
    .constructor = &int_::constructor_record,
    .scope = &int_::int_scope,
};
const TypeRecord kFloatType = {
    .name = "float",
    .long_name = "float",
    .title = "Float",
    .docs = "A floating-point number (IEEE 754 double precision).",
    .module = "foundations/float",
    .native_name = "f64",
    .constructor = &float_::constructor_record,
    .scope = &float_::float_scope,
};
// A late record names no natives here. Asking for its scope or constructor before install_natives
// has supplied them panics.
const TypeRecord kLengthType = {
    .name = "length",
    .long_name = "length",
    .title = "Length",
    .docs = "A size or distance, possibly expressed with contextual units (`pt`, `mm`, `cm`, `in`, `em`).",
    .module = "layout/length",
    .native_name = "Length",
    .late = true,
};
const TypeRecord kAngleType = {
    .name = "angle",
    .long_name = "angle",
    .title = "Angle",
    .docs = "An angle describing a rotation (`deg`, `rad`).",
    .module = "layout/angle",
    .native_name = "Angle",
    .late = true,
};
const TypeRecord kRatioType = {
    .name = "ratio",
    .long_name = "ratio",
    .title = "Ratio",
    .docs = "A ratio of a whole, written as a percentage.",
    .module = "layout/ratio",
    .native_name = "Ratio",
};
const TypeRecord kRelativeType = {
    .name = "relative",
    .long_name = "relative length",
    .title = "Relative Length",
    .docs = "A length in relation to some known length: a ratio plus a length.",
    .module = "layout/rel",
    .native_name = "Rel",
};
const TypeRecord kFractionType = {
    .name = "fraction",
    .long_name = "fraction",
    .title = "Fraction",
    .docs = "Defines how the remaining space in a layout is distributed.",
    .module = "layout/fr",
    .native_name = "Fr",
};
// Has a scope but no constructor and is not late, so type_constructor_func returns the error "type
// color does not have a constructor".
const TypeRecord kColorType = {
    .name = "color",
    .long_name = "color",
    .title = "Color",
    .docs = "A color in a specific color space.",
    .module = "visualize/color",
    .native_name = "Color",
    .scope = &visualize::color_scope,
};
const TypeRecord kGradientType = {
    .name = "gradient",
    .long_name = "gradient",
    .title = "Gradient",
    .docs = "A color gradient.",
    .module = "visualize/gradient",
    .native_name = "Gradient",
    .late = true,
};
const TypeRecord kTilingType = {
    .name = "tiling",
    .long_name = "tiling",
    .title = "Tiling",
    .docs = "A repeating tiling fill.",
    .module = "visualize/tiling",
    .native_name = "Tiling",
    .keywords = kTilingKeywords,
    .late = true,
};
// The reverse of color: it can be constructed, but its scope is an empty one.
const TypeRecord kSymbolType = {
    .name = "symbol",
    .long_name = "symbol",
    .title = "Symbol",
    .docs = "A Unicode symbol with named variants.",
    .module = "foundations/symbol",
    .native_name = "Symbol",
    .constructor = &symbol::constructor_record,
};
const TypeRecord kVersionType = {
    .name = "version",
    .long_name = "version",
    .title = "Version",
    .docs = "A version with an arbitrary number of components.",
    .module = "foundations/version",
    .native_name = "Version",
    .constructor = &version::constructor_record,
    .scope = &version::version_scope,
};
const TypeRecord kStrType = {
    .name = "str",
    .long_name = "string",
    .title = "String",
    .docs = "A sequence of Unicode codepoints.",
    .module = "foundations/str",
    .native_name = "Str",
    .constructor = &str::constructor_record,
    .scope = &str::str_scope,
};
const TypeRecord kBytesType = {
    .name = "bytes",
    .long_name = "bytes",
    .title = "Bytes",
    .docs = "A sequence of bytes.",
    .module = "foundations/bytes",
    .native_name = "Bytes",
    .constructor = &bytes::constructor_record,
    .scope = &bytes::bytes_scope,
};
const TypeRecord kLabelType = {
    .name = "label",
    .long_name = "label",
    .title = "Label",
    .docs = "A label for an element.",
    .module = "foundations/label",
    .native_name = "Label",
    .constructor = &label::constructor_record,
};
const TypeRecord kDatetimeType = {
    .name = "datetime",
    .long_name = "datetime",
    .title = "Datetime",
    .docs = "Represents a date, a time, or a combination of both.",
    .module = "foundations/datetime",
    .native_name = "Datetime",
    .constructor = &datetime::constructor_record,
    .scope = &datetime::datetime_scope,
};
const TypeRecord kDecimalType = {
    .name = "decimal",
    .long_name = "decimal",
    .title = "Decimal",
    .docs = "A fixed-point decimal number type.",
    .module = "foundations/decimal",
    .native_name = "Decimal",
    .constructor = &decimal::constructor_record,
};
const TypeRecord kDurationType = {
    .name = "duration",
    .long_name = "duration",
    .title = "Duration",
    .docs = "Represents a positive or negative span of time.",
    .module = "foundations/duration",
    .native_name = "Duration",
    .constructor = &duration::constructor_record,
    .scope = &duration::duration_scope,
};
const TypeRecord kContentType = {
    .name = "content",
    .long_name = "content",
    .title = "Content",
    .docs = "A piece of document content.",
    .module = "foundations/content",
    .native_name = "Content",
    .scope = &content::content_scope,
};
const TypeRecord kStylesType = {
    .name = "styles",
    .long_name = "styles",
    .title = "Styles",
    .docs = "A list of style properties.",
    .module = "foundations/styles",
    .native_name = "Styles",
};
const TypeRecord kArrayType = {
    .name = "array",
    .long_name = "array",
    .title = "Array",
    .docs = "A sequence of values.",
    .module = "foundations/array",
    .native_name = "Array",
    .constructor = &array::constructor_record,
    .scope = &array::array_scope,
};
const TypeRecord kDictType = {
    .name = "dictionary",
    .long_name = "dictionary",
    .title = "Dictionary",
    .docs = "A map from string keys to values.",
    .module = "foundations/dict",
    .native_name = "Dict",
    .constructor = &dict::constructor_record,
    .scope = &dict::dictionary_scope,
};
const TypeRecord kFuncType = {
    .name = "function",
    .long_name = "function",
    .title = "Function",
    .docs = "A mapping from argument values to a return value.",
    .module = "foundations/func",
    .native_name = "Func",
    .scope = &func::func_scope,
};
const TypeRecord kArgsType = {
    .name = "arguments",
    .long_name = "arguments",
    .title = "Arguments",
    .docs = "Captured arguments to a function.",
    .module = "foundations/args",
    .native_name = "Args",
    .constructor = &args::constructor_record,
    .scope = &args::args_scope,
};
// The constructor goes through a function declared at the top because the references form a
// circle: this record leads to kTypeConstruct, whose type_returns leads back to this record.
const TypeRecord kTypeType = {
    .name = "type",
    .long_name = "type",
    .title = "Type",
    .docs = "Describes a kind of value.",
    .module = "foundations/ty",
    .native_name = "Type",
    .constructor = &type_constructor,
};
const TypeRecord kModuleType = {
    .name = "module",
    .long_name = "module",
    .title = "Module",
    .docs = "A collection of variables and functions that are commonly related.",
    .module = "foundations/module",
    .native_name = "Module",
};
const TypeRecord kDirectionType = {
    .name = "direction",
    .long_name = "direction",
    .title = "Direction",
    .docs = "The four directions into which content can be laid out.",
    .module = "layout/dir",
    .native_name = "Dir",
    .late = true,
};
// Not late, unlike direction and stroke: its scope function is named right here, so
// install_natives would panic on it.
const TypeRecord kAlignmentType = {
    .name = "alignment",
    .long_name = "alignment",
    .title = "Alignment",
    .docs = "Where to align something along an axis.",
    .module = "layout/align",
    .native_name = "Alignment",
    .scope = &layout::alignment_scope,
};
const TypeRecord kStrokeType = {
    .name = "stroke",
    .long_name = "stroke",
    .title = "Stroke",
    .docs = "Defines how to draw a line.",
    .module = "visualize/stroke",
    .native_name = "Stroke",
    .late = true,
};
// Shares its module with kColorType, so a module path does not identify a type. Its long name
// shows in errors: "type spot colorant does not have a constructor".
const TypeRecord kSpotType = {
    .name = "spot",
    .long_name = "spot colorant",
    .title = "Spot Colorant",
    .docs =
        "A spot colorant from which spot colors can be created.\n\nSpot colors ask a print shop for one "
        "specific ink instead of a mix of process inks; each colorant carries a process color that stands in "
        "for it where the ink is not available.",
    .module = "visualize/color",
    .native_name = "SpotColorant",
    .scope = &visualize::spot_colorant_scope,
};
const TypeRecord kPathType = {
    .name = "path",
    .long_name = "path",
    .title = "Path",
    .docs = "A path to a file in the project or a package.",
    .module = "foundations/path",
    .native_name = "RootedPath",
    .constructor = &path::constructor_record,
};
// Built by a function from the str code and listed under the str module, yet a type of its own
// with a separate record.
const TypeRecord kRegexType = {
    .name = "regex",
    .long_name = "regex",
    .title = "Regex",
    .docs = "A regular expression.",
    .module = "foundations/str",
    .native_name = "Regex",
    .constructor = &str::regex_constructor_record,
};
const TypeRecord kSelectorType = {
    .name = "selector",
    .long_name = "selector",
    .title = "Selector",
    .docs = "A filter for selecting elements within the document.",
    .module = "foundations/selector",
    .native_name = "Selector",
    .constructor = &selector::constructor_record,
    .scope = &selector::selector_scope,
};
const TypeRecord kLocationType = {
    .name = "location",
    .long_name = "location",
    .title = "Location",
    .docs = "Identifies an element in the document.",
    .module = "introspection/location",
    .native_name = "Location",
    .late = true,
};
const TypeRecord kCounterType = {
    .name = "counter",
    .long_name = "counter",
    .title = "Counter",
    .docs = "Counts through pages, elements, and more.",
    .module = "introspection/counter",
    .native_name = "Counter",
    .late = true,
};
const TypeRecord kStateType = {
    .name = "state",
    .long_name = "state",
    .title = "State",
    .docs = "Manages stateful parts of your document.",
    .module = "introspection/state",
    .native_name = "State",
    .late = true,
};

namespace {

// The order is a contract: value_type and type_of_kind index this table by kind, so each record
// must sit at the index of its ValueKind. Index 0 is none, 3 is int and 4 is float. Swapping two
// entries still compiles but makes values report the wrong type. Dyn has no entry.
constexpr const TypeRecord* kAllRecords[] = {
    &kNoneType,      &kAutoType,    &kBoolType,     &kIntType,      &kFloatType,  &kLengthType,
    &kAngleType,     &kRatioType,   &kRelativeType, &kFractionType, &kColorType,  &kGradientType,
    &kTilingType,    &kSymbolType,  &kVersionType,  &kStrType,      &kBytesType,  &kLabelType,
    &kDatetimeType,  &kDecimalType, &kDurationType, &kContentType,  &kStylesType, &kArrayType,
    &kDictType,      &kFuncType,    &kArgsType,     &kTypeType,     &kModuleType, &kDirectionType,
    &kAlignmentType, &kStrokeType,  &kSpotType,     &kPathType,     &kRegexType,  &kSelectorType,
    &kLocationType,  &kCounterType, &kStateType,
};
// Six rows of six and one of three make 39. This catches an entry added or dropped, but not one in
// the wrong place. A new kind needs its record, its slot and this number changed together.
static_assert(std::size(kAllRecords) == 39);

// Reads exactly what type_params declares, one positional argument called "value"; the two have to
// change together.
morla_utils::Result<Value, diag::DiagnosticList> type_call(engine::Engine&, const context::Context&,
                                                           args::Args& args) {
    MORLA_TRY_ASSIGN(Value value, args::expect_positional<args::AnyValueCast>(args, "value"));
    // Comes after the value is taken, so that what remains to be checked is whatever the caller
    // passed beyond it.
    MORLA_TRY(args.finish());
    // The result refers to the record rather than describing it anew. For an int value, value_type
    // picks kAllRecords[3], and the returned type value wraps kIntType.
    return Value::from_type_record(value_type(value));
}

std::vector<native::ParamInfo> type_params() {
    return {native::param_positional("value", cast::AcceptedTypes::any(),
                                     "The value whose type's to determine.", "Type::construct::value")};
}

cast::AcceptedTypes type_returns() { return cast::AcceptedTypes::of_type(kTypeType); }

// Handed out by address from type_constructor and by reference from type_construct_record, so it
// must have static storage.
const native::NativeFuncRecord kTypeConstruct = {
    .call = &type_call,
    .name = "type",
    .title = "Construct",
    .docs = "Determines a value's type.",
    .source_path = "foundations/ty",
    .qualified_name = "Type::construct",
    .params = &type_params,
    .returns = &type_returns,
};

const native::NativeFuncRecord* type_constructor() { return &kTypeConstruct; }

// One lock for all records, taken by install_natives and by type_scope when it has to build.
// type_constructor_func does not take it and relies on the record's once flag instead.
std::mutex g_scope_mutex;

}  // namespace

// Gives other files access to the record, which is itself local to this one.
const native::NativeFuncRecord& type_construct_record() { return kTypeConstruct; }

// Supplies the natives of a late record. It must run before anything asks for that record's scope
// or constructor. Either pointer may be null, which then means an empty scope or no constructor. A
// second call before the first read replaces the earlier pointers.
void install_natives(const TypeRecord& record, scope::Scope (*scope)(),
                     const native::NativeFuncRecord* (*constructor)()) {
    // For a record that is not late, natives_of returns the pointers of the initializer and would
    // ignore anything stored here.
    if (!record.late) morla_utils::panic("the natives of type " + std::string(record.name) + " are its own");
    std::lock_guard<std::mutex> lock(g_scope_mutex);
    // A scope or constructor may already be cached from that earlier read, and nothing clears
    // those caches, so new natives would go unnoticed.
    if (record.read.load(std::memory_order_acquire)) {
        morla_utils::panic("the natives of type " + std::string(record.name) +
                           " were installed after it was read");
    }
    // Relaxed order is enough for the two pointers, because the release store of late_installed
    // publishes them.
    record.late_scope.store(scope, std::memory_order_relaxed);
    record.late_constructor.store(constructor, std::memory_order_relaxed);
    // Must stay last: a thread that sees true here through its acquire load also sees both
    // pointers.
    record.late_installed.store(true, std::memory_order_release);
}

namespace {

// Marks the record read and gives its natives.
std::pair<scope::Scope (*)(), const native::NativeFuncRecord* (*)()> natives_of(const TypeRecord& record) {
    // Fixed natives never change, so neither flag is touched.
    if (!record.late) return {record.scope, record.constructor};
    // Set before the installed check, so an install that comes after a read is refused even if
    // that read found nothing.
    record.read.store(true, std::memory_order_release);
    // Stops here instead of returning null pointers, which type_scope would turn into an empty
    // scope and cache for the rest of the run.
    if (!record.late_installed.load(std::memory_order_acquire)) {
        morla_utils::panic("the natives of type " + std::string(record.name) +
                           " are not installed: morla_library::install() must run first");
    }
    // The acquire load above has already made these two values visible.
    return {record.late_scope.load(std::memory_order_relaxed),
            record.late_constructor.load(std::memory_order_relaxed)};
}

}  // namespace

// Builds the scope on first use and returns the same object from then on, so callers may keep the
// reference. Types without a scope function get an empty scope, which spares callers a null check.
const scope::Scope& type_scope(const TypeRecord& record) {
    // The usual path, without the lock. Acquire pairs with the release store below, so a thread
    // that sees the pointer also sees the finished scope.
    if (const scope::Scope* s = record.scope_cache.load(std::memory_order_acquire)) return *s;
    // Held while the scope function runs, and std::mutex is not recursive. A scope function must
    // therefore not ask type_scope for a type whose scope is not cached yet, nor call
    // install_natives, or the thread would deadlock on itself.
    std::lock_guard<std::mutex> lock(g_scope_mutex);
    // Another thread may have built the scope while this one waited. Without the second look there
    // would be two scopes for one type, and references already handed out would differ from later
    // ones.
    if (const scope::Scope* s = record.scope_cache.load(std::memory_order_acquire)) return *s;
    scope::Scope (*scope)() = natives_of(record).first;
    // Built once and kept for the process, like the record itself.
    const scope::Scope* built = scope ? new scope::Scope(scope()) : new scope::Scope();
    // Stored only once the scope is complete, since readers on the path without the lock use it at
    // once.
    record.scope_cache.store(built, std::memory_order_release);
    return *built;
}

diag::StrResult<func::Func> type_constructor_func(const TypeRecord& record) {
    // Runs once per record, and threads arriving meanwhile wait for it to finish. That is why
    // constructor_cell can be a plain pointer, read below without a lock.
    std::call_once(record.constructor_once, [&] {
        const native::NativeFuncRecord* (*constructor)() = natives_of(record).second;
        // Null is a remembered answer too: it records that the type has no constructor, and each
        // later call returns the error without asking again.
        record.constructor_cell = constructor ? constructor() : nullptr;
    });
    if (!record.constructor_cell) {
        return morla_utils::err(
            diag::CompactStr("type " + std::string(record.long_name) + " does not have a constructor"));
    }
    // The function refers to the static record found above; the lookup is cached, but the Func is
    // made anew on each call.
    return func::Func::native(*record.constructor_cell);
}

// For callers that have a kind but no value. With a value at hand, value_type is more exact, since
// it can also name the type of a Dyn payload.
const TypeRecord& type_of_kind(ValueKind kind) noexcept {
    std::uint8_t i = kind_index(kind);
    // Dyn has no record of its own; callers ask its payload.
    if (i >= kValueKindCount - 1) return kNoneType;
    return *kAllRecords[i];
}

// In the order of the kinds, and valid for the whole run because the table is static. The records
// of dynamic payloads are included only if they stand in the table.
std::span<const TypeRecord* const> all_type_records() noexcept { return kAllRecords; }

const TypeRecord& value_type(const Value& v) noexcept {
    // Has to come first: Dyn has no slot in kAllRecords, so the lookup below would read past its
    // end.
    if (v.is(ValueKind::Dyn)) return dynamic::dynamic_type(v.as_dynamic());
    return *kAllRecords[v.kind_index()];
}

// The text for a type shown as a value. Int gives "int", the short name, not "integer".
std::string_view type_repr(const TypeRecord& record) noexcept {
    // Compares addresses, as each type has one record. None and auto are also values, so the
    // wrapped form tells the type from the value.
    if (&record == &kNoneType) return "type(none)";
    if (&record == &kAutoType) return "type(auto)";
    return record.name;
}

}  // namespace morla_library::foundations::ty
