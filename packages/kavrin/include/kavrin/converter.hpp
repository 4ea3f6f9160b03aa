#pragma once
// The TeX math converter: TeX-style math source into Morla math source. One
// pass over the TeX syntax tree, writing straight into the output text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavrin_parser/syntax.hpp"
#include "kavrin_commands/command_table.hpp"
#include "morla_utils/result.hpp"

namespace kavrin::converter {

// What decides how `&`, `\\` and labels come out; set by environments,
// math groups and `\substack`.
enum class EnvMode : std::uint8_t {
    Plain,
    Figure,
    Table,
    Itemize,
    Enumerate,
    MathEnv,
    Matrix,
    Cases,
    Substack,
    MathGroup,
};

// One conversion's state, shared by every step.
struct ConvertState {
    std::optional<std::string> pending_label;
    std::uint32_t indent = 0;
    bool math = true;
    bool skip_space = true;
    EnvMode mode = EnvMode::Plain;
};

// A failed step: the message without its "error: " prefix. Output goes to an
// in-memory text, which never refuses a write, so there is no write failure.
struct ConvertError {
    std::string message;
};

using Step = morla_utils::Result<void, ConvertError>;

// Writes the Morla text of `element` to `out`.
Step convert_element(ConvertState& state, std::string& out, kavrin_parser::SyntaxNode element,
                     const kavrin_commands::CommandTable& commands);

// The Morla text of `text`, or an error text ("error: " and a message).
// Without `commands` the default table is used. The walk recurses once per tree
// level: deep input needs a sized stack (`morla_utils::run_with_stack`).
morla_utils::Result<std::string, std::string> tex_to_math(std::string_view text,
                                                          const kavrin_commands::CommandTable* commands = nullptr);

}  // namespace kavrin::converter
