// Typed attributes: the casts of every value kind with their messages, the
// structural kinds (booleans, keywords, unions, lists), the catalogue and
// the typed element functions built from it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_html/attrs.hpp"
#include "morla_html/typed/attr_type.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/layout/dir.hpp"

namespace {

namespace lib = morla_library;
namespace fnd = lib::foundations;
namespace typed = morla_html::typed;
using fnd::Value;
using typed::AttrKind;
using typed::AttrType;

// "text:...", "omitted" or "error:message|hint|hint".
std::string show(const typed::CastOutcome& o) {
    // The alternatives are told apart by index: 0 is an attribute left out, 1 is its text, 2 is
    // the error. An omitted attribute therefore differs from one that is present with empty text,
    // which shows as "text:".
    if (o.index() == 0) return "omitted";
    if (o.index() == 1) return "text:" + std::string(std::get<1>(o).view());
    std::string out = "error:";
    const auto& strings = std::get<2>(o).strings();
    // The message comes first and its hints follow, each after a bar, so a test that expects no
    // hint also fails when one is added.
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i) out += '|';
        out += strings[i].view();
    }
    return out;
}

// Sets only the kind and leaves the type's other fields at their defaults. That is enough for
// kinds that stand alone; keywords, unions and lists need their table positions and go through
// cast_named.
std::string cast(AttrKind k, Value v) { return show(typed::cast_attr(AttrType{k}, std::move(v))); }

Value arr(std::vector<Value> items) {
    morla_utils::CowVec<Value> v;
    for (auto& i : items) v.push_back(std::move(i));
    return Value::from_array(std::move(v));
}

Value dict(std::vector<std::pair<const char*, Value>> entries) {
    fnd::dict::DictMap m;
    for (auto& [k, v] : entries) m.insert(morla_utils::CompactStr(k), std::move(v));
    return Value::from_dict(fnd::dict::Dict(std::move(m)));
}

Value str(const char* s) { return Value::from_str(s); }
Value i(std::int64_t n) { return Value::from_int(n); }
Value em(double v) { return Value::from_length(lib::layout::Length::from_em(lib::layout::Em(v))); }
Value pt(double v) { return Value::from_length(lib::layout::Length::from_abs(lib::layout::Abs::pt(v))); }
Value dir(lib::layout::Dir d) { return lib::layout::dir_value(d); }
// The result of from_hms is dereferenced without a check, so the arguments must form a real time
// of day.
Value hms(unsigned h, unsigned m, unsigned s) {
    return Value::from_datetime(*fnd::Datetime::from_hms(h, m, s));
}
// Takes whole seconds; the second field of the duration stays zero.
Value secs(std::int64_t s) { return Value::from_duration(fnd::Duration{s, 0}); }

// One row of a table-driven test, with the expected result in the notation of show().
struct Case {
    AttrKind kind;
    Value value;
    std::string expected;
};

// Covers the kinds that need no table data, each with values it accepts and, for many, values it
// refuses. A value of the wrong type gives "expected ..., found ...", while a value of the right
// type but outside the range gets a message about the range, as with -1 for NonNegativeInt.
TEST(AttrCasts, ValueKinds) {
    using lib::layout::Dir;
    // Floats are written without an exponent, so 1e21 becomes a one and 21 zeros; negative zero
    // keeps its sign, and NaN counts as not positive. Times drop seconds that are zero, and years
    // are padded to four digits. Durations skip units that are zero: 9 * 86400 + 30 seconds is one
    // week (7 days), 2 days and 30 seconds, with no hours or minutes shown. A duration of nothing
    // still has to print something, hence "0s".
    const Case cases[] = {
        {AttrKind::NoneToken, Value(), "text:none"},
        {AttrKind::NoneEmpty, Value(), "text:"},
        {AttrKind::NoneUndefined, Value(), "text:undefined"},
        {AttrKind::NoneEmpty, str("x"), "error:expected none, found string"},
        {AttrKind::Auto, Value::auto_(), "text:auto"},
        {AttrKind::TrueFalse, Value::from_bool(true), "text:true"},
        {AttrKind::TrueFalse, Value::from_bool(false), "text:false"},
        {AttrKind::YesNo, Value::from_bool(true), "text:yes"},
        {AttrKind::YesNo, Value::from_bool(false), "text:no"},
        {AttrKind::OnOff, Value::from_bool(true), "text:on"},
        {AttrKind::OnOff, Value::from_bool(false), "text:off"},
        {AttrKind::HorizontalDir, dir(Dir::Ltr), "text:ltr"},
        {AttrKind::HorizontalDir, dir(Dir::Rtl), "text:rtl"},
        {AttrKind::HorizontalDir, dir(Dir::Ttb), "error:direction must be horizontal"},
        {AttrKind::HorizontalDir, str("ltr"), "error:expected direction, found string"},
        {AttrKind::Str, str("a b"), "text:a b"},
        {AttrKind::Char, str("é"), "text:é"},
        {AttrKind::Char, str("ab"), "error:expected exactly one character"},
        {AttrKind::Char, str(""), "error:expected exactly one character"},
        {AttrKind::Int, i(-7), "text:-7"},
        {AttrKind::NonNegativeInt, i(0), "text:0"},
        {AttrKind::NonNegativeInt, i(-1), "error:number must be at least zero"},
        {AttrKind::PositiveInt, i(0), "error:number must be positive"},
        {AttrKind::PositiveInt, i(1), "text:1"},
        {AttrKind::PositiveInt, Value::from_float(1.0), "error:expected integer, found float"},
        {AttrKind::Float, i(3), "text:3"},
        {AttrKind::Float, Value::from_float(0.1), "text:0.1"},
        {AttrKind::Float, Value::from_float(2.0), "text:2"},
        {AttrKind::Float, Value::from_float(1e21), "text:1000000000000000000000"},
        {AttrKind::Float, Value::from_float(-0.0), "text:-0"},
        {AttrKind::Float, Value::from_float(std::nan("")), "text:NaN"},
        {AttrKind::Float, Value::from_float(-HUGE_VAL), "text:-inf"},
        {AttrKind::PositiveFloat, i(0), "error:number must be positive"},
        {AttrKind::PositiveFloat, Value::from_float(std::nan("")), "error:number must be positive"},
        {AttrKind::PositiveFloat, Value::from_float(1.5), "text:1.5"},
        {AttrKind::Datetime, hms(9, 5, 0), "text:09:05"},
        {AttrKind::Datetime, hms(9, 5, 7), "text:09:05:07"},
        {AttrKind::Datetime, Value::from_datetime(*fnd::Datetime::from_ymd(987, 3, 7)), "text:0987-03-07"},
        {AttrKind::Datetime, Value::from_datetime(*fnd::Datetime::from_ymd_hms(2024, 3, 7, 9, 5, 0)),
         "text:2024-03-07T09:05"},
        {AttrKind::Duration, secs(61), "text:1m 1s"},
        {AttrKind::Duration, secs(604800), "text:1w"},
        {AttrKind::Duration, secs(9 * 86400 + 30), "text:1w 2d 30s"},
        {AttrKind::Duration, secs(90 * 60), "text:1h 30m"},
        {AttrKind::Duration, secs(0), "text:0s"},
    };
    // All rows share this one source line, so the kind's number is printed to tell which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(cast(c.kind, c.value), c.expected) << int(c.kind);
}

TEST(AttrCasts, IconSizes) {
    // Starts with the bar that show() puts before a hint, so it can be appended to the message
    // directly.
    const std::string hint =
        "|the first item determines the value for the X axis and the second item the value for the Y axis";
    EXPECT_EQ(cast(AttrKind::IconSize, arr({i(16), i(16)})), "text:16x16");
    EXPECT_EQ(cast(AttrKind::IconSize, arr({i(16)})), "error:array must contain exactly two items" + hint);
    // The count is tested before any item.
    EXPECT_EQ(cast(AttrKind::IconSize, arr({str("a"), i(1), i(2)})),
              "error:array must contain exactly two items" + hint);
    // The pair has the right length, so the error comes from the item itself and carries no hint
    // about the axes.
    EXPECT_EQ(cast(AttrKind::IconSize, arr({i(16), i(-1)})), "error:number must be at least zero");
    EXPECT_EQ(cast(AttrKind::IconSize, i(16)), "error:expected array, found integer");
}

TEST(AttrCasts, ImageCandidates) {
    // The rows also fix the order of the checks. With an empty src and both width and density
    // given, the error is about src, so src is tested before the conflict between the other two. A
    // density may be an integer or a float (2 gives "2x", 1.5 gives "1.5x"), while a width has to
    // be a positive integer. Keys outside the three known ones are refused.
    const Case cases[] = {
        {AttrKind::ImageCandidate, dict({{"src", str("a.png")}}), "text:a.png"},
        {AttrKind::ImageCandidate, dict({{"src", str("a.png")}, {"width", i(480)}}), "text:a.png 480w"},
        {AttrKind::ImageCandidate, dict({{"src", str("a.png")}, {"density", i(2)}}), "text:a.png 2x"},
        {AttrKind::ImageCandidate, dict({{"src", str("a.png")}, {"density", Value::from_float(1.5)}}),
         "text:a.png 1.5x"},
        {AttrKind::ImageCandidate, dict({{"src", str("a.png")}, {"width", i(1)}, {"density", i(2)}}),
         "error:cannot specify both `width` and `density`"},
        {AttrKind::ImageCandidate, dict({{"src", str("a.png")}, {"width", i(0)}}),
         "error:number must be positive"},
        {AttrKind::ImageCandidate, dict({{"src", str("a.png")}, {"height", i(2)}}),
         "error:unexpected key \"height\", valid keys are \"src\", \"width\", and \"density\""},
        {AttrKind::ImageCandidate, dict({{"src", str("")}, {"width", i(1)}, {"density", i(2)}}),
         "error:`src` must not be empty"},
        {AttrKind::ImageCandidate, dict({{"src", str(",a.png")}}),
         "error:`src` must not start or end with a comma"},
        {AttrKind::ImageCandidate, dict({{"src", str("a.png,")}}),
         "error:`src` must not start or end with a comma"},
        {AttrKind::ImageCandidate, dict({{"width", i(2)}}), "error:dictionary does not contain key \"src\""},
        {AttrKind::ImageCandidate, dict({{"src", i(2)}}), "error:expected string, found integer"},
        {AttrKind::ImageCandidate, str("a.png"), "error:expected dictionary, found string"},
    };
    for (const Case& c : cases) EXPECT_EQ(cast(c.kind, c.value), c.expected);
}

TEST(AttrCasts, SourceSizes) {
    // The condition is given without parentheses; the cast adds them.
    EXPECT_EQ(cast(AttrKind::SourceSize, dict({{"condition", str("min-width: 40em")}, {"size", em(20)}})),
              "text:(min-width: 40em) 20em");
    // The additional key "x" is ignored here, whereas an image candidate refuses keys it does not
    // know. The length keeps its unit, so 200pt is not converted to pixels.
    EXPECT_EQ(cast(AttrKind::SourceSize,
                   dict({{"condition", str("max-width: 600px")}, {"size", pt(200)}, {"x", i(1)}})),
              "text:(max-width: 600px) 200pt");
    // A ratio is not a length, and the error carries two hints, the second of which names the way
    // around it.
    EXPECT_EQ(cast(AttrKind::SourceSize,
                   dict({{"condition", str("c")}, {"size", Value::from_ratio(lib::layout::Ratio(0.5))}})),
              "error:expected length, found ratio"
              "|CSS lengths that are not expressible as Morla lengths are not yet supported"
              "|you can use `html.elem` to create a raw attribute");
    EXPECT_EQ(cast(AttrKind::SourceSize, dict({{"condition", str("c")}})),
              "error:dictionary does not contain key \"size\"");
}

// Finds an attribute's type by a linear search of the catalogue. Where several rows have the same
// name, the first one decides. The pointer leads into the type table, and is null for an unknown
// name.
const AttrType* type_of(std::string_view attr) {
    for (const typed::CatalogueAttr& a : typed::catalogue())
        if (a.name == attr) return &typed::attr_types()[a.ty];
    return nullptr;
}

// An unknown attribute gives "missing", which show() cannot produce, so a misspelt name in a test
// is not mistaken for a cast result.
std::string cast_named(std::string_view attr, Value v) {
    const AttrType* t = type_of(attr);
    if (!t) return "missing";
    return show(typed::cast_attr(*t, std::move(v)));
}

TEST(AttrCasts, StructuralKinds) {
    // Bool: true is present and empty, false leaves the attribute out.
    EXPECT_EQ(cast_named("hidden", Value::from_bool(true)), "text:");
    // Unlike the yes/no and true/false kinds, a plain boolean attribute has no text for false; its
    // absence is the value.
    EXPECT_EQ(cast_named("hidden", Value::from_bool(false)), "omitted");
    EXPECT_EQ(cast(AttrKind::Bool, i(1)), "error:expected boolean, found integer");
    // Keywords: strings only, byte for byte; the message lists the range.
    EXPECT_EQ(cast_named("scope", str("row")), "text:row");
    // Differs from the accepted "row" only in the case of its first letter, which is enough to be
    // refused.
    EXPECT_EQ(cast_named("scope", str("Row")),
              "error:expected \"row\", \"col\", \"rowgroup\", or \"colgroup\"");
    // Union: the first member that takes the value decides, even when it
    // then fails.
    EXPECT_EQ(cast_named("dir", Value::auto_()), "text:auto");
    EXPECT_EQ(cast_named("dir", dir(lib::layout::Dir::Rtl)), "text:rtl");
    // The direction member takes any direction value, so it claims Btt and then rejects it as
    // vertical; "auto" is not tried afterwards and does not appear in the message.
    EXPECT_EQ(cast_named("dir", dir(lib::layout::Dir::Btt)), "error:direction must be horizontal");
    // The number member claims -1 in the same way, so the message is about the number and does not
    // mention "any".
    EXPECT_EQ(cast_named("step", i(-1)), "error:number must be positive");
    EXPECT_EQ(cast_named("step", str("any")), "text:any");
    // None has no single spelling: it is empty text for lang and "undefined" for aria-expanded,
    // depending on which none kind the attribute's type uses.
    EXPECT_EQ(cast_named("lang", Value()), "text:");
    EXPECT_EQ(cast_named("aria-expanded", Value()), "text:undefined");
    EXPECT_EQ(cast_named("aria-expanded", Value::from_bool(true)), "text:true");
    EXPECT_EQ(cast_named("translate", Value::from_bool(false)), "text:no");
    // Lists: joined by the separator, a comma with a space; a lone value
    // only where the list takes one.
    EXPECT_EQ(cast_named("srcset", arr({dict({{"src", str("a.png")}, {"width", i(480)}}),
                                        dict({{"src", str("b.png")}, {"density", i(2)}})})),
              "text:a.png 480w, b.png 2x");
    // The comma sits inside a single item. Joined as it is, the text would read as two candidates,
    // so the item is refused and the hint names the encoding.
    EXPECT_EQ(
        cast_named("srcset", arr({dict({{"src", str("a,b.png")}})})),
        "error:array item may not contain a comma|the array attribute will be encoded as a comma-separated "
        "string");
    // Contrast with class below: this list does not take a lone value, so even a valid candidate
    // must be wrapped in an array.
    EXPECT_EQ(cast_named("srcset", dict({{"src", str("a.png")}})), "error:expected array, found dictionary");
    EXPECT_EQ(cast_named("class", arr({str("a"), str("b")})), "text:a b");
    EXPECT_EQ(cast_named("class", str("a")), "text:a");
    // The forbidden character follows the list's separator: a space for class, a comma for srcset.
    EXPECT_EQ(
        cast_named("class", arr({str("a b")})),
        "error:array item may not contain a space|the array attribute will be encoded as a space-separated "
        "string");
    // The first item is fine and the second is not; the item's own error is passed on unchanged.
    EXPECT_EQ(cast_named("accesskey", arr({str("a"), str("bc")})), "error:expected exactly one character");
    EXPECT_EQ(cast_named("sizes", arr({dict({{"condition", str("c")}, {"size", em(1)}}),
                                       dict({{"condition", str("d")}, {"size", em(2)}})})),
              "text:(c) 1em, (d) 2em");
}

TEST(AttrCasts, ManySrcsetItems) {
    // 100,000 candidates cast and joined in one pass.
    morla_utils::CowVec<Value> items;
    // Widths start at 1 because a width of 0 is an error and would fail the whole list.
    for (int n = 0; n < 100000; ++n) items.push_back(dict({{"src", str("a.png")}, {"width", i(n + 1)}}));
    const auto out = typed::cast_attr(*type_of("srcset"), Value::from_array(std::move(items)));
    // Stops the test on an error outcome, since std::get<1> below would throw on it.
    ASSERT_EQ(out.index(), 1u);
    const std::string_view text = std::get<1>(out).view();
    // Only the two ends of the long text are compared: they show the order of the items and that
    // no separator precedes the first or follows the last.
    EXPECT_TRUE(text.starts_with("a.png 1w, a.png 2w, "));
    EXPECT_TRUE(text.ends_with(", a.png 100000w"));
}

TEST(AttrCasts, Descriptions) {
    const AttrType* scope = type_of("scope");
    ASSERT_NE(scope, nullptr);
    const fnd::cast::AcceptedTypes d = typed::describe_attr(*scope);
    ASSERT_TRUE(d.is_union());
    // Each keyword becomes its own description, so the four scopes give four items in the order in
    // which the error message lists them.
    ASSERT_EQ(d.items().size(), 4u);
    EXPECT_EQ(d.items()[0].value().as_str().view(), "row");
    // A union lists one description per member, in member order.
    const std::vector<fnd::cast::AcceptedTypes> members = typed::union_description(*type_of("dir"));
    // The order matters beyond display, because a cast lets the first member that accepts a value
    // decide.
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].type_record().name, std::string_view("direction"));
    EXPECT_EQ(members[1].type_record().name, std::string_view("auto"));
    // A list that takes lone values: array or the element's description.
    const fnd::cast::AcceptedTypes cls = typed::describe_attr(*type_of("class"));
    ASSERT_TRUE(cls.is_union());
    EXPECT_EQ(cls.items().size(), 2u);
    // Role values carry their documentation.
    const fnd::cast::AcceptedTypes role = typed::describe_attr(*type_of("role"));
    ASSERT_TRUE(role.is_union());
    // The documented keywords sit one level down, in a union that is the last alternative of the
    // role type.
    EXPECT_FALSE(role.items().back().items().empty());
    EXPECT_FALSE(role.items().back().items()[0].docs().empty());
}

// Pins the sizes of the built-in tables, so adding or dropping an element, attribute or keyword
// shows up here and needs its number changed on purpose.
TEST(HtmlCatalogue, CommittedCounts) {
    EXPECT_EQ(typed::typed_elements().size(), 112u);
    EXPECT_EQ(typed::global_attr_count(), 76u);
    EXPECT_EQ(typed::catalogue().size(), 223u);
    EXPECT_EQ(typed::keywords().size(), 244u);
    // With at most 256 types, each index into the table lies between 0 and 255 and fits in one
    // byte.
    EXPECT_LE(typed::attr_types().size(), 256u);
    std::size_t with_own = 0;
    // Counts the elements that have attributes beyond the global ones: 45 of 112, which leaves 67
    // with the globals alone.
    for (const auto& row : typed::typed_elements()) with_own += row.attrs.empty() ? 0 : 1;
    EXPECT_EQ(with_own, 45u);
    for (const auto& row : typed::typed_elements()) {
        EXPECT_TRUE(row.docs.ends_with(".")) << row.name;
        // These are the element's own attributes only; the 76 global ones are not repeated in its
        // row.
        if (row.name == "a") EXPECT_EQ(row.attrs.size(), 8u);
        if (row.name == "img") EXPECT_EQ(row.attrs.size(), 13u);
        if (row.name == "input") EXPECT_EQ(row.attrs.size(), 34u);
        if (row.name == "th") EXPECT_EQ(row.attrs.size(), 5u);
        if (row.name == "td") EXPECT_EQ(row.attrs.size(), 3u);
    }
}

TEST(HtmlCatalogue, TablesAreConsistent) {
    const auto rows = typed::typed_elements();
    // The strict comparison demands sorted names and rules out duplicates at once.
    for (std::size_t n = 1; n < rows.size(); ++n) EXPECT_LT(rows[n - 1].name, rows[n].name);
    const auto types = typed::attr_types();
    for (const AttrType& t : types) {
        // For keywords, a and b are the two ends of a half-open range in the shared keyword table.
        // The range may not be empty, and b may equal the table's size.
        if (t.kind == AttrKind::Keywords) {
            EXPECT_LT(t.a, t.b);
            EXPECT_LE(t.b, typed::keywords().size());
        }
        // For a union, b is a count and not an end: the members are the b entries from a on, so
        // the sum is what must stay within the table.
        if (t.kind == AttrKind::Union) EXPECT_LE(std::size_t(t.a) + t.b, typed::union_members().size());
        // For a list, a is the index of the item type and b is the separator character itself,
        // either a space or a comma.
        if (t.kind == AttrKind::List) {
            EXPECT_LT(t.a, types.size());
            EXPECT_TRUE(t.b == ' ' || t.b == ',');
        }
    }
    for (const auto& a : typed::catalogue()) {
        EXPECT_LT(a.ty, types.size());
        EXPECT_FALSE(a.docs.empty()) << a.name;
    }
    // Each element's own attributes have distinct names, none a global one.
    for (const auto& row : rows)
        for (std::size_t x = 0; x < row.attrs.size(); ++x) {
            // The global attributes fill the first rows of the catalogue, so an element's own
            // indices start at global_attr_count() or later.
            EXPECT_GE(row.attrs[x], typed::global_attr_count());
            // Compares names and not indices, since two different catalogue rows can carry the
            // same name with different types.
            for (std::size_t y = x + 1; y < row.attrs.size(); ++y)
                EXPECT_NE(typed::catalogue()[row.attrs[x]].name, typed::catalogue()[row.attrs[y]].name);
        }
    EXPECT_EQ(typed::catalogue()[0].name.empty(), false);
    const AttrType* src = type_of("src");
    ASSERT_NE(src, nullptr);
    // Every row named src must have this text, not just the first one that type_of finds.
    for (const auto& a : typed::catalogue())
        if (a.name == "src") EXPECT_EQ(a.docs, "Address of the resource.");
}

TEST(HtmlTyped, RecordsOfTheTable) {
    const auto funcs = typed::typed_element_funcs();
    ASSERT_EQ(funcs.size(), 112u);
    // The return type is spelled out because the lambda would otherwise return a copy of the
    // record. An unknown name is reported as a failure, and the first record is returned only
    // because a reference has to come back.
    auto by_name = [&](std::string_view n) -> const fnd::native::NativeFuncRecord& {
        for (const auto& f : funcs)
            if (f.name == n) return f;
        ADD_FAILURE() << n;
        return funcs[0];
    };
    EXPECT_EQ(by_name("a").title, "A");
    // Only the first letter is raised, so "tbody" becomes "Tbody" and the digit in "h1" is kept.
    EXPECT_EQ(by_name("h1").title, "H1");
    EXPECT_EQ(by_name("tbody").title, "Tbody");
    EXPECT_EQ(by_name("img").docs, "Image.");
    for (const auto& f : funcs) {
        // Must stop the test on failure, since the next line reads the first keyword.
        ASSERT_EQ(f.keywords.size(), 1u);
        EXPECT_EQ(f.keywords[0], "typed-html");
        // Every element function is declared to return content, whatever its element.
        EXPECT_EQ(fnd::native::native_returns(f), fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType));
    }
    // The list is built once; a second call gives the same records.
    EXPECT_EQ(typed::typed_element_funcs().data(), funcs.data());
    // The record for "a" comes first in the list. Comparing addresses shows that the title's
    // characters are kept as well and not built anew for each call.
    EXPECT_EQ(by_name("a").title.data(), typed::typed_element_funcs()[0].title.data());
    // Parameters: body, attrs, the globals, then the element's own.
    const auto params = fnd::native::native_params(by_name("img"));
    // For img this is 2 + 76 + 13 = 91 parameters. The count must hold before the fixed positions
    // below are read.
    ASSERT_EQ(params.size(), 2 + 76 + 13u);
    EXPECT_EQ(params[0].name, "body");
    EXPECT_TRUE(params[0].positional);
    EXPECT_EQ(params[1].name, "attrs");
    // Index 78 is the first slot after body, attrs and the 76 globals, so it holds the first of
    // the image's own attributes.
    EXPECT_EQ(params[2 + 76].name, "src");
    EXPECT_EQ(params[2 + 76].docs, "Address of the resource.");
    // An element without attributes of its own stops after the globals, at 78 parameters.
    EXPECT_EQ(fnd::native::native_params(by_name("code")).size(), 2 + 76u);
}

TEST(HtmlTyped, RelativeLengthProperty) {
    morla_html::Properties p;
    // Both parts are nonzero, and CSS can add a percentage to a length only inside calc(). The
    // ratio 0.5 is written as 50%.
    p.push_rel_length(
        "width", lib::layout::Rel{lib::layout::Ratio(0.5), lib::layout::Length::from_em(lib::layout::Em(2))});
    // Stops before the next line would dereference a null pointer.
    ASSERT_NE(p.get("width"), nullptr);
    EXPECT_EQ(p.get("width")->view(), "calc(50% + 2em)");
}

}  // namespace
