/*
 * Writes engine replies and events to standard output as JSON lines, and reads conversion options
 * from JSON text. The printers all end in print_line, which serialises a value and adds the
 * newline. Options go through parsing, reading into the struct and validation in that order; the
 * first failure is printed on standard error, apart from the JSON output.
 */
#include "json_output.hpp"

#include <iostream>
#include <string>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_engine/wire.hpp"

namespace dvx_convert {
namespace {

using namespace dorvex_engine;

template <class T>
void print_line(const T& value) {
    std::string out = dorvex_core::json::to_json(value);
    out += '\n';
    std::cout << out;
}

}  // namespace

std::optional<dorvex_core::options::ConvertOptions> options_arg(std::string_view text) {
    auto value = dorvex_core::json::parse(text);
    if (value.is_err()) {
        std::cerr << value.error() << "\n";
        return std::nullopt;
    }
    auto options = dorvex_core::json::read<dorvex_core::options::ConvertOptions>(*value);
    if (options.is_err()) {
        std::cerr << options.error() << "\n";
        return std::nullopt;
    }
    if (auto valid = dorvex_core::options_check::validate_options(*options); valid.is_err()) {
        std::cerr << valid.error() << "\n";
        return std::nullopt;
    }
    return std::move(options).value();
}

// The language matters only for an error, whose view is built in it.
void print_json(const InfoResult& answer, dorvex_core::i18n::Lang lang) {
    if (answer.is_err())
        print_line(events::ErrorView::from_error(answer.error(), lang));
    else
        print_line(*answer);
}

void print_json(const events::RenderEvent& event) {
    // The visit unwraps the variant, so the event held is serialised under its own type.
    std::visit([](const auto& e) { print_line(e); }, event);
}

void print_json(const events::ErrorView& error) { print_line(error); }

// Unlike a RenderEvent, the outcome is serialised as the whole variant.
void print_json(const save::flow::SaveOutcome& outcome) { print_line(outcome); }

void print_json(const events::SaveProgressEvent& event) { print_line(event); }

// A name without overloads can be assigned to a reporter's report as it stands.
void print_intake_progress(const intake::scan::IntakeProgress& progress) { print_line(progress); }

}  // namespace dvx_convert
