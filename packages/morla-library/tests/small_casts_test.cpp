// The small casts and shared routines: the fit of images, the line-number
// scope, string-or-content, the non-zero step, the source of `eval`, paths,
// the results of native bodies, a type's constructor, the integer power and
// the plain text of content.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/numbers/calc.hpp"
#include "morla_library/foundations/numbers/int.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/scope/foundations.hpp"
#include "morla_library/foundations/str/str_methods.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/visualize/image.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
using fnd::Value;
using morla_library::diag::HintedResult;
using native_test::I;
using native_test::S;
using native_test::Sym;

// A success turns into the text "ok", which matches no expected message, so an unexpected success
// fails the comparison without error() being read.
template <class T>
std::string message_of(const HintedResult<T>& r) {
    return r.is_err() ? r.error().message().to_string() : "ok";
}

TEST(SmallCasts, ImageFitNamesTheThreeStrings) {
    using morla_library::visualize::image::image_fit_from_value;
    using morla_library::visualize::image::ImageFit;
    EXPECT_EQ(image_fit_from_value(S("cover")).value(), ImageFit::Cover);
    EXPECT_EQ(image_fit_from_value(S("stretch")).value(), ImageFit::Stretch);
    // Exact names only.
    EXPECT_EQ(message_of(image_fit_from_value(S("Cover"))), R"(expected "cover", "contain", or "stretch")");
    // A string that is not one of the names gets the list alone, as above; a value of another type
    // is also told what was found.
    EXPECT_EQ(message_of(image_fit_from_value(I(1))),
              R"(expected "cover", "contain", or "stretch", found integer)");
    const fnd::cast::AcceptedTypes accepted = fnd::enums::enum_accepted<ImageFit>();
    ASSERT_EQ(accepted.items().size(), 3u);
    // Index 1 is contain, the middle name of the list in the messages. The text keeps the line
    // breaks of the documentation, so rewrapping that documentation changes this string.
    EXPECT_EQ(accepted.items()[1].docs(),
              "The image should be fully contained in the area (preserves aspect\nratio; doesn't crop the "
              "image; one dimension can be narrower than\nspecified).");
}

TEST(SmallCasts, LineNumberingScope) {
    using morla_library::model::par::line_number_scope_from_value;
    using morla_library::model::par::LineNumberingScope;
    EXPECT_EQ(line_number_scope_from_value(S("page")).value(), LineNumberingScope::Page);
    EXPECT_EQ(line_number_scope_from_value(S("document")).value(), LineNumberingScope::Document);
    EXPECT_EQ(message_of(line_number_scope_from_value(Value::none())),
              R"(expected "document" or "page", found none)");
    const fnd::cast::AcceptedTypes accepted = fnd::enums::enum_accepted<LineNumberingScope>();
    ASSERT_EQ(accepted.items().size(), 2u);
    EXPECT_EQ(accepted.items()[1].docs(),
              "Indicates that the line number counter should be reset at the start of\nevery new page.");
}

// A paragraph's limits and indent hash as the dictionaries they convert
// to, whichever parts are present.
TEST(SmallCasts, ParDictionaryFieldsHashAsTheirDictionaries) {
    namespace par = morla_library::model::par;
    using morla_library::layout::Abs;
    using morla_library::layout::Em;
    using morla_library::layout::Length;
    using morla_library::layout::Ratio;
    using morla_library::layout::Rel;
    const auto of_value = [](const Value& v) {
        morla_utils::Hasher h;
        fnd::value_hash(v, h);
        return h.finish128();
    };
    // Runs the direct hash function on a fresh hasher, as of_value does for the converted
    // dictionary, so the two 128-bit results can be compared.
    const auto hashed = [](const auto& x, auto hash) {
        morla_utils::Hasher h;
        hash(x, h);
        return h.finish128();
    };
    const Length pt = Length::from_abs(Abs::pt(0.5));
    const Length em = Length::from_em(Em(-0.25));
    const Rel ratio = Rel::from_ratio(Ratio(2.0 / 3.0));
    const Rel mixed{Ratio(1.5), pt};
    // A zero with its sign bit set: it equals plain zero, so it must hash the same although its
    // bits differ.
    const Length negative_zero = Length::from_abs(Abs::raw(-0.0));
    const std::vector<par::JustificationLimits> limits{
        {},
        {par::Bounds<Rel>{ratio, mixed}, std::nullopt},
        {std::nullopt, par::Bounds<Length>{em, pt}},
        {par::Bounds<Rel>{Rel::from_length(em), ratio}, par::Bounds<Length>{Length(), pt}},
        par::justification_limits_default(),
        // Equal to the default: a zero's sign does not count.
        {par::justification_limits_default().spacing, par::Bounds<Length>{negative_zero, Length()}},
    };
    std::vector<morla_utils::Hash128> seen;
    for (const par::JustificationLimits& j : limits) {
        const morla_utils::Hash128 h = hashed(j, par::justification_limits_hash);
        // If a field were added to the dictionary but not to the hash function, the two would
        // disagree here.
        EXPECT_EQ(h, of_value(par::justification_limits_to_value(j)));
        seen.push_back(h);
    }
    // An absent flag and an explicit false are different inputs and have to hash apart.
    const std::vector<par::FirstLineIndent> indents{{},
                                                    {pt, std::nullopt},
                                                    {std::nullopt, true},
                                                    {std::nullopt, false},
                                                    {em, true},
                                                    par::first_line_indent_default(),
                                                    {negative_zero, false}};
    for (const par::FirstLineIndent& f : indents) {
        const morla_utils::Hash128 h = hashed(f, par::first_line_indent_hash);
        EXPECT_EQ(h, of_value(par::first_line_indent_to_value(f)));
        seen.push_back(h);
    }
    // Distinct values, distinct hashes (the empty ones are both an empty
    // dictionary, the zeros of either sign alike).
    std::sort(seen.begin(), seen.end(),
              [](const auto& a, const auto& b) { return a.to_u128() < b.to_u128(); });
    // unique drops only adjacent repeats, hence the sort. Six limits and seven indents give 13
    // hashes. Three are repeats: the two empty ones agree, and each signed zero agrees with its
    // default, so 13 - 3 = 10.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 10);
}

TEST(SmallCasts, StrOrContent) {
    using fnd::cast::str_or_content_from_value;
    // std::get throws if the result holds content, so this also checks that the text stayed a
    // string.
    auto text = [](Value v) { return std::get<fnd::Str>(str_or_content_from_value(std::move(v)).value()); };
    EXPECT_EQ(text(S("ab")), "ab");
    EXPECT_EQ(text(Sym(U'\u2212')), "\u2212");

    auto none = str_or_content_from_value(Value::none());
    ASSERT_TRUE(none.is_ok());
    // None gives the shared empty content itself and not a new empty one, which the pointer
    // comparison tells apart.
    EXPECT_TRUE(std::get<fnd::content::Content>(none.value()).ptr_eq(fnd::content::Content::empty()));
    const fnd::content::Content body = fnd::cast::content_from_value(S("x")).value();
    auto content = str_or_content_from_value(Value::from_content(body));
    ASSERT_TRUE(content.is_ok());
    EXPECT_TRUE(std::get<fnd::content::Content>(content.value()).ptr_eq(body));

    EXPECT_EQ(message_of(str_or_content_from_value(I(3))), "expected string or content, found integer");
}

TEST(SmallCasts, NonzeroStep) {
    using fnd::int_::nonzero_step_from_value;
    // Negative steps are allowed. Zero fails with a message about the value, 1.5 with one about
    // the type: a float is not rounded to an integer.
    EXPECT_EQ(nonzero_step_from_value(I(-2)).value(), -2);
    EXPECT_EQ(message_of(nonzero_step_from_value(I(0))), "number must not be zero");
    EXPECT_EQ(message_of(nonzero_step_from_value(native_test::F(1.5))), "expected integer, found float");
}

TEST(SmallCasts, EvalSourceCopiesTheText) {
    using fnd::eval_source_from_value;
    EXPECT_EQ(eval_source_from_value(S("1 + 1")).value(), "1 + 1");
    EXPECT_EQ(eval_source_from_value(Sym(U'x')).value(), "x");
    EXPECT_EQ(message_of(eval_source_from_value(Value::none())), "expected string, found none");
}

TEST(SmallCasts, PathOrStrTakesASymbolsText) {
    auto r = fnd::path::path_or_str_from_value(Sym(U'a'));
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(std::get<fnd::Str>(r.value()), "a");
    EXPECT_EQ(message_of(fnd::path::path_or_str_from_value(I(1))), "expected path or string, found integer");
}

TEST(SmallCasts, ResultsAtASpan) {
    using namespace fnd::cast;
    const morla_syntax::Span at = native_test::sp(77);
    auto str = string_result_at(fnd::Str("ab"), at);
    ASSERT_TRUE(str.is_ok());
    EXPECT_EQ(str.value().as_str(), "ab");
    auto array = array_result_at(fnd::Array{I(1)}, at);
    ASSERT_TRUE(array.is_ok());
    EXPECT_EQ(native_test::repr(array.value()), "(1,)");
    auto bytes = bytes_result_at(fnd::bytes::Bytes(std::vector<std::uint8_t>{1, 2}), at);
    ASSERT_TRUE(bytes.is_ok());
    EXPECT_EQ(bytes.value().as_bytes().size(), 2u);

    // A plain error has no place of its own. The routine wraps it in a list of one diagnostic and
    // adds the span it was given, here 77, with no hints or trace.
    auto failed = array_result_at(morla_utils::err(morla_library::diag::HintedString("out of bounds")), at);
    ASSERT_TRUE(failed.is_err());
    ASSERT_EQ(failed.error().size(), 1u);
    const morla_library::diag::Diagnostic& d = failed.error()[0];
    EXPECT_EQ(d.message, "out of bounds");
    EXPECT_EQ(d.span.span, at);
    EXPECT_TRUE(d.hints.empty());
    EXPECT_TRUE(d.trace.empty());
}

// The slices of all three types fail through that one routine.
TEST(SmallCasts, SlicesFailAtTheCall) {
    // Three values of length 3, one per type, each sliced from 0 to 4, so the end lies one past
    // the length. The temporaries in the braces live until the loop ends, so self stays valid.
    for (const Value& self : {S("abc"), native_test::Arr({I(1), I(2), I(3)}),
                              Value::from_bytes(fnd::bytes::Bytes(std::vector<std::uint8_t>{1, 2, 3}))}) {
        const fnd::ty::TypeRecord& type = fnd::value_type(self);
        // slice is looked up by name in the scope of the type, and its native record is then
        // called directly, so self has to be passed as the first positional argument.
        const fnd::scope::Binding* slice = fnd::ty::type_scope(type).get("slice");
        ASSERT_TRUE(slice) << type.name;
        fnd::args::Args args = native_test::ArgsBuilder().pos(self).pos(I(0)).pos(I(4)).build();
        auto r = native_test::call_native(slice->value.as_func().native_record(), args);
        ASSERT_TRUE(r.is_err()) << type.name;
        EXPECT_EQ(r.error()[0].span.span, native_test::sp(native_test::kListSpan)) << type.name;
    }
}

TEST(TypeConstructor, OnceAndShared) {
    auto ctor = fnd::ty::type_constructor_func(fnd::ty::kStrType);
    ASSERT_TRUE(ctor.is_ok());
    // Compares addresses: the function must refer to the type's own record and not to a copy.
    EXPECT_EQ(&ctor.value().native_record(), fnd::ty::kStrType.constructor());

    // Many first users at once all get the same record.
    std::vector<const fnd::native::NativeFuncRecord*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // i is copied because the loop goes on changing it; seen is captured by reference to
        // receive the result.
        threads.emplace_back([&, i] {
            auto f = fnd::ty::type_constructor_func(fnd::ty::kBytesType);
            if (f.is_ok()) seen[i] = &f.value().native_record();
        });
    }
    // The join comes before seen is read: it orders the writes before the reads, and destroying a
    // thread that is still joinable would end the program.
    for (std::thread& t : threads) t.join();
    for (const auto* r : seen) EXPECT_EQ(r, fnd::ty::kBytesType.constructor());

    auto none = fnd::ty::type_constructor_func(fnd::ty::kBoolType);
    ASSERT_TRUE(none.is_err());
    EXPECT_EQ(none.error(), "type boolean does not have a constructor");
    // A called type goes the same way.
    auto called = fnd::func::func_from_value(Value::from_type(fnd::ty::Type(fnd::ty::kNoneType)));
    EXPECT_EQ(message_of(called), "type none does not have a constructor");
}

TEST(FloatPowi, SquaresAndSpecialCases) {
    using fnd::calc::float_powi;
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    // The extreme exponents need care. For the smallest, -2147483648, the positive counterpart
    // does not fit in 32 bits; 2 to that power is far below the smallest double, so the result is
    // 0. The largest, 2147483647, is odd, so -1 stays -1.
    struct Case {
        double x;
        std::int32_t n;
        double want;
    } cases[] = {
        {2.0, -2, 0.25},
        {3.0, 5, 243.0},
        {-2.0, 3, -8.0},
        {2.0, -1, 0.5},
        {1.5, 0, 1.0},
        {kNan, 0, 1.0},  // an exponent of 0 gives 1 for every base
        {kNan, 3, 0.0},  // a NaN result is 0
        {kNan, -1, 0.0},
        {2.0, std::numeric_limits<std::int32_t>::min(), 0.0},
        {-1.0, std::numeric_limits<std::int32_t>::max(), -1.0},
    };
    // Exact comparison works because the expected values are exact in binary. A NaN result would
    // fail it, as NaN equals nothing, so the NaN cases do show the replacement by 0.
    for (const Case& c : cases) EXPECT_EQ(float_powi(c.x, c.n), c.want) << c.x << "^" << c.n;
    // 1e200 squared is 1e400, beyond the range of double. The overflow stays infinite; unlike NaN
    // it is not turned into 0.
    EXPECT_TRUE(std::isinf(float_powi(1e200, 2)));
}

TEST(ContentPlainText, WalksTheWholeContent) {
    using fnd::content::Content;
    Content a = fnd::cast::content_from_value(S("ab")).value();
    Content minus = fnd::cast::content_from_value(Sym(U'\u2212')).value();
    // The empty piece in the middle must add nothing, not even a separator, so the text is "ab"
    // followed directly by the minus sign.
    Content both = fnd::content::content_sequence_of_three(a, Content::empty(), minus);
    EXPECT_EQ(fnd::content::content_plain_text(both), "ab\u2212");
    EXPECT_EQ(fnd::content::content_plain_text(Content::empty()), "");
}

}  // namespace
