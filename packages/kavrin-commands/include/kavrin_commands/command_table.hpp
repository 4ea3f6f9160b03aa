#pragma once
// The TeX converter's command specification: for each command or environment
// name (without backslash), how its arguments are read and what is written for
// it. The default table is compiled in, built once per process and shared.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "morla_utils/arc.hpp"

namespace kavrin_commands {

enum class EnvContext : std::uint8_t {
    None,
    IsMath,
    IsMatrix,
    IsCases,
    IsFigure,
    IsTable,
    IsItemize,
    IsEnumerate
};

// The spelling the templates use ("is-matrix"), and back.
std::string_view env_context_name(EnvContext ctx) noexcept;
std::optional<EnvContext> env_context_from_name(std::string_view name) noexcept;

struct TermPattern {
    enum class Kind : std::uint8_t { None, FixedLen, RangeLen, Greedy, Glob };
    Kind kind = Kind::None;
    std::uint8_t len = 0;                      // FixedLen: the count; RangeLen: the minimum
    std::uint8_t max = 0;                      // RangeLen only
    morla_utils::Arc<const std::string> glob;  // Glob only

    static TermPattern none() { return {}; }
    static TermPattern fixed_len(std::uint8_t n) { return {Kind::FixedLen, n, 0, {}}; }
    static TermPattern range_len(std::uint8_t min, std::uint8_t max) {
        return {Kind::RangeLen, min, max, {}};
    }
    static TermPattern greedy() { return {Kind::Greedy, 0, 0, {}}; }
    static TermPattern glob_pattern(std::string pattern);
};

struct ArgForm {
    enum class Kind : std::uint8_t { Right, Left1, Infix };
    Kind kind = Kind::Right;
    TermPattern pattern;  // Right only
};

struct CmdForm {
    ArgForm args;
    std::optional<std::string> alias;
};

struct EnvForm {
    TermPattern args;
    EnvContext ctx_feature = EnvContext::None;
    std::optional<std::string> alias;
};

// Index 0 a command, 1 an environment.
using TableItem = std::variant<CmdForm, EnvForm>;

// An immutable map from name to item; copies share it.
class CommandTable {
public:
    struct Entry {
        std::string name;
        TableItem item;
    };

    // A later entry with the same name replaces an earlier one.
    static CommandTable from_entries(std::vector<Entry> entries);

    const TableItem* lookup(std::string_view name) const noexcept;
    bool contains(std::string_view name) const noexcept { return lookup(name) != nullptr; }
    const CmdForm* command(std::string_view name) const noexcept;
    const EnvForm* environment(std::string_view name) const noexcept;

    std::size_t size() const noexcept;
    // Visits every entry, in no particular order.
    template <class F>
    void for_each(F&& f) const {
        for (std::size_t i = 0, n = size(); i < n; ++i) f(entry_at(i).name, entry_at(i).item);
    }

    bool ptr_eq(const CommandTable& o) const noexcept { return table_.ptr_eq(o.table_); }

private:
    // Entries in a vector, found through an index of views into their names.
    struct Table {
        std::vector<Entry> entries;
        std::unordered_map<std::string_view, std::uint32_t> index;
    };

    const Entry& entry_at(std::size_t i) const noexcept;
    morla_utils::Arc<Table> table_;  // never changed once built
};

// The compiled-in table, loaded on first use; every call shares the same map.
CommandTable default_commands();

// Builds the default table afresh (what `default_commands` runs once).
CommandTable load_default_commands();

}  // namespace kavrin_commands
