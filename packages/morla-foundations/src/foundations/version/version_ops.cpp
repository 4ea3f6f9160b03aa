// Version ordering, construction, indexing and text, and the natives.
#include <algorithm>
#include <charconv>
#include <limits>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/version/version.hpp"

namespace morla_library::foundations::version {

namespace {

using cast::AcceptedTypes;
using morla_utils::err;

constexpr std::string_view kSource = "foundations/version";

// Lets take_all_positional turn each argument into a list of components, so that integers and
// arrays can be mixed in one call.
struct ComponentsCast {
    using Output = std::vector<std::uint32_t>;
    static diag::HintedResult<Output> cast(Value&& v) { return version_components_from_value(std::move(v)); }
};

// The version is moved out only after the kind matches, so the error path still has the whole
// value to describe.
struct VersionCast {
    using Output = Version;
    static diag::HintedResult<Version> cast(Value&& v) {
        if (v.is(ValueKind::Version)) return std::move(v.as_version());
        return err(cast::expected_found_type(ty::kVersionType, v));
    }
};

AcceptedTypes version_accepted() { return AcceptedTypes::of_type(ty::kVersionType); }

// This describes the accepted types, but the conversion itself is in
// version_components_from_value. The two lists of types have to be kept in step by hand.
std::vector<native::ParamInfo> construct_params() {
    return {native::param_variadic("components", cast::accepted_types_of({&ty::kIntType, &ty::kArrayType}),
                                   "The components of the version (array arguments are flattened).",
                                   "Version::construct::components")};
}

std::vector<native::ParamInfo> at_params() {
    return {native::param_self(version_accepted(), "Version::at::self_"),
            native::param_positional(
                "index", AcceptedTypes::of_type(ty::kIntType),
                "The index at which to retrieve the component. If negative, indexes from the "
                "back of the explicitly given components.",
                "Version::at::index")};
}

AcceptedTypes returns_version() { return version_accepted(); }

}  // namespace

// The first differing component decides, compared as a number, so 1.10 comes after 1.9. Missing
// components count as zero, as in version_eq, which makes 1.2 and 1.2.0 equal in order too.
std::strong_ordering version_compare(const Version& a, const Version& b) noexcept {
    const auto& x = a.components();
    const auto& y = b.components();
    const std::size_t n = std::max(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = i < x.size() ? x[i] : 0;
        const std::uint32_t q = i < y.size() ? y[i] : 0;
        if (p != q) return p <=> q;
    }
    return std::strong_ordering::equal;
}

// An integer gives a list of one, and an array gives one component per item. Only one level is
// flattened, as each item must itself convert to a 32-bit unsigned integer. The first that does
// not ends the call with its error, and the components read so far are discarded.
diag::HintedResult<std::vector<std::uint32_t>> version_components_from_value(Value v) {
    if (v.is(ValueKind::Int)) {
        MORLA_TRY_ASSIGN(std::uint32_t c, cast::u32_from_value(std::move(v)));
        return std::vector<std::uint32_t>{c};
    }
    if (v.is(ValueKind::Array)) {
        std::vector<std::uint32_t> out;
        out.reserve(v.as_array().size());
        for (const Value& item : v.as_array()) {
            MORLA_TRY_ASSIGN(std::uint32_t c, cast::u32_from_value(item));
            out.push_back(c);
        }
        return out;
    }
    // The value is moved from only in the integer branch, which returns, so it is still whole here
    // for the message.
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kIntType, &ty::kArrayType}), v));
}

Version version_from_components(std::vector<std::vector<std::uint32_t>> parts) {
    // The sizes are added up first so that one reservation covers all the parts. They are then
    // joined in order: 1 and (2, 3) become 1.2.3. No parts, or only empty ones, give a version
    // without components.
    std::size_t total = 0;
    for (const auto& p : parts) total += p.size();
    morla_utils::CowVec<std::uint32_t> components;
    components.reserve(total);
    for (const auto& p : parts) components.append(p.begin(), p.end());
    return Version(std::move(components));
}

diag::StrResult<std::int64_t> version_at(const Version& v, std::int64_t index) {
    const auto len = static_cast<std::int64_t>(v.size());
    if (index >= 0) {
        // Past the end the answer is 0, in line with the comparison, which also reads missing
        // components as zero.
        if (index >= len) return std::int64_t(0);
        return static_cast<std::int64_t>(v.components()[static_cast<std::size_t>(index)]);
    }
    // index is negative and len small, so the sum cannot overflow.
    const std::int64_t at = index + len;
    // Negative indices count back from the last given component and get no padding. For 1.2.3,
    // index -1 becomes 2 and gives 3, index -3 becomes 0 and gives 1, and index -4 becomes -1 and
    // fails.
    if (at < 0) {
        return err(morla_utils::CompactStr("component index out of bounds (index: " + std::to_string(index) +
                                           ", len: " + std::to_string(len) + ")"));
    }
    return static_cast<std::int64_t>(v.components()[static_cast<std::size_t>(at)]);
}

morla_utils::CompactStr version_display(const Version& v) {
    std::string text;
    // Four bytes per component is only a first estimate, and the string grows if the numbers are
    // longer.
    text.reserve(v.size() * 4);
    // A 32-bit unsigned number has at most 10 decimal digits, so to_chars cannot run out of room
    // in this buffer.
    char buf[16];
    for (std::uint32_t c : v.components()) {
        // Each component writes at least one digit, so the text is empty only before the first
        // one, and no dot is put in front of it. A version without components gives an empty text.
        if (!text.empty()) text += '.';
        auto res = std::to_chars(buf, buf + sizeof buf, c);
        text.append(buf, res.ptr);
    }
    return morla_utils::CompactStr(text);
}

diag::SourceResult<Value> construct(engine::Engine&, const context::Context&, args::Args& args) {
    MORLA_TRY_ASSIGN(std::vector<std::vector<std::uint32_t>> parts,
                     args::take_all_positional<ComponentsCast>(args));
    // Called only after all positional arguments have been taken, so that it judges just what is
    // left over.
    MORLA_TRY(args.finish());
    return Value::from_version(version_from_components(std::move(parts)));
}

diag::SourceResult<Value> at(engine::Engine&, const context::Context&, args::Args& args) {
    // The version has to be taken before the index, since both are positional and come off the
    // same argument list in turn.
    MORLA_TRY_ASSIGN(Version self, args::expect_positional<VersionCast>(args, "self"));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> index, args::cast_positional_arg_integer(args));
    if (!index) return err(diag::diagnostic_list_of(args.missing_argument("index")));
    MORLA_TRY(args.finish());
    diag::StrResult<std::int64_t> c = version_at(self, *index);
    // version_at returns a bare message without a place, so the span of the whole call is attached
    // here.
    if (c.is_err()) return err(diag::error_at_span_list(args.span, std::move(c).error()));
    return Value::from_int(*c);
}

const native::NativeFuncRecord kConstruct = {
    .call = &construct,
    .name = "version",
    .title = "Construct",
    .docs = "Creates a new version. It can have any number of components (even zero).",
    .source_path = kSource,
    .qualified_name = "Version::construct",
    .params = &construct_params,
    .returns = &returns_version,
};

const native::NativeFuncRecord kAt = {
    .call = &at,
    .name = "at",
    .title = "At",
    .docs =
        "Retrieves a component of a version. The returned integer is always non-negative; components beyond "
        "the given ones are zero.",
    .source_path = kSource,
    .qualified_name = "Version::at",
    .params = &at_params,
    .returns = &native::returns_int,
};

// The constructor is handed out separately, as version_scope defines only the at method.
const native::NativeFuncRecord* constructor_record() { return &kConstruct; }

scope::Scope version_scope() {
    scope::Scope s;
    s.define_native(kAt);
    return s;
}

}  // namespace morla_library::foundations::version
