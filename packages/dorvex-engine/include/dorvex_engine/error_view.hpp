#pragma once
// What the window is given of an engine error: code, kind, the message and
// hint in its language and in both languages (so an error kept on screen
// can switch language without asking the engine again), and the English
// detail line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_engine/errors.hpp"

namespace dorvex_engine::events {

using dorvex_core::i18n::Lang;

struct ErrorText {
    Lang lang = Lang::En;
    std::string message;
    std::optional<std::string> hint;
    friend bool operator==(const ErrorText&, const ErrorText&) = default;
};

struct ErrorView {
    std::string kind;  // "io", "invalid", …
    std::string code;  // the window looks up "error." + code
    std::string message;
    std::string detail;  // the English text
    std::optional<std::string> hint;
    error_standard::StandardSwitches turn_off;
    std::vector<ErrorText> texts;  // En, then Es

    static ErrorView from_error(const EngineError& error, Lang lang);
    friend bool operator==(const ErrorView&, const ErrorView&) = default;
};

// The catalogue code: "engine.no_job"; for a standard failure the problem's
// code, for a reader limit the limit's.
std::string_view error_code_key(const EngineError& error) noexcept;
// "error." + code in the language, its values filled.
std::string error_message(const EngineError& error, Lang lang);
// The hint's text in the language, for the variants that have one.
std::optional<std::string> error_hint(const EngineError& error, Lang lang);

// Whole mebibytes rounded half up, grouped, then " MB": 30,000,000 bytes is
// "29 MB".
std::string format_megabytes(Lang lang, std::uint64_t bytes);

}  // namespace dorvex_engine::events
