// The compile with math fallback on hand-written documents with marks: the
// documents define their own dvx-math, which fails on chosen formulas, and
// dvx-math-src, which shows the source.
#include "dorvex_engine/math_fallback.hpp"

#include <string>

#include <gtest/gtest.h>

#include "dorvex_emit/math/formulas.hpp"
#include "dorvex_emit/math/guard.hpp"

namespace dorvex_engine {
namespace {

using dorvex_emit::Document;

constexpr std::string_view kPrelude =
    "#let dvx-kavrin-scope = (:)\n"
    "#let dvx-math(block: false, alt: none, body) = body\n"
    "#let dvx-math-src(tex, block: false) = raw(tex)\n";

// A document of paragraphs, each either text or a formula; a formula whose
// math text is "fail" calls an unknown function.
Document document(std::initializer_list<std::string_view> parts) {
    dorvex_emit::mrl::Fragment body;
    body.text = kPrelude;
    std::uint64_t n = 0;
    for (std::string_view p : parts) {
        if (p.starts_with("$")) {
            const std::string tex(p.substr(1));
            dorvex_emit::math::write_math(body, tex, tex == "bad" ? "nosuchfn(x)" : tex, false, std::nullopt,
                                          n++);
        } else {
            body.text += p;
        }
        body.text += "\n\n";
    }
    Document doc;
    doc.text = std::move(body.text);
    doc.marks = std::move(body.marks);
    return doc;
}

struct Counted {
    int compiles = 0;
    DocumentCompiler compiler() {
        return [this](const Document& d) {
            ++compiles;
            return dorvex_render::compile_with_world(d.text, {},
                                                     dorvex_render::RenderSettings{.system_fonts = false});
        };
    }
};

TEST(MathFallback, OneFailingFormulaIsPutBackAsSource) {
    dorvex_emit::math::clear_math_guard_cache();
    Document doc = document({"Before", "$x", "$bad", "$y", "After"});
    Counted c;
    const CompileResult r = compile_with_math_fallback(doc, c.compiler());
    ASSERT_TRUE(r.is_ok()) << r.error().message;
    EXPECT_EQ(c.compiles, 2);
    EXPECT_EQ(dorvex_emit::math::formula_slot_count(doc.warnings), 1u);
    EXPECT_NE(doc.text.find("#dvx-math-src(\"bad\")"), std::string::npos);
    ASSERT_EQ(doc.marks.size(), 2u);
    for (const auto& m : doc.marks) EXPECT_EQ(doc.text.substr(m.span.start, 10), "#dvx-math(");
    // Later renders write it as source at once.
    EXPECT_EQ(dorvex_emit::math::math_guard_cached("bad")->kind,
              dorvex_emit::math::MathVerdict::Kind::TypesetFailed);
}

TEST(MathFallback, TwoFailingFormulasAreBothPutBack) {
    Document doc = document({"$bad", "middle", "$x", "$bad"});
    doc.warnings.push_back(dorvex_core::Warning::MathFallback{1});  // one refused by the guard
    Counted c;
    const CompileResult r = compile_with_math_fallback(doc, c.compiler());
    ASSERT_TRUE(r.is_ok()) << r.error().message;
    // Evaluation stops at the first: pass 2 meets the second and puts every
    // formula back, so pass 3 has none.
    EXPECT_EQ(c.compiles, 3);
    EXPECT_EQ(dorvex_emit::math::formula_slot_count(doc.warnings), 4u);
    EXPECT_EQ(doc.marks.size(), 0u);
    EXPECT_EQ(doc.text.find("#dvx-math("), std::string::npos);
    EXPECT_NE(doc.text.find("#dvx-math-src(\"x\")"), std::string::npos);
}

TEST(MathFallback, FailureOutsideEveryMarkStands) {
    Document doc = document({"$x", "#nosuchthing"});
    const std::string before = doc.text;
    Counted c;
    const CompileResult r = compile_with_math_fallback(doc, c.compiler());
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(c.compiles, 1);
    EXPECT_EQ(doc.text, before);
    EXPECT_EQ(dorvex_emit::math::formula_slot_count(doc.warnings), 0u);
}

TEST(MathFallback, NeverAFourthCompile) {
    // Every pass fails inside a formula: the third failure stands.
    Document doc = document({"$a", "$b"});
    int compiles = 0;
    const DocumentCompiler always = [&](const Document& d) -> CompileResult {
        ++compiles;
        dorvex_render::RenderFailure f;
        f.message = "fails";
        if (!d.marks.empty())
            f.error_ranges.push_back({d.marks[0].span.start + 1, d.marks[0].span.start + 2});
        else
            f.error_ranges.push_back({0, 1});
        return morla_utils::err(std::move(f));
    };
    const CompileResult r = compile_with_math_fallback(doc, always);
    EXPECT_TRUE(r.is_err());
    EXPECT_EQ(compiles, 3);
    EXPECT_EQ(doc.marks.size(), 2u);  // a failed fallback leaves the document as it was

    // Pass 2 reverts every formula, so pass 3 has none left.
    Document doc2 = document({"$a", "$b", "$c"});
    int third_marks = -1;
    compiles = 0;
    const DocumentCompiler first_fails = [&](const Document& d) -> CompileResult {
        ++compiles;
        if (compiles == 3) third_marks = static_cast<int>(d.marks.size());
        dorvex_render::RenderFailure f;
        f.message = "fails";
        if (!d.marks.empty()) f.error_ranges.push_back({d.marks[0].span.start, d.marks[0].span.end});
        return morla_utils::err(std::move(f));
    };
    (void)compile_with_math_fallback(doc2, first_fails);
    EXPECT_EQ(compiles, 3);
    EXPECT_EQ(third_marks, 0);
}

}  // namespace
}  // namespace dorvex_engine
