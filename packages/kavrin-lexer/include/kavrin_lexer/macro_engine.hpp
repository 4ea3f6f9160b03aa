#pragma once
// User macros: the table of definitions a stream collects, the parsing of
// `\newcommand`-style definitions, and the expansion of their uses.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kavrin_lexer/token.hpp"
#include "morla_utils/arc.hpp"

namespace kavrin_lexer {

class TokenStream;

struct DeclareMacro {
    enum class Kind : std::uint8_t {
        NewCommand,
        ProvideCommand,
        DeclareRobustCommand,
        NewEnvironment,
        DeclareTextCommand,
        DeclareTextCommandDefault,
        ProvideTextCommand,
        ProvideTextCommandDefault,
        AtEndOfClass,
        AtEndOfPackage,
        AtBeginDocument,
        AtEndDocument,
    };
    Kind kind = Kind::NewCommand;
    bool renew = false;
    bool starred = false;  // recorded only
};

struct CmdMacro {
    std::string name;
    std::vector<Tok> body;
    std::optional<std::vector<Tok>> default_arg;
    std::uint8_t num_args = 0;
};

struct EnvMacro {
    std::string name;
    std::vector<Tok> begin;
    std::vector<Tok> end;
    std::optional<std::vector<Tok>> default_arg;
    std::uint8_t num_args = 0;
};

// A bound name: a built-in declaration command, or a shared user definition.
using Macro = std::variant<DeclareMacro, morla_utils::Arc<const CmdMacro>, morla_utils::Arc<const EnvMacro>>;

enum class DefineMode : std::uint8_t { New, Renew, Provide };

// Names to macros. Starts sharing the built-in table of the declaration
// commands; the first definition copies it. User names and body tokens are
// slices of the input, so a table must not outlive it.
class MacroTable {
public:
    MacroTable();

    std::optional<Macro> get_macro(std::string_view name) const;
    void define_macro(std::string_view name, Macro macro);
    // Whether the table is still the shared built-in one.
    bool is_builtin() const noexcept;

    using Map = std::unordered_map<std::string_view, Macro>;

private:
    morla_utils::Arc<Map> map_;
};

// What `parse_definition` yields.
struct Definition {
    std::string_view name;
    DefineMode mode = DefineMode::New;
    Macro macro;
};

// Reads a definition whose declaration command is the stream's lookahead.
// Nothing on failure; the tokens read so far are then dropped.
std::optional<Definition> parse_definition(TokenStream& stream, DeclareMacro::Kind kind, bool renew);

// The tokens from the lookahead up to the closing bracket of `kind` (only
// curly braces nest), which is consumed.
std::vector<Tok> read_group(TokenStream& stream, BraceKind kind);

// Rewrites `#1`..`#9` into MacroArg tokens.
void mark_parameters(std::vector<Tok>& tokens);

// Limits on the work macros may cause for one input, so that a macro that
// uses itself ends with an error instead of running forever.
struct ExpansionLimits {
    std::size_t max_expansions = 10'000;
    std::size_t max_produced_tokens = 200'000;
};

// Handles the lookahead `tok` (an ordinary command named `name`, or a
// `\begin{name}` when `environment`): a declaration, a use of a user macro
// (expanded and pushed back), or anything else (passed on).
void expand(TokenStream& stream, const Tok& tok, std::string_view name, bool environment);

// The arguments of a call; nothing (and an error token) when the input ends first.
std::optional<std::vector<std::vector<Tok>>> read_arguments(
    TokenStream& stream, std::uint8_t num_args, const std::optional<std::vector<Tok>>& default_arg);

// The body with its parameters replaced by the arguments.
std::vector<Tok> substitute(const std::vector<Tok>& body, const std::vector<std::vector<Tok>>& args);

}  // namespace kavrin_lexer
