// Field access on plain values.
#include <string>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/foundations/version/version.hpp"

namespace morla_library::foundations {

namespace {

using FieldResult = morla_utils::Result<Value, diag::HintedString>;

// For kinds that do have fields, but not this one. Kinds without any fields get the other message,
// at the end of value_field.
FieldResult no_such_field(const Value& v, std::string_view field) {
    std::string msg(value_type(v).long_name);
    msg += " does not contain field \"";
    msg += field;
    msg += "\"";
    return morla_utils::err(diag::hinted_from_str(msg));
}

// An axis that is not set gives the value none, which is a success and not an error. With only a
// horizontal part set, x returns that part as an alignment of its own and y returns none. Only a
// name other than x or y fails.
FieldResult alignment_field(const Value& v, const layout::Alignment& a, std::string_view field) {
    if (field == "x") {
        auto x = a.x();
        return x ? value_from_dynamic(layout::Alignment::horizontal(*x)) : Value::none();
    }
    if (field == "y") {
        auto y = a.y();
        return y ? value_from_dynamic(layout::Alignment::vertical(*y)) : Value::none();
    }
    return no_such_field(v, field);
}

}  // namespace

FieldResult value_field(const Value& v, std::string_view field) {
    switch (v.kind()) {
        case ValueKind::Length:
            if (field == "em") return Value::from_float(v.as_length().em.get());
            // The absolute part comes back as a length again, while em above is a bare float.
            if (field == "abs") return Value::from_length(layout::Length::from_abs(v.as_length().abs));
            return no_such_field(v, field);
        case ValueKind::Relative:
            if (field == "ratio") return Value::from_ratio(v.as_rel().rel);
            if (field == "length") return Value::from_length(v.as_rel().abs);
            return no_such_field(v, field);
        case ValueKind::Version:
            // The name is checked first so that an unknown one gets the error that names the type.
            // A known name can still fail inside component when the version is too short.
            if (field == "major" || field == "minor" || field == "patch")
                return v.as_version().component(field);
            return no_such_field(v, field);
        case ValueKind::Dyn: {
            const dynamic::Dynamic& d = v.as_dynamic();
            // A dynamic with a field function of its own has the last word: if it finds nothing,
            // that is an error, and the alignment case below is not tried.
            if (d.ops().field) {
                if (std::optional<Value> found = d.ops().field(d.object(), field)) return std::move(*found);
                return no_such_field(v, field);
            }
            if (const auto* a = d.downcast<layout::Alignment>()) return alignment_field(v, *a, field);
            break;
        }
        default:
            break;
    }
    // Reached by kinds without fields, and by dynamics that have no field function and are not
    // alignments.
    std::string msg = "cannot access fields on type ";
    msg += value_type(v).long_name;
    return morla_utils::err(diag::hinted_from_str(msg));
}

}  // namespace morla_library::foundations
