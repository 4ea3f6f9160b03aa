#pragma once
// dvx-convert's --json and --options: replies and events printed as the
// front end receives them, one JSON value a line, and options read as the
// front end sends them.
#include <optional>
#include <string_view>

#include "dorvex_core/options.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/save/flow.hpp"

namespace dvx_convert {

// The options of a JSON text, read by the wire's options reader and then
// checked as a job checks them; none after printing the message of the
// first that refuses.
std::optional<dorvex_core::options::ConvertOptions> options_arg(std::string_view text);

void print_json(const dorvex_engine::InfoResult& answer, dorvex_core::i18n::Lang lang);
void print_json(const dorvex_engine::events::RenderEvent& event);
void print_json(const dorvex_engine::events::ErrorView& error);
void print_json(const dorvex_engine::save::flow::SaveOutcome& outcome);
void print_json(const dorvex_engine::events::SaveProgressEvent& event);
// The intake's progress, as a reporter's callback.
void print_intake_progress(const dorvex_engine::intake::scan::IntakeProgress& progress);

}  // namespace dvx_convert
