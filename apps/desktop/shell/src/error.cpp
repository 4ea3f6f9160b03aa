/*
 * Builds the error record that commands return and writes it as JSON. Errors raised in the shell
 * go through make, which looks up the message in English and Spanish at once. Engine errors become
 * a view first, and its fields are moved across with the texts it already has. A core error has
 * its kind mapped to a code and then takes the way through make. The message is fixed in the
 * language current at that moment, so a later change of language doesn't alter it.
 */
#include "dorvex_desktop_lib/error.hpp"

#include <utility>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::error {

namespace describe = dorvex_core::describe;

namespace {

// Asks the string to give back spare capacity. The text stays the same, and an empty optional is
// left alone.
void trim(std::optional<std::string>& text) {
    if (text) text->shrink_to_fit();
}

}  // namespace

AppError AppError::make(std::string kind, std::string code, std::span<const dorvex_core::i18n::Var> vars,
                        std::optional<std::string> detail) {
    using dorvex_core::i18n::Lang;
    AppError e;
    // Must be built before code is moved into the record below. A code of "core.io" gives the key
    // "error.core.io".
    const std::string key = "error." + code;
    e.kind = std::move(kind);
    e.code = std::move(code);
    e.texts.reserve(2);
    // The order is relied on just below, where index 1 is Spanish and index 0 is English. Another
    // language needs a change in both places. Texts made here carry no hint.
    for (Lang lang : {Lang::En, Lang::Es})
        e.texts.push_back(ErrorText{lang, dorvex_core::i18n::t(lang, key, vars), std::nullopt});
    e.message = e.texts[language::current() == Lang::Es ? 1 : 0].message;
    e.detail = std::move(detail);
    trim(e.detail);
    return e;
}

AppError AppError::with_detail(std::string kind, std::string code, std::string detail) {
    const std::array<dorvex_core::i18n::Var, 1> vars{{{"detail", detail}}};
    return make(std::move(kind), std::move(code), vars, std::move(detail));
}

AppError AppError::from_engine(const dorvex_engine::EngineError& error) {
    return from_view(ErrorView::from_error(error, language::current()));
}

AppError AppError::from_view(ErrorView view) {
    AppError e;
    e.kind = std::move(view.kind);
    e.code = std::move(view.code);
    e.message = std::move(view.message);
    e.detail = std::move(view.detail);
    e.hint = std::move(view.hint);
    e.texts = std::move(view.texts);
    trim(e.detail);
    trim(e.hint);
    return e;
}

AppError AppError::from_core_error(dorvex_core::Error error) {
    using Kind = dorvex_core::Error::Kind;
    // The Internal case keeps this value, and so would a kind that has no case in the switch.
    std::string_view kind = "internal";
    switch (error.kind()) {
        case Kind::Io:
            kind = "io";
            break;
        case Kind::Invalid:
            kind = "invalid";
            break;
        case Kind::Unsupported:
            kind = "unsupported";
            break;
        case Kind::Internal:
            break;
    }
    // For example, Io gives the kind "io" and the code "core.io".
    std::string code = "core.";
    code.append(kind);
    return make(std::string(kind), std::move(code), {}, error.display());
}

// The names here and in describe_type tell of the same record, so a field that is added or renamed
// must change in both. An empty detail or hint is still passed to the writer.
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
