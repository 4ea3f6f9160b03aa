// The alphabet and size functions of math.
#include "morla_library/math/style.hpp"

#include <string_view>
#include <vector>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/math.hpp"

namespace morla_library::math::style {

namespace fnd = foundations;
using equation::MathAlphabet;
using equation::MathSize;
using fnd::Value;
using fnd::content::Content;
using fnd::native::ParamInfo;

namespace {

// Reaches the records below through MORLA_MATH_STYLE_FUNC, so they name the same source.
constexpr std::string_view kSource = "math/style";

// The body styled with the one property `Make` gives.
template <auto Make>
diag::SourceResult<Value> style_call(engine::Engine&, const fnd::context::Context&, fnd::args::Args& args) {
    // `Make` is a template argument so that each style becomes a plain function whose address fits
    // the `call` field of a record, with no state to carry along.
    MORLA_TRY_ASSIGN(Content body, fnd::args::expect_positional<fnd::args::ContentCast>(args, "body"));
    // Rejects surplus arguments. It has to come after the last argument is taken, or valid ones
    // would count as surplus.
    MORLA_TRY(args.finish());
    // Make runs anew on each call and yields one property, so other styles on the body are left
    // alone and the functions can be nested, as in bold(sans(x)).
    return Value::from_content(fnd::styles::content_styled(std::move(body), Make()));
}

// The body at the size, cramped as asked (by default as the size is).
template <MathSize Size, bool CrampedByDefault>
diag::SourceResult<Value> size_call(engine::Engine&, const fnd::context::Context&, fnd::args::Args& args) {
    MORLA_TRY_ASSIGN(Content body, fnd::args::expect_positional<fnd::args::ContentCast>(args, "body"));
    // Stays empty when the argument is not given, which keeps an explicit false apart from no
    // choice at all.
    MORLA_TRY_ASSIGN(std::optional<bool> cramped,
                     fnd::args::take_named<fnd::args::BoolCast>(args, "cramped"));
    MORLA_TRY(args.finish());
    // Size and crampedness are separate properties, so the body is wrapped twice, first with the
    // size and then with the crampedness.
    Content sized = fnd::styles::content_styled(std::move(body), equation::math_size_property(Size));
    // With the defaults set below, script(x) is cramped, script(x, cramped: false) is not, and
    // display(x) is not unless asked.
    return Value::from_content(fnd::styles::content_styled(
        std::move(sized), equation::cramped_property(cramped.value_or(CrampedByDefault))));
}

// Shared by the parameter lists of both families, whose `body` takes content.
fnd::cast::AcceptedTypes content_type() { return fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType); }

// The name is passed by reference because a std::string_view cannot itself be a template argument
// in C++20. A reference needs an object with static storage, hence the named constants further
// down.
template <std::string_view const& Qualified>
std::vector<ParamInfo> style_params() {
    return {fnd::native::param_positional("body", content_type(), "The content to style.", Qualified)};
}

// A parameter's default is given as a function that makes the value, so the two possible defaults
// need one function each.
Value cramped_true() { return Value::from_bool(true); }
Value cramped_false() { return Value::from_bool(false); }

// CrampedByDefault must be the flag that size_call is instantiated with, or the documented default
// would differ from the real one. MORLA_MATH_SIZE_RECORD passes the same argument to both.
template <std::string_view const& Body, std::string_view const& Cramped, bool CrampedByDefault>
std::vector<ParamInfo> size_params() {
    return {
        fnd::native::param_positional("body", content_type(), "The content to size.", Body),
        fnd::native::param_named("cramped", fnd::cast::AcceptedTypes::of_type(fnd::ty::kBoolType),
                                 "Whether to impose a height restriction for exponents, like regular sub- "
                                 "and superscripts do.",
                                 CrampedByDefault ? &cramped_true : &cramped_false, Cramped)};
}

// The qualified parameter names, as templates take them.
constexpr std::string_view kUprightBody = "upright::body", kItalicBody = "italic::body",
                           kBoldBody = "bold::body", kSerifBody = "serif::body", kSansBody = "sans::body",
                           kScrBody = "scr::body", kCalBody = "cal::body", kFrakBody = "frak::body",
                           kMonoBody = "mono::body", kBbBody = "bb::body", kDisplayBody = "display::body",
                           kDisplayCramped = "display::cramped", kInlineBody = "inline::body",
                           kInlineCramped = "inline::cramped", kScriptBody = "script::body",
                           kScriptCramped = "script::cramped", kSscriptBody = "sscript::body",
                           kSscriptCramped = "sscript::cramped";

// The record macro finds these arrays by pasting `Keywords` onto the record's name, so kUpright
// needs kUprightKeywords; renaming one without the other does not compile. The words are the LaTeX
// commands for the same style, without the backslash.
constexpr std::string_view kUprightKeywords[] = {"mathup"};
constexpr std::string_view kItalicKeywords[] = {"mathit"};
constexpr std::string_view kBoldKeywords[] = {"mathbf"};
constexpr std::string_view kSerifKeywords[] = {"mathrm"};
constexpr std::string_view kSansKeywords[] = {"mathsf"};
// Two keywords here and for `cal`: the LaTeX command and the name of the letter style, which tells
// the two script alphabets apart.
constexpr std::string_view kScrKeywords[] = {"mathscr", "roundhand"};
constexpr std::string_view kCalKeywords[] = {"mathcal", "chancery"};
constexpr std::string_view kFrakKeywords[] = {"mathfrak"};
constexpr std::string_view kMonoKeywords[] = {"mathtt"};
constexpr std::string_view kBbKeywords[] = {"mathbb"};
constexpr std::string_view kDisplayKeywords[] = {"displaystyle"};
// LaTeX calls the inline size text style, as does MathSize::Text, which the `inline` record uses.
constexpr std::string_view kInlineKeywords[] = {"textstyle"};
constexpr std::string_view kScriptKeywords[] = {"scriptstyle"};
constexpr std::string_view kSscriptKeywords[] = {"scriptscriptstyle"};

// Turns an alphabet into a function without parameters, the shape style_call expects of `Make`.
// Its instances share one property, so the alphabets are alternatives to each other, while bold
// and italic are set separately.
template <MathAlphabet A>
fnd::styles::Property alphabet() {
    return equation::math_alphabet_property(A);
}

}  // namespace

// One record of the family; `call` and `params` tell the function apart.
#define MORLA_MATH_STYLE_FUNC(var, fname, ftitle, fdocs, call_fn, params_fn) \
    const fnd::native::NativeFuncRecord var = {                              \
        .call = call_fn,                                                     \
        .name = fname,                                                       \
        .title = ftitle,                                                     \
        .docs = fdocs,                                                       \
        .keywords = var##Keywords,                                           \
        .source_path = kSource,                                              \
        .qualified_name = fname,                                             \
        .params = params_fn,                                                 \
        .returns = &returns_content,                                         \
    };
// `make` ends up as a template argument, so it must be a constant: the address of an `alphabet`
// instance or a lambda without captures.
#define MORLA_MATH_STYLE_RECORD(var, fname, ftitle, fdocs, make, body) \
    MORLA_MATH_STYLE_FUNC(var, fname, ftitle, fdocs, &style_call<make>, &style_params<body>)
// The outer parentheses are needed because the preprocessor would otherwise split the arguments at
// the commas inside the angle brackets. The style variant has just one template argument and does
// without them.
#define MORLA_MATH_SIZE_RECORD(var, fname, ftitle, fdocs, size, cramped, body, cramped_param) \
    MORLA_MATH_STYLE_FUNC(var, fname, ftitle, fdocs, (&size_call<size, cramped>),             \
                          (&size_params<body, cramped_param, cramped>))

// Upright and italic set the same property to opposite values, and bold has one of its own; the
// records from `serif` to `bb` choose an alphabet. The four size records follow, with `display`
// and `inline` uncramped by default and `script` and `sscript` cramped, as sub- and superscript
// sizes.
MORLA_MATH_STYLE_RECORD(
    kUpright, "upright", "Upright",
    "Upright (non-italic) font style in math.\n\n```example\n$upright(A) != A$\n```",
    [] { return equation::italic_property(false); }, kUprightBody)
MORLA_MATH_STYLE_RECORD(
    kItalic, "italic", "Italic",
    "Italic font style in math.\n\nFor roman letters and greek lowercase letters, this is "
    "already the default.",
    [] { return equation::italic_property(true); }, kItalicBody)
MORLA_MATH_STYLE_RECORD(
    kBold, "bold", "Bold", "Bold font style in math.\n\n```example\n$ bold(A) := B^+ $\n```",
    [] { return equation::bold_property(true); }, kBoldBody)
MORLA_MATH_STYLE_RECORD(kSerif, "serif", "Serif",
                        "Serif (roman) font style in math.\n\nThis is already the default.",
                        &alphabet<MathAlphabet::Serif>, kSerifBody)
MORLA_MATH_STYLE_RECORD(kSans, "sans", "Sans Serif",
                        "Sans-serif font style in math.\n\n```example\n$ sans(A B C) $\n```",
                        &alphabet<MathAlphabet::Sans>, kSansBody)
MORLA_MATH_STYLE_RECORD(
    kScr, "scr", "Script Style",
    "Script (roundhand) font style in math.\n\nFonts can tell it from `cal` through Unicode "
    "variation sequences, which only a few math fonts support, or through a font feature "
    "such as stylistic set 1:\n\n```example\n#let scr(it) = text(\n  stylistic-set: 1,\n  "
    "$cal(it)$,\n)\n\nWe establish $scr(P) != cal(P)$.\n```",
    &alphabet<MathAlphabet::Scr>, kScrBody)
MORLA_MATH_STYLE_RECORD(
    kCal, "cal", "Calligraphic",
    "Calligraphic (chancery) font style in math.\n\nThis is the default calligraphic/script "
    "style for most math fonts.\n\n```example\nLet $cal(P)$ be the set of ...\n```",
    &alphabet<MathAlphabet::Cal>, kCalBody)
MORLA_MATH_STYLE_RECORD(kFrak, "frak", "Fraktur",
                        "Fraktur font style in math.\n\n```example\n$ frak(P) $\n```",
                        &alphabet<MathAlphabet::Frak>, kFrakBody)
MORLA_MATH_STYLE_RECORD(kMono, "mono", "Monospace",
                        "Monospace font style in math.\n\n```example\n$ mono(x + y = z) $\n```",
                        &alphabet<MathAlphabet::Mono>, kMonoBody)
MORLA_MATH_STYLE_RECORD(kBb, "bb", "Blackboard Bold",
                        "Blackboard bold (double-struck) font style in math.\n\nFor uppercase latin letters, "
                        "blackboard bold is additionally available through symbols of the form `NN` and "
                        "`RR`.\n\n```example\n$ bb(b) $\n$ bb(N) = NN $\n$ f: NN -> RR $\n```",
                        &alphabet<MathAlphabet::Bb>, kBbBody)

MORLA_MATH_SIZE_RECORD(kDisplay, "display", "Display Size",
                       "Forced display style in math.\n\nThis is the normal size for block equations.\n\n"
                       "```example\n$sum_i x_i/2 = display(sum_i x_i/2)$\n```",
                       MathSize::Display, false, kDisplayBody, kDisplayCramped)
MORLA_MATH_SIZE_RECORD(kInline, "inline", "Inline Size",
                       "Forced inline (text) style in math.\n\nThis is the normal size for inline equations."
                       "\n\n```example\n$ sum_i x_i/2\n    = inline(sum_i x_i/2) $\n```",
                       MathSize::Text, false, kInlineBody, kInlineCramped)
MORLA_MATH_SIZE_RECORD(kScript, "script", "Script Size",
                       "Forced script style in math.\n\nThis is the smaller size used in powers or sub- or "
                       "superscripts.\n\n```example\n$sum_i x_i/2 = script(sum_i x_i/2)$\n```",
                       MathSize::Script, true, kScriptBody, kScriptCramped)
MORLA_MATH_SIZE_RECORD(
    kSscript, "sscript", "Script-Script Size",
    "Forced second script style in math.\n\nThis is the smallest size, used in second-level "
    "sub- and superscripts (script of the script).\n\n```example\n$sum_i x_i/2 = "
    "sscript(sum_i x_i/2)$\n```",
    MathSize::ScriptScript, true, kSscriptBody, kSscriptCramped)

#undef MORLA_MATH_SIZE_RECORD
#undef MORLA_MATH_STYLE_RECORD
#undef MORLA_MATH_STYLE_FUNC

}  // namespace morla_library::math::style
