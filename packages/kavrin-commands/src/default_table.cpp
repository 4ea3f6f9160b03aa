// The compiled-in command table. Its rows are generated from data/commands.tsv.
#include <cstdint>
#include <string_view>

#include "kavrin_commands/command_table.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace kavrin_commands {

namespace {

// The generator writes these enumerator names into the rows as text, so renaming one here means
// changing it there too.
enum class ArgsKind : std::uint8_t { None, FixedLen, Greedy, Infix, Left1, Glob };

// The generated rows fill the fields by position, so their order must match the one the generator
// writes.
struct Row {
    std::string_view name;
    ArgsKind args;
    // The generator lets through 0 to 255 only, which fits this type.
    std::uint8_t len;
    std::string_view glob;
    int env;  // an EnvContext, or -1 for a command
    // Tells an empty alias from none: a source column of `=` gives true with empty text, `-` gives
    // false.
    bool has_alias;
    std::string_view alias;
};

constexpr Row kRows[] = {
#include "default_table.inc"
};

TermPattern term_pattern(const Row& row) {
    switch (row.args) {
        case ArgsKind::None:
            return TermPattern::none();
        case ArgsKind::FixedLen:
            return TermPattern::fixed_len(row.len);
        case ArgsKind::Greedy:
            return TermPattern::greedy();
        case ArgsKind::Glob:
            return TermPattern::glob_pattern(std::string(row.glob));
        // These two describe where a command finds its arguments and carry no pattern. The loader
        // handles them before calling here, and the generator refuses them for environments, so a
        // row that gets this far is malformed and panics.
        case ArgsKind::Infix:
        case ArgsKind::Left1:
            break;
    }
    morla_utils::panic("command table: arguments without a pattern");
}

}  // namespace

CommandTable load_default_commands() {
    std::vector<CommandTable::Entry> entries;
    entries.reserve(std::size(kRows));
    for (const Row& row : kRows) {
        if (!morla_utils::utf8::is_valid(row.name) || !morla_utils::utf8::is_valid(row.alias)) {
            morla_utils::panic("command table: a name or alias is not UTF-8");
        }
        std::optional<std::string> alias;
        if (row.has_alias) alias.emplace(row.alias);
        // An environment stores its pattern directly, with `env` as the context: 2 becomes
        // `IsMatrix`.
        if (row.env >= 0) {
            entries.push_back(
                {std::string(row.name),
                 EnvForm{term_pattern(row), static_cast<EnvContext>(row.env), std::move(alias)}});
            continue;
        }
        ArgForm args;
        if (row.args == ArgsKind::Infix) {
            args.kind = ArgForm::Kind::Infix;
        } else if (row.args == ArgsKind::Left1) {
            args.kind = ArgForm::Kind::Left1;
        } else {
            args.pattern = term_pattern(row);
        }
        entries.push_back({std::string(row.name), CmdForm{std::move(args), std::move(alias)}});
    }
    // The generator rejects repeated names, so no row replaces another here.
    return CommandTable::from_entries(std::move(entries));
}

}  // namespace kavrin_commands
