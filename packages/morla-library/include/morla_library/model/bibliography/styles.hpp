#pragma once
// Citation styles: the `style` value of `bibliography` and `cite` (a name of
// the built-in catalogue or a CSL file), its loading, and the style as it is
// kept in the element's field.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/loading/data_source.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "platform_csl/style.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::model::bibliography {

using foundations::Value;
using morla_utils::CompactStr;
using morla_utils::Hash128;

// The value a user gave and what was loaded from it, kept side by side in
// an element's field.
template <class S, class D>
struct Derived {
    S source;
    D derived;
};

// A row (0 to 79) of the built-in catalogue.
struct BuiltinStyle {
    std::size_t index = 0;
    friend bool operator==(const BuiltinStyle&, const BuiltinStyle&) = default;
};

// Where a style comes from: a built-in row, with the deprecation message
// when the user named it by a deprecated name, or a data source.
struct CslSource {
    struct Builtin {
        BuiltinStyle style;
        std::optional<CompactStr> deprecation;
        friend bool operator==(const Builtin&, const Builtin&) = default;
    };
    std::variant<Builtin, loading::DataInput> from;
};

// A parsed independent style, shared, with its identity hash: from the row
// for a built-in style, from the content for one loaded from bytes, so that
// two identical files give equal styles.
class CslStyle {
public:
    CslStyle(morla_utils::Arc<platform_csl::Style> style, Hash128 hash) noexcept
        : style_(std::move(style)), hash_(hash) {}

    const platform_csl::Style& style() const noexcept { return *style_; }
    Hash128 hash() const noexcept { return hash_; }
    bool ptr_eq(const CslStyle& o) const noexcept { return style_.ptr_eq(o.style_); }

    friend bool operator==(const CslStyle& a, const CslStyle& b) noexcept {
        return a.ptr_eq(b) || a.hash_ == b.hash_;
    }
    // Hashing a style hashes its identity.
    void hash_into(morla_utils::Hasher& h) const noexcept { h.write_hash(hash_); }

private:
    morla_utils::Arc<platform_csl::Style> style_;
    Hash128 hash_;
};

using CslStyleField = Derived<CslSource, CslStyle>;

// The cast of a `style` argument: a name (a string or symbol without a file
// extension) of the catalogue, or a data source.
diag::HintedResult<CslSource> csl_style_from_value(Value value);

// Loads the style of a source whose argument value has `source.span`. A
// deprecated name warns once at that span.
diag::SourceResult<CslStyleField> csl_style_load(engine::Engine& engine,
                                                 const foundations::args::Spanned<CslSource>& source);

// Memoised by row; a built-in style that does not parse is a broken invariant.
CslStyle csl_style_from_builtin(BuiltinStyle style);

// Why bytes are no style: not UTF-8 there, or the parser's text.
struct CslDataError {
    std::variant<loading::Utf8Failure, CompactStr> reason;
};
// Memoised by content.
morla_utils::Result<CslStyle, CslDataError> csl_style_from_data(const loading::Bytes& bytes);

// The field read back: the last name of a built-in row, else the source as given.
Value csl_source_into_value(const CslStyleField& field);

// The sources agree, and then the styles.
bool operator==(const CslSource& a, const CslSource& b);
bool operator==(const CslStyleField& a, const CslStyleField& b);

// Every built-in name with its documentation: each row's full identifier
// with its title, then its aliases ("A short alias of `...`").
struct BuiltinStyleName {
    std::string_view name;
    std::string docs;
};
std::span<const BuiltinStyleName> builtin_style_names();

// What a `style` accepts: path, str and bytes, then every built-in name.
const foundations::cast::AcceptedTypes& csl_source_input_info();

// The error of a style without a bibliography used for one.
CompactStr csl_not_for_bibliographies(const CslSource& source);

// Row 46 ("ieee"), loaded once.
const CslStyleField& default_csl_style();

// The kind of source, what it names, then the style's identity.
void csl_style_field_hash(const CslStyleField& style, morla_utils::Hasher& h);

}  // namespace morla_library::model::bibliography

namespace morla_library::foundations::field_value {
template <class T>
struct FieldValue;
template <>
struct FieldValue<model::bibliography::CslStyleField> {
    static Value into_value(const model::bibliography::CslStyleField& v) {
        return model::bibliography::csl_source_into_value(v);
    }
    static bool equals(const model::bibliography::CslStyleField& a, const model::bibliography::CslStyleField& b) {
        return a == b;
    }
    static void hash(const model::bibliography::CslStyleField& v, morla_utils::Hasher& h) {
        model::bibliography::csl_style_field_hash(v, h);
    }
};
}  // namespace morla_library::foundations::field_value
