// The style argument and its loading, over the catalogue and the parser of
// platform-csl.
#include "morla_library/model/bibliography/styles.hpp"

#include <string>
#include <utility>
#include <vector>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "platform_csl/catalogue.hpp"
#include "platform_csl/style_parser.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::model::bibliography {

namespace {

namespace cast = foundations::cast;
namespace ty = foundations::ty;
using morla_utils::err;

// A retired style name and the name its message recommends. The replacement goes into that text;
// it is not looked up in place of the old name.
struct Deprecated {
    std::string_view name, replacement;
};
constexpr Deprecated kDeprecated[] = {
    {"mla-8", "modern-language-association"},
    {"vancouver", "nlm-citation-sequence"},
    {"chicago-fullnotes", "chicago-notes"},
    {"vancouver-superscript", "nlm-citation-sequence-superscript"},
    {"council-of-science-editors", "cse-citation-sequence-brackets-8th-edition"},
    {"modern-language-association-8", "modern-language-association"},
    {"modern-humanities-research-association", "modern-humanities-research-association-notes"},
    {"council-of-science-editors-author-date", "cse-name-year"},
};

// Whether the last component of `s`, read as a path, has a dot after its
// first character ("apa.csl", "x." do; "apa", ".csl", "a.b/style" do not).
bool has_extension(std::string_view s) {
    auto separator = [](char c) {
#ifdef _WIN32
        return c == '/' || c == '\\';
#else
        return c == '/';
#endif
    };
    while (!s.empty() && separator(s.back())) s.remove_suffix(1);
    // Trailing separators are gone by now, so `dir/apa.csl/` leaves `apa.csl`, while `a.b/style`
    // leaves `style` and the parent's dot does not count.
    std::size_t start = s.size();
    while (start > 0 && !separator(s[start - 1])) --start;
    const std::string_view last = s.substr(start);
    // Without this test the parent directory would count as having an extension, since its second
    // dot sits where the search below begins.
    if (last == "..") return false;
    return last.size() > 1 && last.find('.', 1) != std::string_view::npos;
}

Hash128 bytes_hash_of(const loading::Bytes& bytes) {
    morla_utils::Hasher h;
    foundations::bytes::bytes_hash(bytes, h);
    return h.finish128();
}

}  // namespace

// Sorts the argument into a catalogue style or a data input; csl_style_load reads and parses it
// later. A string or symbol with an extension is a path, otherwise a style name: `apa.csl` becomes
// a DataInput, `apa` is looked up in the catalogue. Other kinds of value go to
// data_source_from_value.
diag::HintedResult<CslSource> csl_style_from_value(Value value) {
    if (value.is(foundations::ValueKind::Str) || value.is(foundations::ValueKind::Symbol)) {
        MORLA_TRY_ASSIGN(foundations::Str text, foundations::str::str_from_value(std::move(value)));
        if (has_extension(text.view())) return CslSource{loading::DataInput(std::move(text))};
        // Prepared before the lookup because both outcomes use it: kept with the style as a
        // warning if the name still has a catalogue row, returned as the error if it has none.
        std::optional<CompactStr> deprecation;
        for (const Deprecated& d : kDeprecated) {
            if (d.name == text.view()) {
                deprecation =
                    CompactStr("style `" + std::string(d.name) + "` has been deprecated in favor of `" +
                               std::string(d.replacement) + "`");
            }
        }
        if (const auto row = platform_csl::builtin_style_by_name(text.view()))
            return CslSource{CslSource::Builtin{BuiltinStyle{*row}, std::move(deprecation)}};
        if (deprecation) return err(diag::HintedString(std::move(*deprecation)));
        return err(diag::HintedString("unknown style: " + std::string(text.view())));
    }
    MORLA_TRY_ASSIGN(loading::DataInput source, loading::data_source_from_value(std::move(value)));
    return CslSource{std::move(source)};
}

// Turns a sorted source into a parsed style and keeps both together. It adds the span, which the
// two memoised parsers below do not receive.
diag::SourceResult<CslStyleField> csl_style_load(engine::Engine& engine,
                                                 const foundations::args::Spanned<CslSource>& source) {
    if (const auto* builtin = std::get_if<CslSource::Builtin>(&source.v.from)) {
        // The message waited in the source until now because csl_style_from_value gets neither an
        // engine nor a span. The style still loads after the warning.
        if (builtin->deprecation)
            engine::engine_push_warning(engine,
                                        diag::Diagnostic::warning(source.span, *builtin->deprecation));
        return CslStyleField{source.v, csl_style_from_builtin(builtin->style)};
    }
    const auto& input = std::get<loading::DataInput>(source.v.from);
    MORLA_TRY_ASSIGN(loading::LoadedData loaded,
                     loading::load_source_bytes(input, source.span, engine.world));
    auto style = csl_style_from_data(loaded.data);
    if (style) return CslStyleField{source.v, std::move(style).value()};
    // The reason is either a UTF-8 failure, converted together with the loaded data, or a plain
    // message, which is reported without a position in the file.
    const CslDataError& e = style.error();
    if (const auto* bad = std::get_if<loading::Utf8Failure>(&e.reason))
        return err(diag::DiagnosticList{loading::utf8_error_to_load_error(*bad, loaded)});
    return err(diag::DiagnosticList{loading::load_error_at_position(loaded, loading::ErrorPosition::nowhere(),
                                                                    std::get<CompactStr>(e.reason))});
}

// Parses a catalogue style through a memo keyed by its index. The key is also handed to CslStyle,
// so what goes into it must keep telling styles apart.
CslStyle csl_style_from_builtin(BuiltinStyle style) {
    using R = std::optional<CslStyle>;
    // Allocated and not freed, so no destructor runs at exit while something may still use the
    // memo.
    static platform_memo::Memo<R>& memo = *new platform_memo::Memo<R>("csl_style_from_builtin");
    // The leading tag differs from the one in csl_style_from_data, so a built-in index and a
    // content hash do not feed the hasher the same input.
    const Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_str("builtin csl style");
        h.write_usize(style.index);
    });
    R out = memo.call(key, [&]() -> R {
        morla_timing::TimingScope scope("load csl style");
        auto parsed = platform_csl::parse_style(platform_csl::builtin_style_source(style.index));
        if (!parsed) {
            morla_utils::panic("built-in CSL style " + std::to_string(style.index) +
                               " is no independent style: " + parsed.error());
        }
        return CslStyle(morla_utils::make_arc<platform_csl::Style>(std::move(parsed).value()), key);
    });
    return std::move(*out);
}

// Parses style bytes through a memo keyed by their content, so two files with equal bytes share a
// key. Failures belong to the memoised result and therefore carry no span or file; csl_style_load
// adds them.
morla_utils::Result<CslStyle, CslDataError> csl_style_from_data(const loading::Bytes& bytes) {
    using R = morla_utils::Result<CslStyle, CslDataError>;
    static platform_memo::Memo<R>& memo = *new platform_memo::Memo<R>("csl_style_from_data");
    const Hash128 content = bytes_hash_of(bytes);
    const Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_str("csl style data");
        h.write_hash(content);
    });
    return memo.call(key, [&]() -> R {
        morla_timing::TimingScope scope("load csl style");
        const auto data = bytes.as_slice();
        // Must come before parsing, because the same bytes are then viewed as characters and
        // handed to the parser as text.
        if (std::optional<loading::Utf8Failure> bad = loading::utf8_check(data))
            return err(CslDataError{*bad});
        auto parsed = platform_csl::parse_style(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (!parsed)
            return err(CslDataError{CompactStr("failed to load CSL style (" + parsed.error() + ")")});
        return CslStyle(morla_utils::make_arc<platform_csl::Style>(std::move(parsed).value()), key);
    });
}

// A built-in style gives the last name in its catalogue row, which may differ from the one the
// user wrote: a row with names {a, b} gives `b` even for `a`. A deprecation message is not carried
// over.
Value csl_source_into_value(const CslStyleField& field) {
    if (const auto* builtin = std::get_if<CslSource::Builtin>(&field.source.from)) {
        const auto names = platform_csl::builtin_styles()[builtin->style.index].names;
        return Value::from_str(names.back());
    }
    return text::raw::data_input_to_value(std::get<loading::DataInput>(field.source.from));
}

bool operator==(const CslSource& a, const CslSource& b) {
    if (a.from.index() != b.from.index()) return false;
    if (const auto* builtin = std::get_if<CslSource::Builtin>(&a.from))
        return *builtin == std::get<CslSource::Builtin>(b.from);
    return loading::data_source_eq(std::get<loading::DataInput>(a.from),
                                   std::get<loading::DataInput>(b.from));
}

bool operator==(const CslStyleField& a, const CslStyleField& b) {
    return a.source == b.source && a.derived == b.derived;
}

// Flattens the catalogue into one list on the first call. The vector is not freed, so the returned
// span stays valid. Names {x, y, z} give three entries: x with the style's title, then y and z
// described as aliases of x.
std::span<const BuiltinStyleName> builtin_style_names() {
    static const std::vector<BuiltinStyleName>* names = [] {
        auto* out = new std::vector<BuiltinStyleName>;
        for (const platform_csl::BuiltinStyleRow& row : platform_csl::builtin_styles()) {
            out->push_back({row.names[0], std::string(row.title)});
            for (std::size_t i = 1; i < row.names.size(); ++i)
                out->push_back({row.names[i], "A short alias of `" + std::string(row.names[0]) + "`"});
        }
        return out;
    }();
    return *names;
}

// The accepted input is a union: the path, string and bytes types first, then every catalogue
// name, aliases included, as a literal string with its docs.
const cast::AcceptedTypes& csl_source_input_info() {
    static const cast::AcceptedTypes* info = [] {
        std::vector<cast::AcceptedTypes> items = {cast::AcceptedTypes::of_type(ty::kPathType),
                                                  cast::AcceptedTypes::of_type(ty::kStrType),
                                                  cast::AcceptedTypes::of_type(ty::kBytesType)};
        for (const BuiltinStyleName& n : builtin_style_names())
            items.push_back(cast::AcceptedTypes::of_value(Value::from_str(n.name), n.docs));
        return new cast::AcceptedTypes(cast::AcceptedTypes::union_of(std::move(items)));
    }();
    return *info;
}

CompactStr csl_not_for_bibliographies(const CslSource& source) {
    if (const auto* builtin = std::get_if<CslSource::Builtin>(&source.from)) {
        return CompactStr("CSL style \"" +
                          std::string(platform_csl::builtin_styles()[builtin->style.index].title) +
                          "\" is not suitable for bibliographies");
    }
    return CompactStr("CSL style is not suitable for bibliographies");
}

// The alternative's index goes in first, and the flag before the optional message, so that sources
// of different shape feed the hasher different input. The derived style follows, since field
// equality compares it too.
void csl_style_field_hash(const CslStyleField& style, morla_utils::Hasher& h) {
    h.write_variant(style.source.from.index());
    if (const auto* builtin = std::get_if<CslSource::Builtin>(&style.source.from)) {
        h.write_usize(builtin->style.index);
        h.write_bool(builtin->deprecation.has_value());
        if (builtin->deprecation) h.write_str(builtin->deprecation->view());
    } else {
        foundations::value_hash(text::raw::data_input_to_value(std::get<loading::DataInput>(style.source.from)), h);
    }
    h.write_hash(style.derived.hash());
}

// The style a bibliography gets when it sets none. 46 is a position in the catalogue table, so
// adding or removing a row ahead of it would change the default.
const CslStyleField& default_csl_style() {
    static const CslStyleField* style = [] {
        constexpr BuiltinStyle kIeee{46};
        return new CslStyleField{CslSource{CslSource::Builtin{kIeee, std::nullopt}},
                                 csl_style_from_builtin(kIeee)};
    }();
    return *style;
}

}  // namespace morla_library::model::bibliography
