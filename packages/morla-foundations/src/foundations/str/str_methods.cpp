// The records of the `str` type: its constructor and its 21 methods, with
// their call wrappers and parameter lists.
#include "morla_library/foundations/str/str_methods.hpp"

#include <string>
#include <utility>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/str/str_patterns.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::str {

namespace {

using args::Args;
using cast::AcceptedTypes;
using morla_utils::err;

// The `source_path` of each record below. It views a string literal, so the records can hold it
// for the whole run of the program.
constexpr std::string_view kSource = "foundations/str";

// ---- argument casts of the string methods ---------------------------------

using FormCast = args::FnCast<NormalizationForm, &normalization_form_from_value>;
using SideCast = args::FnCast<StrSide, &trim_side_from_value>;
using ReplacementCast = args::FnCast<Replacement, &replacement_from_value>;
using CharCast = args::FnCast<char32_t, &char_from_value>;
using ToStrCast = args::FnCast<ToStrValue, &to_str_from_value>;

// The accepted types come from the cast's own `input()`, so the parameter lists need no second,
// hand-written list of what counts as a pattern.
AcceptedTypes pattern_t() { return args::StrPatternCast::input(); }
// Used for the patterns that may be left out, in trim and split, where an explicit none is
// accepted as well.
AcceptedTypes pattern_or_none_t() { return args::StrPatternOrNoneCast::input(); }

// Takes the receiver, which arrives as an ordinary argument called `self`. The wrappers that have
// a receiver call this before taking anything else, so that the positional casts after it begin
// with the first argument the user wrote between the parentheses.
SourceResult<Str> cast_self(Args& args) { return args::cast_required_arg_string(args, "self"); }

// The first positional argument converted with C, or the missing-argument
// error for `name`.
template <class C>
SourceResult<typename C::Output> first_positional(Args& args, std::string_view name) {
    // Two failures are kept apart here: a value that is present but does not convert leaves
    // through the macro with the cast's own error, while an absent one comes back as an empty
    // optional and is reported by the next line under `name`.
    MORLA_TRY_ASSIGN(std::optional<typename C::Output> v, args::take_first_positional<C>(args));
    if (!v) return err(args::detail::missing_argument_list(args, name));
    return std::move(*v);
}

// ---- call wrappers ------------------------------------------------------------

SourceResult<Value> len_call(Engine&, const Context&, Args& args) {
    // The order used here is that of the other wrappers too: receiver first, then the remaining
    // arguments, then `finish()`, and only then the work. An argument taken after `finish()` would
    // come too late for that check.
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY(args.finish());
    // This counts UTF-8 bytes, not characters: a string holding only U+00E9 gives 2. The indices
    // of `at` and `slice` are described in bytes as well, so the number can be used with them.
    return Value::from_int(static_cast<std::int64_t>(self.size()));
}

// Shared body of `first` and `last`, which differ only in the function called. The fallback stays
// an optional all the way down, so the implementation can tell an omitted default from one that is
// an empty string.
SourceResult<Value> end_cluster(Args& args, bool last) {
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY_ASSIGN(std::optional<Str> fallback, args::cast_named_arg_default_string(args));
    MORLA_TRY(args.finish());
    // Both branches move `fallback`, but only one of them runs, so it is moved from once.
    HintedResult<Str> r = last ? last_impl(self, std::move(fallback)) : first_impl(self, std::move(fallback));
    // The implementation knows no source position, so its hinted error gets the span of the whole
    // call here.
    MORLA_TRY_ASSIGN(Str out, diag::hinted_at_span(std::move(r), args.span));
    return Value::from_str(std::move(out));
}
// A record's `.call` is a plain function address and cannot carry the `last` flag, hence one thin
// function for each end.
SourceResult<Value> first_call(Engine&, const Context&, Args& args) { return end_cluster(args, false); }
SourceResult<Value> last_call(Engine&, const Context&, Args& args) { return end_cluster(args, true); }

// Unlike `first` and `last`, the default here may be a value of any type. The implementation's
// result is therefore a Value already and is returned without being wrapped as a string.
SourceResult<Value> at_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> index, args::cast_positional_arg_integer(args));
    // The integer cast yields an empty optional when there is no index, so the missing argument
    // has to be reported by hand. An index of 0 is a present value and passes this test, since the
    // optional is tested and not the number.
    if (!index) return err(args::detail::missing_argument_list(args, "index"));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    return diag::hinted_at_span(at_impl(self, *index, std::move(fallback)), args.span);
}

// Positional arguments are taken in the order the user writes them, `start` before `end`. Swapping
// the two casts would make `slice(1, 3)` read 1 as the end.
SourceResult<Value> slice_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> start, args::cast_positional_arg_integer(args));
    if (!start) return err(args::detail::missing_argument_list(args, "start"));
    // An omitted end and an explicit none both arrive as the empty optional, which `slice_impl`
    // receives as it is.
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> end, args::cast_positional_arg_integer_or_none(args));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> count, args::cast_named_arg_integer(args, "count"));
    MORLA_TRY(args.finish());
    // `end` and `count` are both handed on as given; nothing in this wrapper chooses between them
    // or turns a count into an end.
    return cast::string_result_at(slice_impl(self, *start, end, count), args.span);
}

SourceResult<Value> clusters_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY(args.finish());
    return Value::from_array(clusters_impl(self));
}

SourceResult<Value> codepoints_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY(args.finish());
    return Value::from_array(codepoints_impl(self));
}

// There is no receiver here: the character is the first positional argument, so `cast_self` must
// not be called. The parameter list likewise starts with `character` and has no self entry.
SourceResult<Value> to_unicode_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(char32_t c, first_positional<CharCast>(args, "character"));
    MORLA_TRY(args.finish());
    // A `char32_t` holds 32 unsigned bits, so widening it to 64 signed bits cannot overflow or
    // turn negative. For example, "A" gives 65.
    return Value::from_int(static_cast<std::int64_t>(c));
}

// Also without a receiver. Fitting into 32 bits does not make a number a valid character: 0xD800
// is a surrogate and 0x110000 lies past the last code point. That is why the conversion returns a
// result that can fail, and its error is given the span of the call.
SourceResult<Value> from_unicode_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::uint32_t value, args::cast_required_arg_uint32(args, "value"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Str out, diag::hinted_at_span(from_unicode_impl(value), args.span));
    return Value::from_str(std::move(out));
}

SourceResult<Value> normalize_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY_ASSIGN(std::optional<NormalizationForm> form, args::take_named<FormCast>(args, "form"));
    MORLA_TRY(args.finish());
    // The default form is applied here and stated a second time by `nfc_value` in the parameter
    // list. The wrapper does not read that list, so a change to one has to be made in the other.
    return Value::from_str(normalize_impl(self, form.value_or(NormalizationForm::Nfc)));
}

// The methods that take the receiver and one pattern.
template <class F>
SourceResult<Value> with_pattern(Args& args, F body) {
    // The receiver has to be taken before the pattern: both may be strings, so in the other order
    // the receiver could be taken for the pattern. `body` runs only after `finish()`, which means
    // that no search is done for a call with bad arguments.
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY_ASSIGN(StrPattern pattern, args::cast_required_arg_pattern(args));
    MORLA_TRY(args.finish());
    // The seven callers pass lambdas that return a plain Value, which converts to a successful
    // result here. An operation that can fail would need a body returning a SourceResult.
    return body(self, pattern);
}

SourceResult<Value> contains_call(Engine&, const Context&, Args& args) {
    return with_pattern(
        args, [](const Str& s, const StrPattern& p) { return Value::from_bool(contains_impl(s, p)); });
}
SourceResult<Value> starts_with_call(Engine&, const Context&, Args& args) {
    return with_pattern(
        args, [](const Str& s, const StrPattern& p) { return Value::from_bool(starts_with_impl(s, p)); });
}
SourceResult<Value> ends_with_call(Engine&, const Context&, Args& args) {
    return with_pattern(
        args, [](const Str& s, const StrPattern& p) { return Value::from_bool(ends_with_impl(s, p)); });
}
// The optional itself is tested, not the text in it, so a pattern that matches the empty string
// gives an empty string and not none.
SourceResult<Value> find_call(Engine&, const Context&, Args& args) {
    return with_pattern(args, [](const Str& s, const StrPattern& p) {
        std::optional<Str> r = find_impl(s, p);
        return r ? Value::from_str(std::move(*r)) : Value::none();
    });
}
SourceResult<Value> position_call(Engine&, const Context&, Args& args) {
    return with_pattern(args, [](const Str& s, const StrPattern& p) {
        std::optional<std::size_t> r = position_impl(s, p);
        // A match at the very start has position 0, which must stay distinct from no match. The
        // test is on the optional, so 0 becomes the integer 0 and only an empty optional becomes
        // none.
        return r ? Value::from_int(static_cast<std::int64_t>(*r)) : Value::none();
    });
}
SourceResult<Value> match_call(Engine&, const Context&, Args& args) {
    return with_pattern(args, [](const Str& s, const StrPattern& p) {
        std::optional<Dict> r = match_impl(s, p);
        return r ? Value::from_dict(std::move(*r)) : Value::none();
    });
}
// There is no none branch as in `match`: the result is an array whatever was found, which agrees
// with the record's `returns_array`.
SourceResult<Value> matches_call(Engine&, const Context&, Args& args) {
    return with_pattern(
        args, [](const Str& s, const StrPattern& p) { return Value::from_array(matches_impl(s, p)); });
}

// The only wrapper that passes the engine and context on. The replacement may be a function, and
// calling it for a match needs both.
SourceResult<Value> replace_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY_ASSIGN(StrPattern pattern, args::cast_required_arg_pattern(args));
    // `WithSpan` keeps the position of the replacement argument next to its value. `replace_impl`
    // receives this span as well as that of the whole call, so it can tell the two places apart.
    MORLA_TRY_ASSIGN(args::Spanned<Replacement> replacement,
                     first_positional<args::WithSpan<ReplacementCast>>(args, "replacement"));
    // An absent count stays an empty optional and means that all matches are replaced. It must not
    // be folded into 0, which is a valid count of its own.
    MORLA_TRY_ASSIGN(std::optional<std::uint64_t> count,
                     args::cast_named_arg_nonnegative_integer(args, "count"));
    MORLA_TRY(args.finish());
    // No span is added to the result here, unlike in `from_unicode_call`: the implementation was
    // given its spans as arguments and returns errors that can be passed on directly.
    MORLA_TRY_ASSIGN(Str out, replace_impl(self, engine, context, pattern, replacement.v, replacement.span,
                                           count, args.span));
    return Value::from_str(std::move(out));
}

// An absent pattern and an absent side are passed on as empty optionals, because each has a
// meaning of its own: white space for the pattern, both ends for the side. Only `repeat` is
// resolved to a plain value here.
SourceResult<Value> trim_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY_ASSIGN(std::optional<StrPattern> pattern,
                     args::cast_positional_arg_string_or_regex_or_none(args));
    MORLA_TRY_ASSIGN(std::optional<StrSide> side, args::take_named<SideCast>(args, "at"));
    MORLA_TRY_ASSIGN(std::optional<bool> repeat, args::cast_named_arg_boolean(args, "repeat"));
    MORLA_TRY(args.finish());
    // The default of true is repeated by `true_value` in the parameter list; the two have to
    // agree.
    return Value::from_str(trim_impl(self, pattern, side, repeat.value_or(true)));
}

// The pattern is optional, so this cannot go through `with_pattern`, which requires one. An empty
// optional selects splitting at whitespace.
SourceResult<Value> split_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY_ASSIGN(std::optional<StrPattern> pattern,
                     args::cast_positional_arg_string_or_regex_or_none(args));
    MORLA_TRY(args.finish());
    return Value::from_array(split_impl(self, pattern));
}

SourceResult<Value> rev_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Str self, cast_self(args));
    MORLA_TRY(args.finish());
    return Value::from_str(rev_impl(self));
}

SourceResult<Value> construct_call(Engine&, const Context&, Args& args) {
    // `str(n)` of an integer alone, the common call, skips the casting
    // machinery: the same text as the general path below.
    if (args.items.size() == 1) {
        // The shortcut needs exactly one argument, unnamed and of integer kind. `str(255)` takes
        // it and gives "255"; `str(255, base: 16)` has two items and goes the general way, as does
        // a single named argument, which still has to reach the normal checks.
        const args::Arg& only = args.items[0];
        if (!only.name && only.value.is(ValueKind::Int)) {
            // The number is copied out before the list is cleared, because `only` refers into
            // `args.items` and dangles after the next line.
            const std::int64_t n = only.value.as_int();
            // This path returns without calling `finish()`, so it empties the list itself and
            // leaves no argument behind unconsumed.
            args.items.clear();
            return Value::from_str(Str(repr::int_base_text(n, 10)));
        }
    }
    MORLA_TRY_ASSIGN(ToStrValue value, first_positional<ToStrCast>(args, "value"));
    // The base keeps its span and stays optional, so `construct_impl` can tell an omitted base
    // from an explicit 10 and has the position of the argument at hand.
    MORLA_TRY_ASSIGN(std::optional<args::Spanned<std::int64_t>> base,
                     args::cast_named_arg_base_integer(args));
    MORLA_TRY(args.finish());
    // The value is moved into the implementation and must not be used after this line.
    MORLA_TRY_ASSIGN(Str out, construct_impl(std::move(value), base));
    return Value::from_str(std::move(out));
}

// ---- parameter lists ----------------------------------------------------------

AcceptedTypes str_t() { return AcceptedTypes::of_type(ty::kStrType); }
AcceptedTypes int_t() { return AcceptedTypes::of_type(ty::kIntType); }
// This and the next three functions supply default values. Parameters hold a function's address
// rather than a Value, so a default is built when it is asked for.
Value none_value() { return Value::none(); }
Value true_value() { return Value::from_bool(true); }
Value ten_value() { return Value::from_int(10); }
// The form is given as the string a user would write, while `normalize_call` uses the enumerator
// `Nfc` for the same default.
Value nfc_value() { return Value::from_str("nfc"); }

// `qualified` has the form `Str::<method>::self_`, with the method part spelled as in the record's
// `qualified_name`.
native::ParamInfo self_p(std::string_view qualified) { return native::param_self(str_t(), qualified); }
native::ParamInfo pattern_p(std::string_view docs, std::string_view qualified) {
    return native::param_positional("pattern", pattern_t(), docs, qualified);
}
// A positional pattern that may be left out (none).
native::ParamInfo optional_pattern_p(std::string_view docs, std::string_view qualified) {
    // `param_positional` takes no default, so the entry is built first and then altered. Both
    // fields are set together: the parameter is no longer required, and none is what stands in for
    // it.
    native::ParamInfo p = native::param_positional("pattern", pattern_or_none_t(), docs, qualified);
    p.required = false;
    p.default_value = &none_value;
    return p;
}

// Shared by the six methods that search the whole string. `starts-with`, `ends-with`, `trim` and
// `split` word their pattern differently and pass their own text.
constexpr std::string_view kSearchDocs = "The pattern to search for.";

// The parameter lists are functions, and a record stores only the address of its own. The vectors
// are therefore built on request, and setting up the records does not read the `ty::` objects
// named in them.
std::vector<native::ParamInfo> len_params() { return {self_p("Str::len::self_")}; }
// The null pointer means that `default` has no default value of its own. Leaving it out is a case
// apart, which `first_call` passes on as an empty optional.
std::vector<native::ParamInfo> first_params() {
    return {self_p("Str::first::self_"),
            native::param_named("default", str_t(), "A default value to return if the string is empty.",
                                nullptr, "Str::first::default")};
}
std::vector<native::ParamInfo> last_params() {
    return {self_p("Str::last::self_"),
            native::param_named("default", str_t(), "A default value to return if the string is empty.",
                                nullptr, "Str::last::default")};
}
// `default` accepts any type, in step with `at_call`, which takes it as a raw Value, and with the
// record's `returns_any`.
std::vector<native::ParamInfo> at_params() {
    return {self_p("Str::at::self_"),
            native::param_positional("index", int_t(), "The byte index. If negative, indexes from the back.",
                                     "Str::at::index"),
            native::param_named("default", AcceptedTypes::any(),
                                "A default value to return if the index is out of bounds.", nullptr,
                                "Str::at::default")};
}
std::vector<native::ParamInfo> slice_params() {
    // Built ahead of the list because `required` and `default_value` have to be changed after
    // construction. The accepted types include none, matching the integer-or-none cast in
    // `slice_call`.
    native::ParamInfo end =
        native::param_positional("end", cast::accepted_types_of({&ty::kIntType, &ty::kNoneType}),
                                 "The end byte index (exclusive). If omitted, the whole slice until\nthe end "
                                 "of the string is extracted. "
                                 "If negative, indexes from the\nback.",
                                 "Str::slice::end");
    end.required = false;
    end.default_value = &none_value;
    return {
        self_p("Str::slice::self_"),
        native::param_positional("start", int_t(),
                                 "The start byte index (inclusive). If negative, indexes from the\nback.",
                                 "Str::slice::start"),
        std::move(end),
        native::param_named("count", int_t(),
                            "The number of bytes to extract. This is equivalent to passing\n`start + count` "
                            "as the `end` position. Mutually exclusive with\n`end`.",
                            nullptr, "Str::slice::count")};
}
std::vector<native::ParamInfo> clusters_params() { return {self_p("Str::clusters::self_")}; }
std::vector<native::ParamInfo> codepoints_params() { return {self_p("Str::codepoints::self_")}; }
// The listed type is string, which is wider than what is accepted in the end: `CharCast` must turn
// the argument into a single `char32_t`.
std::vector<native::ParamInfo> to_unicode_params() {
    return {native::param_positional("character", str_t(), "The character that should be converted.",
                                     "Str::to_unicode::character")};
}
// The listed type is integer, but the wrapper casts to 32 unsigned bits, so -1 has the right type
// and still does not fit.
std::vector<native::ParamInfo> from_unicode_params() {
    return {native::param_positional("value", int_t(), "The code point that should be converted.",
                                     "Str::from_unicode::value")};
}
std::vector<native::ParamInfo> normalize_params() {
    return {self_p("Str::normalize::self_"), native::param_named("form", normalization_form_accepted(), {},
                                                                 &nfc_value, "Str::normalize::form")};
}
std::vector<native::ParamInfo> contains_params() {
    return {self_p("Str::contains::self_"), pattern_p(kSearchDocs, "Str::contains::pattern")};
}
std::vector<native::ParamInfo> starts_with_params() {
    return {self_p("Str::starts_with::self_"),
            pattern_p("The pattern the string might start with.", "Str::starts_with::pattern")};
}
std::vector<native::ParamInfo> ends_with_params() {
    return {self_p("Str::ends_with::self_"),
            pattern_p("The pattern the string might end with.", "Str::ends_with::pattern")};
}
std::vector<native::ParamInfo> find_params() {
    return {self_p("Str::find::self_"), pattern_p(kSearchDocs, "Str::find::pattern")};
}
std::vector<native::ParamInfo> position_params() {
    return {self_p("Str::position::self_"), pattern_p(kSearchDocs, "Str::position::pattern")};
}
// The qualified names here and in the record are spelled `match_`, with an underscore, while the
// name users call is `match`. The parameter's prefix has to follow the record's spelling.
std::vector<native::ParamInfo> match_params() {
    return {self_p("Str::match_::self_"), pattern_p(kSearchDocs, "Str::match_::pattern")};
}
std::vector<native::ParamInfo> matches_params() {
    return {self_p("Str::matches::self_"), pattern_p(kSearchDocs, "Str::matches::pattern")};
}
// The types of `replacement` are listed by hand, not taken from `ReplacementCast`. A new kind of
// replacement has to be added in both places.
std::vector<native::ParamInfo> replace_params() {
    return {
        self_p("Str::replace::self_"), pattern_p(kSearchDocs, "Str::replace::pattern"),
        native::param_positional(
            "replacement", cast::accepted_types_of({&ty::kStrType, &ty::kFuncType}),
            "The string to replace the matches with or a function that gets a\ndictionary for each match and "
            "can return individual replacement\nstrings.\n\nThe dictionary passed to the function has the "
            "same "
            "shape as the\ndictionary returned by @str.match[`match`].",
            "Str::replace::replacement"),
        native::param_named("count", int_t(),
                            "If given, only the first `count` matches of the pattern are\nreplaced.", nullptr,
                            "Str::replace::count")};
}
// `at` has no default value because leaving it out selects both sides, which neither `start` nor
// `end` expresses. `repeat` does have one, the same true that `trim_call` falls back to.
std::vector<native::ParamInfo> trim_params() {
    return {
        self_p("Str::trim::self_"),
        optional_pattern_p("The pattern to search for. If `{none}`, trims white spaces.",
                           "Str::trim::pattern"),
        native::param_named("at", AcceptedTypes::of_type(ty::kAlignmentType),
                            "Can be `{start}` or `{end}` to only trim the start or end of the\nstring. If "
                            "omitted, both sides are trimmed.",
                            nullptr, "Str::trim::at"),
        native::param_named("repeat", AcceptedTypes::of_type(ty::kBoolType),
                            "Whether to repeatedly removes matches of the pattern or just once.\nDefaults to "
                            "`{true}`.",
                            &true_value, "Str::trim::repeat")};
}
std::vector<native::ParamInfo> split_params() {
    return {self_p("Str::split::self_"),
            optional_pattern_p("The pattern to split at. Defaults to whitespace.", "Str::split::pattern")};
}
std::vector<native::ParamInfo> rev_params() { return {self_p("Str::rev::self_")}; }
// The displayed default of 10 is also the base that the integer shortcut in `construct_call` uses,
// so both must change together.
std::vector<native::ParamInfo> construct_params() {
    return {
        native::param_positional("value", to_str_accepted_types(),
                                 "The value that should be converted to a string.", "Str::construct::value"),
        native::param_named("base", int_t(), "The base (radix) to display integers in, between 2 and 36.",
                            &ten_value, "Str::construct::base")};
}

// ---- result descriptions ------------------------------------------------------

AcceptedTypes returns_str_or_none() { return cast::accepted_types_of({&ty::kStrType, &ty::kNoneType}); }
// For `position`, whose wrapper returns either an integer or none.
AcceptedTypes returns_int_or_none() { return cast::accepted_types_of({&ty::kIntType, &ty::kNoneType}); }
// For `match`; `matches` returns an array and does not need it.
AcceptedTypes returns_dict_or_none() { return cast::accepted_types_of({&ty::kDictType, &ty::kNoneType}); }

}  // namespace

// ---- records ------------------------------------------------------------------

const NativeFuncRecord kStrLen = {
    .call = &len_call,
    .name = "len",
    .title = "Length",
    .docs = "The length of the string in UTF-8 encoded bytes.",
    .source_path = kSource,
    .qualified_name = "Str::len",
    .params = &len_params,
    .returns = &native::returns_int,
};
// Designated initializers have to follow the order in which the fields are declared, so a new
// field must go in at its declared place in each record.
const NativeFuncRecord kStrFirst = {
    .call = &first_call,
    .name = "first",
    .title = "First",
    .docs = "Extracts the first grapheme cluster of the string.",
    .source_path = kSource,
    .qualified_name = "Str::first",
    .params = &first_params,
    .returns = &native::returns_str,
};
const NativeFuncRecord kStrLast = {
    .call = &last_call,
    .name = "last",
    .title = "Last",
    .docs = "Extracts the last grapheme cluster of the string.",
    .source_path = kSource,
    .qualified_name = "Str::last",
    .params = &last_params,
    .returns = &native::returns_str,
};
// The result is declared as any type because a given default is returned as it is, and it need not
// be a string.
const NativeFuncRecord kStrAt = {
    .call = &at_call,
    .name = "at",
    .title = "At",
    .docs =
        "Extracts the first grapheme cluster after the specified index. Returns\nthe default value if the "
        "index is out of bounds or fails with an error\nif no default value was specified.",
    .source_path = kSource,
    .qualified_name = "Str::at",
    .params = &at_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kStrSlice = {
    .call = &slice_call,
    .name = "slice",
    .title = "Slice",
    .docs =
        "Extracts a substring of the string. Fails with an error if the start or\nend index is out of "
        "bounds.",
    .source_path = kSource,
    .qualified_name = "Str::slice",
    .params = &slice_params,
    .returns = &native::returns_str,
};
const NativeFuncRecord kStrClusters = {
    .call = &clusters_call,
    .name = "clusters",
    .title = "Clusters",
    .docs = "Returns the grapheme clusters of the string as an array of substrings.",
    .source_path = kSource,
    .qualified_name = "Str::clusters",
    .params = &clusters_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kStrCodepoints = {
    .call = &codepoints_call,
    .name = "codepoints",
    .title = "Codepoints",
    .docs = "Returns the Unicode codepoints of the string as an array of substrings.",
    .source_path = kSource,
    .qualified_name = "Str::codepoints",
    .params = &codepoints_params,
    .returns = &native::returns_array,
};
// `name` is what a document writes, with a hyphen; `qualified_name` uses an underscore and is the
// prefix of the parameter's qualified name.
const NativeFuncRecord kStrToUnicode = {
    .call = &to_unicode_call,
    .name = "to-unicode",
    .title = "To Unicode",
    .docs = "Converts a character into its corresponding code point.",
    .source_path = kSource,
    .qualified_name = "Str::to_unicode",
    .params = &to_unicode_params,
    .returns = &native::returns_int,
};
const NativeFuncRecord kStrFromUnicode = {
    .call = &from_unicode_call,
    .name = "from-unicode",
    .title = "From Unicode",
    .docs = "Converts a unicode code point into its corresponding string.",
    .source_path = kSource,
    .qualified_name = "Str::from_unicode",
    .params = &from_unicode_params,
    .returns = &native::returns_str,
};
const NativeFuncRecord kStrNormalize = {
    .call = &normalize_call,
    .name = "normalize",
    .title = "Normalize",
    .docs = "Normalizes the string to the given Unicode normal form.",
    .source_path = kSource,
    .qualified_name = "Str::normalize",
    .params = &normalize_params,
    .returns = &native::returns_str,
};
const NativeFuncRecord kStrContains = {
    .call = &contains_call,
    .name = "contains",
    .title = "Contains",
    .docs = "Whether the string contains the specified pattern.",
    .source_path = kSource,
    .qualified_name = "Str::contains",
    .params = &contains_params,
    .returns = &native::returns_bool,
};
const NativeFuncRecord kStrStartsWith = {
    .call = &starts_with_call,
    .name = "starts-with",
    .title = "Starts With",
    .docs = "Whether the string starts with the specified pattern.",
    .source_path = kSource,
    .qualified_name = "Str::starts_with",
    .params = &starts_with_params,
    .returns = &native::returns_bool,
};
const NativeFuncRecord kStrEndsWith = {
    .call = &ends_with_call,
    .name = "ends-with",
    .title = "Ends With",
    .docs = "Whether the string ends with the specified pattern.",
    .source_path = kSource,
    .qualified_name = "Str::ends_with",
    .params = &ends_with_params,
    .returns = &native::returns_bool,
};
const NativeFuncRecord kStrFind = {
    .call = &find_call,
    .name = "find",
    .title = "Find",
    .docs =
        "Searches for the specified pattern in the string and returns the first\nmatch as a string or "
        "`{none}` if there is no match.",
    .source_path = kSource,
    .qualified_name = "Str::find",
    .params = &find_params,
    .returns = &returns_str_or_none,
};
const NativeFuncRecord kStrPosition = {
    .call = &position_call,
    .name = "position",
    .title = "Position",
    .docs =
        "Searches for the specified pattern in the string and returns the index\nof the first match as an "
        "integer or `{none}` if there is no match.",
    .source_path = kSource,
    .qualified_name = "Str::position",
    .params = &position_params,
    .returns = &returns_int_or_none,
};
const NativeFuncRecord kStrMatch = {
    .call = &match_call,
    .name = "match",
    .title = "Match",
    .docs =
        "Searches for the specified pattern in the string and returns a\ndictionary with details about the "
        "first match or `{none}` if there is no\nmatch.",
    .source_path = kSource,
    .qualified_name = "Str::match_",
    .params = &match_params,
    .returns = &returns_dict_or_none,
};
const NativeFuncRecord kStrMatches = {
    .call = &matches_call,
    .name = "matches",
    .title = "Matches",
    .docs =
        "Searches for the specified pattern in the string and returns an array of\ndictionaries with details "
        "about all matches. For details about the\nreturned dictionaries, see @str.match[above].",
    .source_path = kSource,
    .qualified_name = "Str::matches",
    .params = &matches_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kStrReplace = {
    .call = &replace_call,
    .name = "replace",
    .title = "Replace",
    .docs =
        "Replace at most `count` occurrences of the given pattern with a\nreplacement string or function "
        "(beginning from the start). If no count\nis given, all occurrences are replaced.",
    .source_path = kSource,
    .qualified_name = "Str::replace",
    .params = &replace_params,
    .returns = &native::returns_str,
};
const NativeFuncRecord kStrTrim = {
    .call = &trim_call,
    .name = "trim",
    .title = "Trim",
    .docs =
        "Removes matches of a pattern from one or both sides of the string, once\nor repeatedly and returns "
        "the resulting string.",
    .source_path = kSource,
    .qualified_name = "Str::trim",
    .params = &trim_params,
    .returns = &native::returns_str,
};
const NativeFuncRecord kStrSplit = {
    .call = &split_call,
    .name = "split",
    .title = "Split",
    .docs = "Splits a string at matches of a specified pattern and returns an array\nof the resulting parts.",
    .source_path = kSource,
    .qualified_name = "Str::split",
    .params = &split_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kStrRev = {
    .call = &rev_call,
    .name = "rev",
    .title = "Reverse",
    .docs = "Reverses the string.",
    .source_path = kSource,
    .qualified_name = "Str::rev",
    .params = &rev_params,
    .returns = &native::returns_str,
};
// This record carries the type's own name, `str`, and is handed out by `constructor_record`
// instead of being listed in `str_scope`.
const NativeFuncRecord kStrConstruct = {
    .call = &construct_call,
    .name = "str",
    .title = "Construct",
    .docs = "Converts a value to a string.",
    .source_path = kSource,
    .qualified_name = "Str::construct",
    .params = &construct_params,
    .returns = &native::returns_str,
};

// The pointer refers to a constant with static storage: it is never null, and the caller must not
// free it.
const NativeFuncRecord* constructor_record() { return &kStrConstruct; }

// Builds a new scope on each call and returns it by value, so a caller can change its copy without
// affecting others.
scope::Scope str_scope() {
    scope::Scope s;
    // A method becomes reachable through the scope only by being listed here; a record alone is
    // not enough. A new method needs a wrapper, a parameter list, a record and an entry in this
    // list. The list holds pointers, so the records are not copied for the loop.
    for (const NativeFuncRecord* r :
         {&kStrLen,        &kStrFirst,     &kStrLast,        &kStrAt,        &kStrSlice,    &kStrClusters,
          &kStrCodepoints, &kStrToUnicode, &kStrFromUnicode, &kStrNormalize, &kStrContains, &kStrStartsWith,
          &kStrEndsWith,   &kStrFind,      &kStrPosition,    &kStrMatch,     &kStrMatches,  &kStrReplace,
          &kStrTrim,       &kStrSplit,     &kStrRev}) {
        s.define_native(*r);
    }
    return s;
}

}  // namespace morla_library::foundations::str
