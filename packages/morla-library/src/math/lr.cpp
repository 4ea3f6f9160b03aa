// The left/right element.
#include "morla_library/math/lr.hpp"

#include <string>
#include <unordered_map>
#include <utility>

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/math/accent.hpp"
#include "morla_utils/utf8.hpp"

// Defines the elements for delimiters that scale with their content, and the library functions
// that wrap an expression in a given pair. All the wrappers end in lr_wrap_delimiters, which
// builds a left/right element from the opening symbol, the body and the closing symbol. Five named
// functions have their code points fixed at compile time, while the pairs in kPairs share
// pair_call and carry theirs in a data word. install_symbol_calls makes these reachable from
// symbols that are called like functions.
MORLA_DEFINE_ELEMENT(morla_library::math::lr::LrElem)
MORLA_DEFINE_ELEMENT(morla_library::math::lr::MidElem)

namespace morla_library::math::lr {

namespace fnd = foundations;

// Several positional arguments are joined into one body with the commas put back, since the
// argument list has swallowed them: a, b and c become a sequence of a, comma, b, comma, c. Without
// positional arguments the body keeps its default.
diag::SourceResult<Content> LrElem::construct(engine::Engine&, fnd::args::Args& args) {
    LrElem e;
    MORLA_TRY_ASSIGN(e.size, fnd::args::take_named<foundations::args::RelCast>(args, "size"));
    MORLA_TRY_ASSIGN(std::vector<Content> parts,
                     fnd::args::take_all_positional<fnd::args::ContentCast>(args));
    if (!parts.empty()) {
        Content body = std::move(parts[0]);
        // Starts at 1, because part 0 is already the body; this way no comma comes before the
        // first part or after the last.
        for (std::size_t i = 1; i < parts.size(); ++i) {
            body = fnd::content::content_concat(std::move(body), fnd::symbol::symbol_elem_from_char(U','));
            body = fnd::content::content_concat(std::move(body), std::move(parts[i]));
        }
        e.body = std::move(body);
    }
    return fnd::content::content_new(std::move(e));
}

// The new element takes over the span of the body, so messages about it point at the wrapped
// expression.
Content lr_wrap_delimiters(Content body, char32_t left, char32_t right, std::optional<Rel> size) {
    // Read before the body is moved into the sequence below; afterwards it would no longer be
    // reliable.
    const morla_syntax::Span span = body.span();
    LrElem e;
    e.size = size;
    e.body = fnd::content::content_sequence_of_three(
        fnd::symbol::symbol_elem_from_char(left), std::move(body), fnd::symbol::symbol_elem_from_char(right));
    Content out = fnd::content::content_new(std::move(e));
    out.set_span(span);
    return out;
}

namespace {

// The code points are template arguments, so each pair has its own function and the record needs
// no data word.
template <char32_t Left, char32_t Right>
diag::SourceResult<fnd::Value> wrap_call(engine::Engine&, const fnd::context::Context&,
                                         fnd::args::Args& args) {
    // A bad size is reported before a missing body.
    MORLA_TRY_ASSIGN(std::optional<Rel> size,
                     fnd::args::take_named<foundations::args::RelCast>(args, "size"));
    MORLA_TRY_ASSIGN(Content body, fnd::args::expect_positional<fnd::args::ContentCast>(args, "body"));
    // Rejects leftover arguments before any content is built. pair_call has no such step, as its
    // caller does it.
    MORLA_TRY(args.finish());
    return fnd::Value::from_content(lr_wrap_delimiters(std::move(body), Left, Right, size));
}

std::vector<fnd::native::ParamInfo> wrap_params() {
    return {fnd::native::param_positional("body", fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType),
                                          "The expression to wrap.", "body"),
            fnd::native::param_named(
                "size", fnd::cast::AcceptedTypes::of_type(fnd::ty::kRelativeType),
                "The size of the brackets, relative to the height of the wrapped content.", nullptr, "size")};
}

// A delimiter function of the library. Qualified apart from the `calc`
// functions of the same names, since a function hashes by its names.
template <char32_t Left, char32_t Right>
constexpr fnd::native::NativeFuncRecord delimiter_record(std::string_view name, std::string_view title,
                                                         std::string_view docs,
                                                         std::string_view qualified_name) {
    // The call and parameter functions are stored as pointers, so the record is a constant that
    // can be set up at compile time.
    return {
        .call = &wrap_call<Left, Right>,
        .name = name,
        .title = title,
        .docs = docs,
        .source_path = "math/lr",
        .qualified_name = qualified_name,
        .params = &wrap_params,
        .returns = &returns_content,
    };
}

}  // namespace

constinit const fnd::native::NativeFuncRecord kFloor = delimiter_record<U'\u230A', U'\u230B'>(
    "floor", "Floor", "Floors an expression.\n\n```example\n$ floor(x/2) $\n```", "math::floor");
constinit const fnd::native::NativeFuncRecord kCeil = delimiter_record<U'\u2308', U'\u2309'>(
    "ceil", "Ceil", "Ceils an expression.\n\n```example\n$ ceil(x/2) $\n```", "math::ceil");
// Pairs the left floor bracket with the right ceiling bracket, a mix that kPairs does not contain.
constinit const fnd::native::NativeFuncRecord kRound = delimiter_record<U'\u230A', U'\u2309'>(
    "round", "Round", "Rounds an expression.\n\n```example\n$ round(x/2) $\n```", "math::round");
constinit const fnd::native::NativeFuncRecord kAbs = delimiter_record<U'|', U'|'>(
    "abs", "Abs", "Takes the absolute value of an expression.\n\n```example\n$ abs(x/2) $\n```", "math::abs");
constinit const fnd::native::NativeFuncRecord kNorm = delimiter_record<U'\u2016', U'\u2016'>(
    "norm", "Norm", "Takes the norm of an expression.\n\n```example\n$ norm(x/2) $\n```", "math::norm");

// ---- the delimiter-pair functions ------------------------------------------------

namespace {

// One wrapper for every pair: the two code points travel in the record's
// data. The caller's call finishes the arguments afterwards.
diag::SourceResult<fnd::Value> pair_call(std::uint64_t data, engine::Engine&, const fnd::context::Context&,
                                         fnd::args::Args& args) {
    // The opening code point sits in the upper 32 bits and the closing one in the lower 32. For
    // round parentheses the word is 0x0000002800000029, which gives 0x28 and 0x29. pair_funcs
    // packs it in the same order, so both places must change together.
    const auto left = static_cast<char32_t>(data >> 32);
    const auto right = static_cast<char32_t>(data & 0xFFFFFFFF);
    MORLA_TRY_ASSIGN(std::optional<Rel> size, fnd::args::take_named<fnd::args::RelCast>(args, "size"));
    MORLA_TRY_ASSIGN(Content body, fnd::args::expect_positional<fnd::args::ContentCast>(args, "body"));
    return fnd::Value::from_content(lr_wrap_delimiters(std::move(body), left, right, size));
}

// Opening and closing delimiters; the openings are distinct.
constexpr std::pair<char32_t, char32_t> kPairs[] = {
    {U'(', U')'},           {U'\u27EE', U'\u27EF'}, {U'\u2987', U'\u2988'}, {U'\u2985', U'\u2986'},
    {U'\u2993', U'\u2994'}, {U'\u2995', U'\u2996'}, {U'{', U'}'},           {U'\u2983', U'\u2984'},
    {U'[', U']'},           {U'\u298D', U'\u2990'}, {U'\u298F', U'\u298E'}, {U'\u27E6', U'\u27E7'},
    {U'\u298B', U'\u298C'}, {U'\u2772', U'\u2773'}, {U'\u27EC', U'\u27ED'}, {U'\u2997', U'\u2998'},
    {U'\u27C5', U'\u27C6'}, {U'\u23B0', U'\u23B1'}, {U'\u23B1', U'\u23B0'}, {U'\u29D8', U'\u29D9'},
    {U'\u29DA', U'\u29DB'}, {U'\u27E8', U'\u27E9'}, {U'\u29FC', U'\u29FD'}, {U'\u2991', U'\u2992'},
    {U'\u2989', U'\u298A'}, {U'\u27EA', U'\u27EB'}, {U'\u231C', U'\u231D'}, {U'\u231E', U'\u231F'},
    {U'|', U'|'},           {U'\u2016', U'\u2016'}, {U'\u2980', U'\u2980'}, {U'\u2999', U'\u2999'},
    {U'\u299A', U'\u299A'},
};

// Lists size before body, the reverse of wrap_params; the calls themselves look up size by name
// and so do not depend on this order.
std::vector<fnd::native::ParamInfo> pair_params() {
    return {fnd::native::param_named("size", fnd::cast::AcceptedTypes::of_type(fnd::ty::kRelativeType),
                                     "The size of the brackets, relative to the height of the wrapped "
                                     "content.\n\nDefaults to the current value of `lr.size`.",
                                     nullptr, "size"),
            fnd::native::param_positional("body", fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType),
                                          "The expression to wrap.", "body")};
}

// Built once, on first use, and kept for the process.
const std::unordered_map<char32_t, RuntimeFunc>& pair_funcs() {
    // The map is allocated and not freed, so functions that refer to its records stay valid until
    // the process ends, whatever the order of static destruction. Initialization of a local static
    // is thread-safe.
    static const auto* table = [] {
        auto* map = new std::unordered_map<char32_t, RuntimeFunc>();
        // The map is keyed by the opening character, so a repeated opening would initialize the
        // same entry twice and the later pair would replace the earlier one.
        for (const auto& [left, right] : kPairs) {
            std::string chars;
            morla_utils::utf8::append(chars, left);
            morla_utils::utf8::append(chars, right);
            // The entry is initialized in place inside the map. An unordered_map does not move its
            // elements when it grows, so references to the record hold while further pairs are
            // added. The cast to 64 bits has to come before the shift, as a 32-bit value cannot be
            // shifted by 32.
            runtime_func_init((*map)[left], chars + " Left/Right", "Wraps an expression in " + chars + ".",
                              &pair_call, (std::uint64_t(left) << 32) | right, &pair_params);
        }
        return map;
    }();
    return *table;
}

// Gives nothing for a character that opens no pair, so a closing parenthesis is not found, while a
// vertical bar is, being its own partner.
std::optional<fnd::func::Func> delimiter_func(char32_t open) {
    const auto& table = pair_funcs();
    const auto it = table.find(open);
    if (it == table.end()) return std::nullopt;
    // The function refers to the record in the table, which is why the table has to stay alive and
    // unchanged.
    return fnd::func::Func::native(it->second.record);
}

// Calling the symbols ⌊ and ⌈, an opening delimiter or an accent reaches
// these.
const fnd::symbol::MathCallables kCallables{
    .accent = &accent::accent_func, .delimiter = &delimiter_func, .ceil = &kCeil, .floor = &kFloor};

}  // namespace

// Passes the address of a constant with static storage, so the pointer stays usable after the
// call. The pair table is not built here but at the first delimiter lookup.
void install_symbol_calls() { fnd::symbol::set_math_callables(&kCallables); }

}  // namespace morla_library::math::lr
