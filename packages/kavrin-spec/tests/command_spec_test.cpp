/*
 * Pins the default command spec to fixed expectations: counts per template kind, exact alias
 * bytes, argument patterns, sharing between threads and the mapping of context names. Two helpers
 * reduce a variant item to a short string so that the tests can compare plain values. Since
 * concrete names and counts are spelled out here, a change to those entries has to change the
 * expectations with it.
 */
#include "kavrin_spec/command_spec.hpp"

#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace kavrin_spec;

// The kind names of the templates, read back from an item.
std::string kind_of(const SpecItem& item) {
    // Environments are sorted out first because std::get<CmdForm> below throws on an item that
    // holds an EnvForm.
    if (std::holds_alternative<EnvForm>(item)) return "env";
    const auto& cmd = std::get<CmdForm>(item);
    switch (cmd.args.kind) {
        case ArgForm::Kind::Left1:
            return "left1";
        case ArgForm::Kind::Infix:
            return "infix-cmd";
        case ArgForm::Kind::Right:
            break;
    }
    // Only commands of kind Right get this far; their pattern picks the name, and a None pattern
    // is split further by whether an alias exists.
    switch (cmd.args.pattern.kind) {
        case TermPattern::Kind::None:
            return cmd.alias ? "alias-sym" : "sym";
        case TermPattern::Kind::FixedLen:
            return "cmd";
        case TermPattern::Kind::Greedy:
            return "greedy-cmd";
        case TermPattern::Kind::Glob:
            return "glob-cmd";
        case TermPattern::Kind::RangeLen:
            return "range-cmd";
    }
    return "?";
}

std::string alias_of(std::string_view name) {
    const SpecItem* item = default_spec().lookup(name);
    if (!item) return "<missing>";
    // The written return type makes the visitor hand back a reference into the item; a deduced one
    // would copy the optional.
    const auto& alias =
        std::visit([](const auto& form) -> const std::optional<std::string>& { return form.alias; }, *item);
    return alias ? *alias : "<none>";
}

TEST(CommandSpec, EntriesPerKind) {
    std::map<std::string, int> counts;
    int total = 0;
    default_spec().for_each([&](const std::string&, const SpecItem& item) {
        ++counts[kind_of(item)];
        ++total;
    });
    EXPECT_EQ(total, 995);
    // The eight counts add up to the 995 above. Comparing whole maps also fails on a kind that is
    // not listed, such as "range-cmd" or "?".
    std::map<std::string, int> expected = {{"sym", 119},    {"alias-sym", 671}, {"cmd", 154},
                                           {"glob-cmd", 5}, {"greedy-cmd", 12}, {"infix-cmd", 5},
                                           {"left1", 2},    {"env", 27}};
    EXPECT_EQ(counts, expected);
}

TEST(CommandSpec, AliasesAreByteExact) {
    struct Case {
        const char* name;
        std::string alias;
    };
    // Names match exactly, case and star included: "operatorname*" has an entry of its own, while
    // "frac*" and "Frac" are missing.
    const Case cases[] = {
        {"operatorname", "<none>"},
        {"operatorname*", "operatornamewithlimits"},
        {"*", ""},
        {"", "thick"},
        {"coloneq", ":\u2212"},
        {"Coloneq", "::\u2212"},
        {"newline", "\\"},
        {"textbackslash", "\\\\"},
        {"_", "\\_"},
        {"surd", "\\\u221a"},
        {"gneq", "\u2a88"},
        {"section", "#heading(level: 1)"},
        {"frac", "<none>"},
        {"textcolor", "colortext"},
        {"over", "frac"},
        {"nolimits", "scripts"},
        {"sqrt", "kavrinsqrt"},
        {"newcommand", ""},
        {"def", ""},
        {"alpha", "<none>"},
        {"Delta", "<none>"},
        {"frac*", "<missing>"},
        {"Frac", "<missing>"},
        {"matrix", "<none>"},
        {"align*", "aligned"},
        {"abstract", "quote(block: true)"},
    };
    for (const Case& c : cases) EXPECT_EQ(alias_of(c.name), c.alias) << c.name;
}

TEST(CommandSpec, ArgumentForms) {
    auto spec = default_spec();
    const CmdForm* frac = spec.command("frac");
    ASSERT_TRUE(frac);
    EXPECT_EQ(frac->args.pattern.kind, TermPattern::Kind::FixedLen);
    EXPECT_EQ(frac->args.pattern.len, 2);

    const CmdForm* sqrt = spec.command("sqrt");
    // The pointer is tested before the glob, and ASSERT leaves the test here, so the dereference
    // below is reached only when both exist.
    ASSERT_TRUE(sqrt && sqrt->args.pattern.glob);
    EXPECT_EQ(*sqrt->args.pattern.glob, "{,b}t");

    EXPECT_EQ(spec.command("over")->args.kind, ArgForm::Kind::Infix);
    EXPECT_EQ(spec.command("limits")->args.kind, ArgForm::Kind::Left1);
    EXPECT_EQ(spec.command("displaystyle")->args.pattern.kind, TermPattern::Kind::Greedy);

    for (const char* name : {"table", "figure"}) {
        const EnvForm* env = spec.environment(name);
        ASSERT_TRUE(env) << name;
        EXPECT_EQ(env->args.kind, TermPattern::Kind::Glob);
        EXPECT_EQ(*env->args.glob, "{,b}");
        EXPECT_EQ(env->ctx_feature, EnvContext::IsFigure);
    }
    EXPECT_EQ(spec.environment("tabular")->ctx_feature, EnvContext::IsTable);
    EXPECT_EQ(spec.environment("array")->args.len, 1);
    EXPECT_EQ(spec.environment("bmatrix")->ctx_feature, EnvContext::IsMatrix);
    // Lookups are separated by form: a command name finds no environment, and an environment name
    // finds no command.
    EXPECT_FALSE(spec.environment("frac"));
    EXPECT_FALSE(spec.command("matrix"));
}

TEST(CommandSpec, SharedOnceAcrossThreads) {
    std::vector<CommandSpec> seen(8);
    std::vector<std::thread> threads;
    // Each thread assigns to its own slot of a vector sized beforehand, so no lock is needed; the
    // joins finish the writes before the comparison reads them.
    for (auto& s : seen) threads.emplace_back([&s] { s = default_spec(); });
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_TRUE(s.ptr_eq(seen[0]));
    // A direct load yields a separate spec, not the shared one.
    EXPECT_FALSE(load_default_spec().ptr_eq(seen[0]));
}

TEST(CommandSpec, LaterEntryReplacesEarlier) {
    auto spec = CommandSpec::from_entries({{"x", CmdForm{{}, "a"}}, {"x", CmdForm{{}, "b"}}});
    EXPECT_EQ(spec.size(), 1u);
    EXPECT_EQ(*spec.command("x")->alias, "b");
}

TEST(CommandSpec, ContextNamesRoundTrip) {
    // Casts the values 0 to 7 directly, so an enumerator beyond 7 is covered only once this bound
    // is raised.
    for (int i = 0; i < 8; ++i) {
        auto ctx = static_cast<EnvContext>(i);
        EXPECT_EQ(env_context_from_name(env_context_name(ctx)), ctx);
    }
    EXPECT_FALSE(env_context_from_name("is-other"));
}

}  // namespace
