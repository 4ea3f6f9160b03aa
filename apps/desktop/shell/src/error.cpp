#include "dorvex_desktop_lib/error.hpp"

#include <utility>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::error {

namespace describe = dorvex_core::describe;

AppError AppError::from_view(ErrorView view) {
    AppError e;
    e.kind = std::move(view.kind);
    e.code = std::move(view.code);
    e.message = std::move(view.message);
    e.detail = std::move(view.detail);
    e.hint = std::move(view.hint);
    e.texts = std::move(view.texts);
    return e;
}

void write_json(dorvex_core::json::Writer& w, const AppError& e) {
    w.begin_object()
        .field("kind", e.kind)
        .field("code", e.code)
        .field("message", e.message)
        .field("detail", e.detail)
        .field("hint", e.hint)
        .field("texts", e.texts)
        .end_object();
}

describe::NamedType describe_type(describe::TypeTag<AppError>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "AppError", "dorvex_desktop_lib::error")
        .field<std::string>("kind", "The class of the failure.")
        .field<std::string>("code", "The catalogue code; the message key is \"error.\" followed by it.")
        .field<std::string>("message", "The message in the interface language of the moment.")
        .field<std::optional<std::string>>("detail", "Plain technical text for diagnosis.")
        .field<std::optional<std::string>>(
            "hint", "What the user can do about it, for files that the application does not convert.")
        .field<std::vector<ErrorText>>("texts", "The message and hint in every language, English first.")
        .build();
}

}  // namespace dorvex_desktop_lib::error
