#pragma once
// The one error every fallible desktop command answers with, and the error
// a window keeps when files that arrived for it could not be opened. It
// carries the message in the language of the moment and, in `texts`, in
// every language, so the page can switch language without asking again.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dorvex_core/error.hpp"
#include "dorvex_core/i18n.hpp"
#include "dorvex_core/wire_fwd.hpp"
#include "dorvex_engine/error_view.hpp"

namespace dorvex_desktop_lib::error {

using dorvex_engine::events::ErrorText;
using dorvex_engine::events::ErrorView;

struct AppError {
    std::string kind;
    std::string code;  // the message key is "error." + code
    std::string message;
    std::optional<std::string> detail;
    std::optional<std::string> hint;
    std::vector<ErrorText> texts;  // English first

    // An error of the desktop's own making: the message of "error." + code
    // in the current interface language, and in English and Spanish, with
    // `{name}` filled from `vars`.
    static AppError make(std::string kind, std::string code,
                         std::span<const dorvex_core::i18n::Var> vars = {},
                         std::optional<std::string> detail = std::nullopt);
    // `make` for a message whose one placeholder `{detail}` is the detail.
    static AppError with_detail(std::string kind, std::string code, std::string detail);
    // The same for an engine failure in the current interface language.
    static AppError from_engine(const dorvex_engine::EngineError& error);
    // An engine failure as the page sees it: the view's six fields kept,
    // its `turn_off` switches dropped.
    static AppError from_view(ErrorView view);
    // A core error: kind and code ("core.io", "core.invalid",
    // "core.unsupported", "core.internal") by its kind, no named values,
    // the detail its display form.
    static AppError from_core_error(dorvex_core::Error error);
    friend bool operator==(const AppError&, const AppError&) = default;
};

// Keys in declaration order, absent members as null.
void write_json(dorvex_core::json::Writer& w, const AppError& e);
DORVEX_DESCRIBED(AppError)

}  // namespace dorvex_desktop_lib::error
