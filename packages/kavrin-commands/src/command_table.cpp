/*
 * Builds the shared name-to-item map and answers lookups from it. `from_entries` fills a vector of
 * entries and an index of views into their names, then hands both to a shared pointer; from then
 * on they are only read, so copies of a table cost no copying of entries. `default_commands` keeps
 * one such table for the process.
 */
#include "kavrin_commands/command_table.hpp"

#include <array>
#include <mutex>

namespace kavrin_commands {

namespace {

// The order must follow `EnvContext`, since both conversions use the position as the enum value.
// The table generator numbers its contexts the same way.
constexpr std::array<std::string_view, 8> kContextNames = {
    "none", "is-math", "is-matrix", "is-cases", "is-figure", "is-table", "is-itemize", "is-enumerate"};

}  // namespace

std::string_view env_context_name(EnvContext ctx) noexcept {
    return kContextNames[static_cast<std::size_t>(ctx)];
}

std::optional<EnvContext> env_context_from_name(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kContextNames.size(); ++i) {
        if (kContextNames[i] == name) return static_cast<EnvContext>(i);
    }
    return std::nullopt;
}

TermPattern TermPattern::glob_pattern(std::string pattern) {
    TermPattern p;
    p.kind = Kind::Glob;
    p.glob = morla_utils::make_arc<const std::string>(std::move(pattern));
    return p;
}

CommandTable CommandTable::from_entries(std::vector<Entry> entries) {
    auto table = morla_utils::make_arc<Table>();
    Table& t = *table;
    t.entries.reserve(entries.size());
    t.index.reserve(entries.size());
    for (Entry& e : entries) {
        auto found = t.index.find(e.name);
        if (found != t.index.end()) {
            // Only the item is replaced; the entry keeps its first position and the name that the
            // index key points to.
            t.entries[found->second].item = std::move(e.item);
            continue;
        }
        // The reserve above keeps the vector from moving, so the view stays valid.
        t.entries.push_back(std::move(e));
        // The key has to be taken from the stored entry, because `e` has been moved from by now.
        t.index.emplace(t.entries.back().name, static_cast<std::uint32_t>(t.entries.size() - 1));
    }
    CommandTable commands;
    commands.table_ = std::move(table);
    return commands;
}

const TableItem* CommandTable::lookup(std::string_view name) const noexcept {
    // A default-constructed table holds no map and behaves as an empty one.
    if (!table_) return nullptr;
    auto found = table_->index.find(name);
    return found == table_->index.end() ? nullptr : &table_->entries[found->second].item;
}

const CmdForm* CommandTable::command(std::string_view name) const noexcept {
    const TableItem* item = lookup(name);
    // Null means either an unknown name or one that belongs to an environment.
    return item ? std::get_if<CmdForm>(item) : nullptr;
}

const EnvForm* CommandTable::environment(std::string_view name) const noexcept {
    const TableItem* item = lookup(name);
    return item ? std::get_if<EnvForm>(item) : nullptr;
}

std::size_t CommandTable::size() const noexcept { return table_ ? table_->entries.size() : 0; }

// Does no check: `i` must be below `size()`, which `for_each` ensures.
const CommandTable::Entry& CommandTable::entry_at(std::size_t i) const noexcept { return table_->entries[i]; }

CommandTable default_commands() {
    static std::once_flag once;
    static CommandTable commands;
    // Threads that arrive during the first load wait here until it is done.
    std::call_once(once, [] { commands = load_default_commands(); });
    return commands;
}

}  // namespace kavrin_commands
