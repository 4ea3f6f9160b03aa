/*
 * Checks the compiled-in command table against known contents, and the table class for sharing and
 * replacement. Two helpers turn an item into plain strings, its kind and its alias, so that counts
 * and aliases can be compared as text. Tests that call `default_commands` share one table; those
 * on replacement and fresh loading build their own. A change to the command data will usually need
 * the expected numbers here changed as well.
 */
#include "kavrin_commands/command_table.hpp"

#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace kavrin_commands;

// The kind names of the templates, read back from an item.
std::string kind_of(const TableItem& item) {
    // Environments must be sorted out first, since `std::get<CmdForm>` throws on them.
    if (std::holds_alternative<EnvForm>(item)) return "env";
    const auto& cmd = std::get<CmdForm>(item);
    // The argument kind is looked at before the pattern: left and infix commands keep the default
    // pattern `None` and would otherwise pass for symbols.
    switch (cmd.args.kind) {
        case ArgForm::Kind::Left1:
            return "left1";
        case ArgForm::Kind::Infix:
            return "infix-cmd";
        case ArgForm::Kind::Right:
            break;
    }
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
    // The pointer outlives the temporary table because `default_commands` keeps its own handle to
    // the same map.
    const TableItem* item = default_commands().lookup(name);
    if (!item) return "<missing>";
    // The lambda spells out a reference as its return type so that `alias` refers to the optional
    // inside the table; a deduced type would copy it.
    const auto& alias =
        std::visit([](const auto& form) -> const std::optional<std::string>& { return form.alias; }, *item);
    return alias ? *alias : "<none>";
}

TEST(CommandTable, EntriesPerKind) {
    std::map<std::string, int> counts;
    int total = 0;
    default_commands().for_each([&](const std::string&, const TableItem& item) {
        ++counts[kind_of(item)];
        ++total;
    });
    // The kinds below add up to this: 119 + 671 + 154 + 5 + 12 + 5 + 2 + 27 = 995.
    EXPECT_EQ(total, 995);
    std::map<std::string, int> expected = {{"sym", 119},    {"alias-sym", 671}, {"cmd", 154},
                                           {"glob-cmd", 5}, {"greedy-cmd", 12}, {"infix-cmd", 5},
                                           {"left1", 2},    {"env", 27}};
    // Comparing whole maps also catches a kind that is not expected at all, such as `range-cmd`.
    EXPECT_EQ(counts, expected);
}

TEST(CommandTable, AliasesAreByteExact) {
    struct Case {
        const char* name;
        std::string alias;
    };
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

TEST(CommandTable, ArgumentForms) {
    auto commands = default_commands();
    const CmdForm* frac = commands.command("frac");
    ASSERT_TRUE(frac);
    EXPECT_EQ(frac->args.pattern.kind, TermPattern::Kind::FixedLen);
    EXPECT_EQ(frac->args.pattern.len, 2);

    const CmdForm* sqrt = commands.command("sqrt");
    // The glob pointer is tested before it is read, as only glob patterns set it.
    ASSERT_TRUE(sqrt && sqrt->args.pattern.glob);
    EXPECT_EQ(*sqrt->args.pattern.glob, "{,b}t");

    EXPECT_EQ(commands.command("over")->args.kind, ArgForm::Kind::Infix);
    EXPECT_EQ(commands.command("limits")->args.kind, ArgForm::Kind::Left1);
    EXPECT_EQ(commands.command("displaystyle")->args.pattern.kind, TermPattern::Kind::Greedy);

    for (const char* name : {"table", "figure"}) {
        const EnvForm* env = commands.environment(name);
        ASSERT_TRUE(env) << name;
        EXPECT_EQ(env->args.kind, TermPattern::Kind::Glob);
        EXPECT_EQ(*env->args.glob, "{,b}");
        EXPECT_EQ(env->ctx_feature, EnvContext::IsFigure);
    }
    EXPECT_EQ(commands.environment("tabular")->ctx_feature, EnvContext::IsTable);
    EXPECT_EQ(commands.environment("array")->args.len, 1);
    EXPECT_EQ(commands.environment("bmatrix")->ctx_feature, EnvContext::IsMatrix);
    // Both names exist, but as the other form, so the typed lookups must give null.
    EXPECT_FALSE(commands.environment("frac"));
    EXPECT_FALSE(commands.command("matrix"));
}

TEST(CommandTable, SharedOnceAcrossThreads) {
    // All eight slots exist before the threads start, so each thread writes its own element and
    // nothing moves. The default-constructed tables hold no map until then.
    std::vector<CommandTable> seen(8);
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = default_commands(); });
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_TRUE(s.ptr_eq(seen[0]));
    // A fresh load has equal contents but its own allocation, which shows that `ptr_eq` compares
    // identity.
    EXPECT_FALSE(load_default_commands().ptr_eq(seen[0]));
}

TEST(CommandTable, LaterEntryReplacesEarlier) {
    auto commands = CommandTable::from_entries({{"x", CmdForm{{}, "a"}}, {"x", CmdForm{{}, "b"}}});
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(*commands.command("x")->alias, "b");
}

TEST(CommandTable, ContextNamesRoundTrip) {
    // The bound equals the number of enumerators and has to grow with them.
    for (int i = 0; i < 8; ++i) {
        auto ctx = static_cast<EnvContext>(i);
        EXPECT_EQ(env_context_from_name(env_context_name(ctx)), ctx);
    }
    EXPECT_FALSE(env_context_from_name("is-other"));
}

}  // namespace
