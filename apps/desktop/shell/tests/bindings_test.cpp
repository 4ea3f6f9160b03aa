// The TypeScript that dvx-bindings writes for each shape of description.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_core/describe.hpp"
#include "dorvex_desktop_lib/events.hpp"
#include "typescript.hpp"

namespace shapes {

namespace describe = dorvex_core::describe;

// Writes TypeScript from small hand-made descriptions and compares the text exactly, piece by
// piece. The empty structs are mere tags: a test names one through `TypeCollection::reference`,
// and the `describe_type` overload for that tag supplies its name, module and fields. The filled
// collection then goes to `write_typescript` with commands, constants and events, and `between`
// cuts single declarations out of the result. One test uses the application's own commands and
// events instead, and the last checks the errors for names that clash or can't be used.
struct Id {};
struct Kind {};
struct Outcome {};
struct Size {};
struct Row {};
struct Info {};
struct OtherId {};

// A transparent tuple of one field is written as an alias of that field, so this becomes `export
// type Id = number;` with no object around it.
describe::NamedType describe_type(describe::TypeTag<Id>, describe::TypeCollection& c) {
    return describe::TupleBuilder(c, "Id", "shapes", "One thing.")
        .field<std::uint32_t>()
        .transparent()
        .build();
}
// Takes the same TypeScript name as the other Id from a different module. A collection that holds
// both is refused, so this tag must stay out of the tests that expect output.
describe::NamedType describe_type(describe::TypeTag<OtherId>, describe::TypeCollection& c) {
    return describe::TupleBuilder(c, "Id", "shapes::other").field<std::uint64_t>().transparent().build();
}
describe::NamedType describe_type(describe::TypeTag<Kind>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "Kind", "shapes").unit("Plain").unit("Fancy", "With */ inside.").build();
}
// With a tag, the variant's name moves inside the object under `status`, beside its fields. Even a
// variant without fields is then an object, where Kind's are bare strings.
describe::NamedType describe_type(describe::TypeTag<Outcome>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "Outcome", "shapes")
        .tag("status")
        .fields("Saved", "Written.", {c.field<std::string>("path")})
        .unit("NotSaved")
        .build();
}
// Without a tag, the three kinds of variant differ: a bare string, an object with the variant's
// name as its key and the value under it, and the same with an object of named fields.
describe::NamedType describe_type(describe::TypeTag<Size>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "Size", "shapes")
        .unit("Letter")
        .unnamed<std::string>("Named")
        .fields("Custom", "", {c.field<double>("w_pt"), c.field<double>("h_pt")})
        .build();
}
// Mentions Id and Kind twice each, so the output shows whether a repeated mention writes a type
// again.
describe::NamedType describe_type(describe::TypeTag<Row>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "Row", "shapes", "A row.")
        .field<Id>("id")
        .field<std::vector<std::optional<Id>>>("others", "Maybe some.")
        .field<std::map<std::string, std::string>>("vars")
        .field<Kind>("kind")
        .field<Kind>("second_kind")
        .build();
}
// Fields are renamed here, `app_version` to `appVersion`, while Row sets no renaming and keeps
// `second_kind` as it is.
describe::NamedType describe_type(describe::TypeTag<Info>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "Info", "shapes")
        .rename_all(describe::RenameAll::CamelCase)
        .field<std::string>("app_version")
        .field<std::optional<Outcome>>("last_outcome")
        .field<Size>("size")
        .field<bool>("long_one",
                     "A text too long for one line is wrapped at spaces, so that no line of the comment runs "
                     "past a hundred bytes, its words kept whole: averyveryveryverylongwordstayswhole.")
        .build();
}

}  // namespace shapes

namespace {

using dorvex_core::describe::Constant;
using dorvex_core::describe::TypeCollection;
using dorvex_desktop_lib::commands::Argument;
using dorvex_desktop_lib::commands::CommandDescription;

// The slice starts with `from` itself and stops before `to`, or runs to the end when `to` isn't
// found. A missing `from` gives a readable marker, so the comparison fails with a message where
// `substr` would throw.
std::string between(const std::string& text, std::string_view from, std::string_view to) {
    const auto a = text.find(from);
    if (a == std::string::npos) return "<" + std::string(from) + " missing>";
    const auto b = text.find(to, a);
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

TEST(Bindings, EachShapeOfType) {
    TypeCollection types;
    (void)types.reference<shapes::Row>();
    (void)types.reference<shapes::Info>();
    // The members are the types, the commands and the constants, in that order; events would be
    // the fourth.
    const auto ts = dvx_bindings::write_typescript({types, {}, {}});
    ASSERT_TRUE(ts.is_ok()) << ts.error();
    // A blank line ends each slice, which leaves one declaration. The brackets in `(Id | null)[]`
    // matter: `Id | null[]` would mean an Id or a list of nulls.
    EXPECT_EQ(between(*ts, "/** A row.", "\n\n"),
              "/** A row. (shapes::Row) */\n"
              "export type Row = {\n"
              "  id: Id;\n"
              "  /** Maybe some. */\n"
              "  others: (Id | null)[];\n"
              "  vars: Record<string, string>;\n"
              "  kind: Kind;\n"
              "  second_kind: Kind;\n"
              "};");
    EXPECT_EQ(between(*ts, "/** One thing.", "\n\n"),
              "/** One thing. (shapes::Id) */\nexport type Id = number;");
    EXPECT_EQ(between(*ts, "export type Kind", "\n\n"),
              "export type Kind =\n"
              "  | \"Plain\"\n"
              "  /** With *\\/ inside. */\n"
              "  | \"Fancy\";");
    // The first wrapped line is 98 bytes with its indent; the next word, `hundred`, would bring it
    // to 106.
    EXPECT_EQ(
        between(*ts, "export type Info", "\n\n"),
        "export type Info = {\n"
        "  appVersion: string;\n"
        "  lastOutcome: Outcome | null;\n"
        "  size: Size;\n"
        "  /**\n"
        "   * A text too long for one line is wrapped at spaces, so that no line of the comment runs past a\n"
        "   * hundred bytes, its words kept whole: averyveryveryverylongwordstayswhole.\n"
        "   */\n"
        "  longOne: boolean;\n"
        "};");
    EXPECT_EQ(between(*ts, "export type Outcome", "\n\n"),
              "export type Outcome =\n"
              "  /** Written. */\n"
              "  | { status: \"Saved\"; path: string }\n"
              "  | { status: \"NotSaved\" };");
    EXPECT_EQ(between(*ts, "export type Size", "\n\n"),
              "export type Size =\n"
              "  | \"Letter\"\n"
              "  | { Named: string }\n"
              "  | { Custom: { w_pt: number; h_pt: number } };");
    // Each type once, in the order first named.
    EXPECT_LT(ts->find("export type Row"), ts->find("export type Id"));
    // The first and the last match being the same place means there is no second declaration; the
    // comparison of Kind's text above has already shown that there is one.
    EXPECT_EQ(ts->find("export type Kind"), ts->rfind("export type Kind"));
}

TEST(Bindings, WrappersAndConstants) {
    TypeCollection types;
    CommandDescription open{"job_paste", true, {}, {}, "Pastes.", false};
    open.arguments.push_back(Argument{"job", types.reference<shapes::Id>()});
    open.arguments.push_back(Argument{"replace_edits", types.reference<bool>()});
    // `plain` gives a result without an error. Setting the error afterwards makes the command
    // fallible, which turns its wrapper into `attempt` with a `Result<Row, Info>`.
    open.result = dorvex_desktop_lib::commands::plain<shapes::Row>(types);
    open.result.error = types.reference<shapes::Info>();
    CommandDescription dismiss{
        "crash_dismiss", false, {}, dorvex_desktop_lib::commands::plain<void>(types), "", false};
    const CommandDescription list[] = {open, dismiss};
    // The third member is the value's text, written out unchanged: `72.0` keeps its `.0`.
    const Constant constants[] = {{"MERGED_DOC", "The merged one.", "0"},
                                  {"UNIT_SCALE", "", R"({"inch":72.0,"mm":2.834645669291339})"}};
    const auto ts = dvx_bindings::write_typescript({types, list, constants});
    ASSERT_TRUE(ts.is_ok()) << ts.error();
    // Calls inside the object end in `});` and methods in `},`, so the first `};` is the end of
    // the object. Parameters are in camel case and double as keys, while the command keeps the
    // name `job_paste`.
    EXPECT_EQ(between(*ts, "export const commands", "};\n"),
              "export const commands = {\n"
              "  /** Pastes. */\n"
              "  jobPaste(job: Id, replaceEdits: boolean): Promise<Result<Row, Info>> {\n"
              "    return attempt<Row, Info>(\"job_paste\", { job, replaceEdits });\n"
              "  },\n"
              "  crashDismiss(): Promise<null> {\n"
              "    return invoke(\"crash_dismiss\", {}) as Promise<null>;\n"
              "  },\n");
    EXPECT_NE(ts->find("/** The merged one. */\nexport const MERGED_DOC = 0;\n"), std::string::npos);
    EXPECT_NE(ts->find("export const UNIT_SCALE = {\"inch\":72.0,\"mm\":2.834645669291339};\n"),
              std::string::npos);
    EXPECT_NE(ts->find("import { invoke } from \"./invoke\";"), std::string::npos);
}

TEST(Bindings, OneListenerPerEvent) {
    TypeCollection types;
    const auto commands = dorvex_desktop_lib::commands::collect_commands(types);
    const auto events = dorvex_desktop_lib::commands::collect_events(types);
    // Must stop the test on a mismatch, since the loop indexes EVENT_NAMES by the position in
    // `events`.
    ASSERT_EQ(events.size(), dorvex_desktop_lib::events::EVENT_NAMES.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].name, dorvex_desktop_lib::events::EVENT_NAMES[i]);
    const auto ts = dvx_bindings::write_typescript({types, commands, {}, events});
    ASSERT_TRUE(ts.is_ok()) << ts.error();
    // Listeners need `transport` and `Unlisten` too; without events the import is `invoke` alone,
    // as the test above expects.
    EXPECT_NE(ts->find("import { invoke, transport, type Unlisten } from \"./invoke\";"), std::string::npos);
    EXPECT_NE(
        ts->find("  onJobRendered(label: string | null, handler: (payload: RenderedEvent) => void): "
                 "Promise<Unlisten> {\n"
                 "    return transport().listen(\"job://rendered\", label, (payload) => handler(payload as "
                 "RenderedEvent));\n"),
        std::string::npos);
    EXPECT_NE(ts->find("onAppOpenAbout(label: string | null, handler: (payload: null) => void)"),
              std::string::npos);
}

TEST(Bindings, RefusesTwoOfOneName) {
    TypeCollection types;
    (void)types.reference<shapes::Id>();
    (void)types.reference<shapes::OtherId>();
    // TypeScript has no modules here: the second Id would shadow the first.
    const auto both = dvx_bindings::write_typescript({types, {}, {}});
    ASSERT_TRUE(both.is_err());
    // The message names the types in the order they were referenced.
    EXPECT_EQ(both.error(), "two types are called Id: shapes::Id and shapes::other::Id");
    const Constant twice[] = {{"A", "", "1"}, {"A", "", "2"}};
    const auto dup = dvx_bindings::write_typescript({TypeCollection{}, {}, twice});
    ASSERT_TRUE(dup.is_err());
    EXPECT_EQ(dup.error(), "two values are called A: a constant and a constant");
    // The generated text imports `invoke` itself, so that name is taken even when no command is
    // listed.
    const Constant shadowing[] = {{"invoke", "", "1"}};
    EXPECT_EQ(dvx_bindings::write_typescript({TypeCollection{}, {}, shadowing}).error(),
              "two values are called invoke: the import and a constant");
    TypeCollection none;
    // Argument names become parameter names, and `new` is a reserved word in TypeScript.
    CommandDescription c{"job_new", false, {Argument{"new", none.reference<bool>()}}, {}, "", false};
    const CommandDescription reserved[] = {c};
    EXPECT_EQ(dvx_bindings::write_typescript({none, reserved, {}}).error(),
              "argument new of job_new can't be a parameter's name");
}

}  // namespace
