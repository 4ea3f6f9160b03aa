// Assembly of the standard library.
#include "morla_library/library.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/dir.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
using morla_library::library::build_global_module;
using morla_library::library::Library;
using morla_library::library::LibraryBuilder;

// Built on first use and then shared by the tests in this file. Some of them compare addresses of
// scopes and records, which makes sense only within one instance. Tests that need other features
// build a library of their own.
const Library& lib() {
    static const Library l = build_global_module(LibraryBuilder{});
    return l;
}

// An unbound name yields a marker text instead of a null dereference, so a comparison fails with a
// readable message.
std::string repr_of(std::string_view name) {
    const fnd::scope::Binding* b = lib().global.scope().get(name);
    return b ? native_test::repr(b->value) : "<unbound>";
}

TEST(Library, GlobalNamesInOrderWithTheirCategories) {
    const auto entries = lib().global.scope().entries();
    // Guards the fixed positions 0 and 20 read below.
    ASSERT_GE(entries.size(), 21u);
    EXPECT_EQ(entries[0].name, "bool");
    EXPECT_EQ(entries[20].name, "path");
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name.to_string());
    // A name that is not found gets the index `names.size()`, which sorts after every name that is
    // present.
    auto index = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(index("repr"), index("panic"));
    EXPECT_LT(index("target"), index("calc"));
    EXPECT_LT(index("range"), index("ltr"));
    EXPECT_LT(index("btt"), index("start"));
    EXPECT_LT(index("calc"), index("sys"));
    EXPECT_LT(index("text"), index("length"));
    EXPECT_LT(index("figure"), index("text"));
    EXPECT_LT(index("par"), index("strong"));
    EXPECT_LT(index("heading"), index("ref"));
    // The text group in its order (other names of the group go between).
    const std::vector<std::string_view> text_group = {"text",     "linebreak", "smartquote", "underline",
                                                      "overline", "strike",    "raw"};
    // Comparing neighbours is enough to fix the order of the whole list, and it still permits
    // other names in between.
    for (std::size_t i = 1; i < text_group.size(); ++i)
        EXPECT_LT(index(text_group[i - 1]), index(text_group[i])) << text_group[i];
    EXPECT_LT(index("math"), index("black"));
    EXPECT_LT(index("stroke"), index("image"));
    EXPECT_LT(index("image"), index("line"));
    EXPECT_LT(index("lime"), index("range"));
    EXPECT_LT(index("range"), index("start"));
    EXPECT_EQ(names.back(), "bottom");

    EXPECT_EQ(lib().global.scope().get("int")->category, fnd::scope::Category::Foundations);
    EXPECT_EQ(lib().global.scope().get("text")->category, fnd::scope::Category::Text);
    EXPECT_EQ(lib().global.scope().get("length")->category, fnd::scope::Category::Layout);
    // Colours and the `math` module are bound outside the groups and so carry no category.
    EXPECT_EQ(lib().global.scope().get("red")->category, fnd::scope::Category::None);
    EXPECT_EQ(lib().global.scope().get("math")->category, fnd::scope::Category::None);
    // The default builder leaves `html` unbound.
    EXPECT_EQ(lib().global.scope().get("html"), nullptr);
    EXPECT_EQ(lib().global.scope().get("sym")->category, fnd::scope::Category::Symbols);
    EXPECT_LT(index("emoji"), index("sym"));
    EXPECT_LT(index("state"), index("read"));
    EXPECT_LT(index("xml"), index("emoji"));
    EXPECT_EQ(lib().global.scope().get("json")->category, fnd::scope::Category::DataLoading);
    EXPECT_LT(index("sym"), index("math"));
    EXPECT_EQ(lib().global.scope().get("heading")->category, fnd::scope::Category::Model);
}

// The model group in its order, `numbering` last; no `asset` without the
// bundle feature.
// Hashes take library functions and types by their names, so that they are
// the same in every run: no two records may share what stands for them.
TEST(Library, RecordsAreToldApartByTheirNames) {
    // One map for each kind of record, from the identity used for it to the record's address:
    // natives by qualified name plus name, elements by their 64-bit key, types by name. A second
    // address under one identity is a clash.
    std::map<std::pair<std::string, std::string>, const void*> natives;
    std::map<std::uint64_t, const void*> elements;
    std::map<std::string, const void*> types;
    // Remembers visited scopes by address, so the walk ends even if scopes refer to each other,
    // and a scope reachable by several paths is read once.
    std::set<const void*> seen;
    std::vector<std::string> clashes;
    // `emplace` keeps the first record for a key and reports whether it was new. Meeting the same
    // record again under an alias is fine, so only a different address is noted. Clashes are
    // collected rather than failing at once, which lets the walk finish.
    auto note = [&](auto& map, auto key, const void* record, std::string what) {
        auto [it, fresh] = map.emplace(key, record);
        if (!fresh && it->second != record) clashes.push_back(what);
    };
    // The math scope is also bound in the global one, so it comes up twice; `seen` drops the
    // repeat.
    std::vector<const fnd::scope::Scope*> todo{&lib().global.scope(), &lib().math.scope()};
    while (!todo.empty()) {
        const fnd::scope::Scope* scope = todo.back();
        todo.pop_back();
        if (!seen.insert(scope).second) continue;
        // Modules, types and functions may each hold a scope with further records, so these are
        // queued as well. Values of other kinds, and functions that are neither native nor
        // element, carry no record to compare and are skipped.
        for (const auto& entry : scope->entries()) {
            const fnd::Value& v = entry.binding.value;
            if (v.is(fnd::ValueKind::Module)) {
                todo.push_back(&v.as_module().scope());
            } else if (v.is(fnd::ValueKind::Type)) {
                const fnd::ty::TypeRecord& t = v.as_type_record();
                note(types, std::string(t.name), &t, "type " + std::string(t.name));
                todo.push_back(&fnd::ty::type_scope(t));
            } else if (v.is(fnd::ValueKind::Func)) {
                const fnd::func::Func& f = v.as_func();
                if (f.kind() == fnd::func::FuncKind::Native) {
                    const auto& r = f.native_record();
                    note(natives, std::pair(std::string(r.qualified_name), std::string(r.name)), &r,
                         "native " + std::string(r.qualified_name));
                    todo.push_back(&fnd::native::native_scope(r));
                } else if (f.kind() == fnd::func::FuncKind::Element) {
                    const auto& r = f.element_record();
                    note(elements, r.key, &r, "element " + std::string(r.name));
                    todo.push_back(&r.scope_ref());
                }
            }
        }
    }
    // Without these lower bounds, a walk that broke off early would find no clashes and pass.
    EXPECT_GT(natives.size(), 100u);
    EXPECT_GT(elements.size(), 50u);
    // The streamed message is evaluated only when the check fails, so `front()` is never called on
    // an empty list.
    EXPECT_TRUE(clashes.empty()) << clashes.front();
}

TEST(Library, ModelGroup) {
    const auto& entries = lib().global.scope().entries();
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name.to_string());
    auto index = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    const std::vector<std::string_view> group = {
        "document", "par",     "parbreak", "strong", "emph",     "list", "enum", "terms", "link",
        "title",    "heading", "figure",   "quote",  "footnote", "ref",  "cite", "table", "numbering"};
    // Checks relative order alone: other names may stand between two members of the group.
    for (std::size_t i = 1; i < group.size(); ++i)
        EXPECT_LT(index(group[i - 1]), index(group[i])) << group[i];
    for (std::string_view n : group)
        EXPECT_EQ(lib().global.scope().get(n)->category, fnd::scope::Category::Model) << n;
    // With the default features `asset` is not bound at all, rather than bound under another
    // category.
    EXPECT_EQ(lib().global.scope().get("asset"), nullptr);
    const auto& numbering = lib().global.scope().get("numbering")->value;
    ASSERT_EQ(numbering.kind(), fnd::ValueKind::Func);
    // The next group starts uncategorised.
    EXPECT_NE(lib().global.scope().get(names[index("numbering") + 1])->category, fnd::scope::Category::Model);
}

// The introspection group in its order, the element function `metadata`
// between the types and the functions.
TEST(Library, IntrospectionGroup) {
    const auto& entries = lib().global.scope().entries();
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name.to_string());
    const std::vector<std::string> group = {"location", "counter", "state", "metadata",
                                            "here",     "query",   "locate"};
    const auto first = std::find(names.begin(), names.end(), group[0]);
    // The whole run must fit before the end of the list, since the next line copies that many
    // names.
    ASSERT_LE(first + group.size(), names.end());
    // Compares a contiguous slice, which is stricter than the order check of the model group: a
    // foreign name between two members fails here.
    EXPECT_EQ(std::vector<std::string>(first, first + group.size()), group);
    for (const std::string& n : group)
        EXPECT_EQ(lib().global.scope().get(n)->category, fnd::scope::Category::Introspection) << n;
    const fnd::Value& metadata = lib().global.scope().get("metadata")->value;
    ASSERT_EQ(metadata.kind(), fnd::ValueKind::Func);
    EXPECT_EQ(native_test::repr(metadata), "metadata");
}

// The colour constructors that are also global names come after the
// colours, uncategorised, and share their records with the colour type.
TEST(Library, ColorConstructorsBesideTheColours) {
    const auto& entries = lib().global.scope().entries();
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name.to_string());
    // The list has one neighbour before the constructors and two after them, so the slice
    // comparison also pins where they start and stop.
    const std::vector<std::string> group = {"lime", "luma", "oklab", "oklch", "rgb", "cmyk", "range", "ltr"};
    const auto first = std::find(names.begin(), names.end(), group[0]);
    ASSERT_LE(first + group.size(), names.end());
    EXPECT_EQ(std::vector<std::string>(first, first + group.size()), group);
    const fnd::scope::Scope color = morla_library::visualize::color_scope();
    // Indices 1 to 5 are the constructors from `luma` to `cmyk`; the neighbours at 0, 6 and 7 are
    // left out.
    for (std::size_t i = 1; i < 6; ++i) {
        const fnd::scope::Binding* b = lib().global.scope().get(group[i]);
        EXPECT_EQ(b->category, fnd::scope::Category::None) << group[i];
        // Addresses are compared, not contents: the global name and the colour type must lead to
        // one native record, so a second record that looks the same would fail.
        EXPECT_EQ(&b->value.as_func().native_record(), &color.get(group[i])->value.as_func().native_record())
            << group[i];
    }
}

TEST(Library, StdMathAndSys) {
    const fnd::Value& std_value = lib().std_binding.value;
    ASSERT_EQ(std_value.kind(), fnd::ValueKind::Module);
    // `std` must be the global scope itself and not a copy of it, and the same goes for `math`
    // below; hence the comparison by address.
    EXPECT_TRUE(&std_value.as_module().scope() == &lib().global.scope());
    const fnd::Value& math = lib().global.scope().get("math")->value;
    EXPECT_TRUE(&math.as_module().scope() == &lib().math.scope());
    // The math scope holds the symbols directly.
    EXPECT_NE(lib().math.scope().get("arrow"), nullptr);
    EXPECT_NE(lib().math.scope().get("frac"), nullptr);
    const fnd::Value& sys = lib().global.scope().get("sys")->value;
    // "(:)" is how an empty dictionary prints: a builder given no inputs still binds `inputs`.
    EXPECT_EQ(native_test::repr(sys.as_module().scope().get("inputs")->value), "(:)");
    auto scopes = lib().scopes();
    EXPECT_EQ(scopes.global, &lib().global.scope());
}

TEST(Library, Constants) {
    const fnd::Value& red = lib().global.scope().get("red")->value;
    ASSERT_EQ(red.kind(), fnd::ValueKind::Color);
    EXPECT_EQ(red.as_color().space(), morla_library::visualize::ColorSpace::Srgb);
    // Component 1 is the green channel, held as a float from 0 to 1, so the byte 0x41 becomes 65 /
    // 255.
    EXPECT_FLOAT_EQ(red.as_color().components()[1], 0x41 / 255.0f);
    EXPECT_EQ(lib().global.scope().get("gray")->value.as_color().components()[0], 170 / 255.0f);
    EXPECT_EQ(repr_of("start"), "start");
    EXPECT_EQ(repr_of("bottom"), "bottom");
}

// The `pdf` module: the two elements, then the tagged-table functions with
// that feature only.
TEST(Library, PdfModuleAndItsFeature) {
    // Collects the names in binding order and checks the category of each entry on the way, so
    // both libraries get that check.
    auto pdf_names = [](const Library& l) {
        const fnd::scope::Scope& pdf = l.global.scope().get("pdf")->value.as_module().scope();
        std::vector<std::string> names;
        for (const auto& e : pdf.entries()) {
            names.push_back(e.name.to_string());
            EXPECT_EQ(e.binding.category, fnd::scope::Category::Pdf) << names.back();
        }
        return names;
    };
    EXPECT_EQ(pdf_names(lib()), (std::vector<std::string>{"attach", "artifact"}));
    LibraryBuilder with_tags;
    // Features are bits in a set on the builder and must be inserted before the library is built
    // from it.
    morla_utils::bitset::bitset_insert(with_tags.features.bits, morla_library::library::Features::kPdfTags);
    const Library tagged = build_global_module(with_tags);
    EXPECT_EQ(pdf_names(tagged),
              (std::vector<std::string>{"attach", "artifact", "table-summary", "header-cell", "data-cell"}));
    // The feature adds nothing else.
    EXPECT_EQ(tagged.global.scope().entries().size(), lib().global.scope().entries().size());
}

// The type scopes hold their named values first, then their functions.
TEST(Library, TypeScopesInOrder) {
    auto names_of = [](const fnd::scope::Scope& s) {
        std::vector<std::string> names;
        for (const auto& e : s.entries()) names.push_back(e.name.to_string());
        return names;
    };
    // The four directions come first, followed by the functions on them; the exact list also fails
    // if a name is added.
    EXPECT_EQ(names_of(morla_library::layout::dir_scope()),
              (std::vector<std::string>{"ltr", "rtl", "ttb", "btt", "from", "to", "axis", "sign", "start",
                                        "end", "inv"}));
    EXPECT_EQ(names_of(morla_library::layout::alignment_scope()),
              (std::vector<std::string>{"start", "left", "center", "right", "end", "top", "horizon", "bottom",
                                        "axis", "inv"}));
    const std::vector<std::string> colors = names_of(morla_library::visualize::color_scope());
    const std::vector<std::string> head = {
        "black",   "gray",   "silver", "white",  "navy",   "blue",  "aqua",  "teal", "eastern", "purple",
        "fuchsia", "maroon", "red",    "orange", "yellow", "olive", "green", "lime", "map",     "luma"};
    // The slice below reads this many names, so a shorter list has to stop the test first.
    ASSERT_GE(colors.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(colors.begin(), colors.begin() + head.size()), head);
    // The same colours as the global names.
    const fnd::scope::Scope scope = morla_library::visualize::color_scope();
    // Covers the 18 colours from `black` to `lime`; the two names after them, `map` and `luma`,
    // are not compared.
    for (std::size_t i = 0; i < 18; ++i)
        EXPECT_EQ(native_test::repr(scope.get(head[i])->value), repr_of(head[i])) << head[i];
}

}  // namespace
