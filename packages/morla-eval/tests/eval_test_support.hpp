#pragma once
// What the evaluator's tests share: a world held in memory, evaluation of
// code snippets and of whole files, and a plain-text rendering of values and
// diagnostics with 1-based line:column positions.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morla_eval/foundations_library.hpp"
#include "morla_eval/lib.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_realize/realize.hpp"
#include "morla_syntax/lines.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"

namespace eval_test {

using morla_library::diag::Diagnostic;
using morla_library::diag::DiagnosticList;
using morla_library::diag::Sink;
using morla_library::foundations::Value;
using morla_syntax::Source;
using morla_syntax::path::PathId;

inline PathId intern(std::string_view vpath) {
    morla_syntax::path::RootedPath p{morla_syntax::path::PathRoot::project(),
                                     morla_syntax::path::vpath_new(vpath).value()};
    return morla_syntax::path::path_id_intern(std::move(p)).value();
}

// Serves the sources added to it and, in the tests (not the fuzz targets),
// the repository's WebAssembly fixtures under /fixtures/ and the snippets'
// data files under /files/; every other file is not found.
class MemoryWorld final : public morla_library::world::World {
public:
    morla_utils::Result<morla_library::foundations::bytes::Bytes, morla_library::world::FileError> file(
        PathId id) const override {
#ifdef DORVEX_SOURCE_DIR
        struct Dir {
            std::string_view prefix, dir;
        };
        static constexpr Dir kDirs[] = {{"/fixtures/", "/platform/wasm/tests/fixtures/"},
                                        {"/files/", "/packages/morla-eval/tests/snippets/files/"}};
        const std::string_view path = morla_syntax::path::path_id_resolve(id).path.view();
        for (const Dir& d : kDirs) {
            if (sources_.count(id.raw()) || path.substr(0, d.prefix.size()) != d.prefix) continue;
            std::ifstream in(std::string(DORVEX_SOURCE_DIR) + std::string(d.dir) +
                                 std::string(path.substr(d.prefix.size())),
                             std::ios::binary);
            if (in) {
                return morla_library::foundations::bytes::Bytes(
                    std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
            }
        }
#endif
        return World::file(id);
    }
    Source add(std::string_view vpath, std::string text) {
        const PathId id = intern(vpath);
        Source s = morla_syntax::source::source_new(id, std::move(text));
        sources_.insert_or_assign(id.raw(), s);
        return s;
    }
    morla_utils::Result<Source, morla_library::world::FileError> source(PathId id) const override {
        auto it = sources_.find(id.raw());
        if (it == sources_.end()) {
            return morla_utils::err(morla_library::world::FileError{
                morla_library::world::FileError::Kind::NotFound,
                morla_utils::CompactStr(morla_syntax::path::path_id_resolve(id).path.view())});
        }
        return it->second;
    }
    std::optional<morla_library::foundations::Datetime> today(
        std::optional<morla_library::foundations::Duration>) const override {
        return std::nullopt;
    }
    // The built-in fonts, so that font settings know their families.
    const morla_library::text::font::FontProvider* fonts() const noexcept override {
        return morla_kit::fonts::embedded_font_set().get();
    }

private:
    std::unordered_map<std::uint16_t, Source> sources_;
};

// The outcome of one evaluation: the value's repr (or the module content's),
// or the errors; and the warnings left in the sink.
struct Outcome {
    std::optional<std::string> repr;
    std::optional<Value> value;
    DiagnosticList errors;
    DiagnosticList warnings;
    std::string text;  // what the positions refer to
    std::optional<Source> source;
};

inline std::string repr_of(const Value& v) {
    return std::string(morla_library::foundations::repr::value_repr(v).view());
}

// 1-based "line:column" of a diagnostic's place in the evaluated text, or
// "?:?" when it has none there; `lines` indexes the text.
inline std::string position_in(const Outcome& o, const morla_syntax::Lines& lines, const Diagnostic& d) {
    std::optional<std::uint64_t> start;
    const morla_syntax::Span span = d.span.span;
    if (span.is_range()) {
        start = span.range_start() + d.span.sub_range().start;
    } else if (o.source && !span.is_detached() && span.is_numbered()) {
        if (auto r = morla_syntax::source::source_precise_range(*o.source, d.span)) start = r->start;
    }
    if (!start) return "?:?";
    auto lc = morla_syntax::lines::lines_byte_to_line_column(lines, *start);
    if (!lc) return "?:?";
    return std::to_string(lc->first + 1) + ":" + std::to_string(lc->second + 1);
}

inline std::string position(const Outcome& o, const Diagnostic& d) {
    return position_in(o, morla_syntax::Lines(std::string(o.text)), d);
}

inline void render_diagnostic(const Outcome& o, const morla_syntax::Lines& lines, const Diagnostic& d,
                              std::string& out) {
    out += d.is_error() ? "error " : "warning ";
    out += position_in(o, lines, d);
    out += ' ';
    out += d.message.view();
    out += '\n';
    for (const auto& h : d.hints) {
        out += "hint: ";
        out += h.text.view();
        out += '\n';
    }
}

// The value's repr, or the errors; then the warnings.
inline std::string render(const Outcome& o) {
    std::string out;
    if (o.repr) {
        out += *o.repr;
        out += '\n';
    }
    // Indexed once: a text with thousands of errors is not indexed for each.
    const morla_syntax::Lines lines(std::string(o.text));
    for (const Diagnostic& d : o.errors) render_diagnostic(o, lines, d, out);
    for (const Diagnostic& d : o.warnings) render_diagnostic(o, lines, d, out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

inline Outcome finish(Outcome o, Sink&& sink) {
    o.warnings = morla_library::diag::sink_into_warnings(std::move(sink));
    return o;
}

// Evaluates code as after a hash (or text in another mode); its spans are
// byte ranges of `text`.
inline Outcome run_code(std::string_view text, const morla_library::foundations::scope::Scope& scope = {},
                        morla_eval::EvalMode mode = morla_eval::EvalMode::Code) {
    static const PathId kId = intern("/snippet.mrlc");
    MemoryWorld world;
    Sink sink;
    morla_library::engine::Route root;
    morla_syntax::OffsetMapper mapper{kId, {{0, 0}}, text.size()};
    auto result = morla_eval::eval_string(
        world, morla_eval::foundations_library(), sink, nullptr,
        morla_library::foundations::context::Context(), root, text,
        morla_eval::SpanNumbered{mapper, morla_syntax::span::span_detached()}, mode, scope);
    Outcome o;
    o.text = std::string(text);
    if (result.is_ok()) {
        o.repr = repr_of(result.value());
        o.value = std::move(result).value();
    } else {
        o.errors = std::move(result).error();
    }
    return finish(std::move(o), std::move(sink));
}

// Evaluates `source` (whose text is `text`) in `world`; the repr is the
// module's content's.
inline Outcome eval_source(const morla_library::world::World& world, Source source, std::string text) {
    Sink sink;
    morla_library::engine::Route root;
    auto result =
        morla_eval::eval(world, morla_eval::foundations_library(), morla_eval::Traced(), sink, root, source);
    Outcome o;
    o.text = std::move(text);
    o.source = source;
    if (result.is_ok()) {
        o.repr =
            std::string(morla_library::foundations::content::content_repr(result.value().content()).view());
        o.value = Value::from_module(std::move(result).value());
    } else {
        o.errors = std::move(result).error();
    }
    return finish(std::move(o), std::move(sink));
}

// Evaluates a file of markup.
inline Outcome run_file(std::string_view text, std::string_view vpath = "/main.mrl") {
    MemoryWorld world;
    Source source = world.add(vpath, std::string(text));
    return eval_source(world, source, std::string(text));
}

// Evaluates `/main.mrl` of a project of files; the outcome's positions are
// those of the main file.
inline Outcome run_project(std::string main, std::vector<std::pair<std::string, std::string>> files) {
    MemoryWorld world;
    for (auto& [path, text] : files) world.add(path, std::move(text));
    Source source = world.add("/main.mrl", main);
    return eval_source(world, source, std::move(main));
}

// Shows every context expression of the content under the styles around
// it (standing in for realisation): the plain text of each shown result,
// one per line.
inline void show_contexts(const morla_library::foundations::content::Content& c,
                          const morla_library::foundations::styles::StyleChain& chain,
                          morla_library::engine::Engine& engine, Outcome& out) {
    namespace fc = morla_library::foundations::content;
    if (const auto* styled = c.to_packed<fc::StyledElem>()) {
        const morla_library::foundations::styles::StyleChain inner = chain.chain(styled->styles);
        show_contexts(styled->child, inner, engine, out);
    } else if (const auto* seq = c.to_packed<fc::SequenceElem>()) {
        for (const fc::Content& child : seq->children) show_contexts(child, chain, engine, out);
    } else if (c.is<fc::ContextElem>()) {
        // Realisation would have located it; any location serves here.
        fc::Content located = c;
        located.set_location(morla_library::introspection::location::Location(morla_utils::Hash128{1, 2}));
        auto shown = morla_library::foundations::context::context_elem_show(located, engine, chain);
        if (shown.is_err()) {
            for (const Diagnostic& d : shown.error()) out.errors.push_back(d);
            return;
        }
        if (!out.repr) out.repr = std::string();
        if (!out.repr->empty()) *out.repr += "\n";
        // What the shown value reads as: its plain text.
        *out.repr += fc::content_plain_text(shown.value()).view();
    }
}

// Evaluates `/main.mrl` for a further step on its content: the outcome
// keeps the module but not its repr, which the step replaces.
inline Outcome eval_main_for_more(MemoryWorld& world, std::string_view text) {
    Source source = world.add("/main.mrl", std::string(text));
    Outcome o = eval_source(world, source, std::string(text));
    if (o.value) o.repr.reset();
    return o;
}

// Evaluates a file of markup, then shows its context expressions; their
// warnings follow the evaluation's.
inline Outcome run_file_shown(std::string_view text) {
    MemoryWorld world;
    Outcome o = eval_main_for_more(world, text);
    if (!o.value) return o;
    Sink sink;
    morla_library::engine::Engine engine;
    engine.routines = &morla_eval::eval_routines();
    engine.world = world;
    engine.sink = sink;
    show_contexts(o.value->as_module().content(), morla_library::foundations::styles::StyleChain(), engine,
                  o);
    for (const Diagnostic& d : morla_library::diag::sink_into_warnings(std::move(sink)))
        o.warnings.push_back(d);
    return o;
}

// Evaluates a file and hands its content to `debug` (a realising driver of
// morla-realize), whose text becomes the repr.
template <class Debug>
inline Outcome run_file_debugged(std::string_view text, Debug debug) {
    MemoryWorld world;
    Outcome o = eval_main_for_more(world, text);
    if (!o.value) return o;
    Sink sink;
    auto pieces = debug(morla_eval::eval_routines(), world, sink, o.value->as_module().content());
    if (pieces.is_ok()) {
        std::string out = std::move(pieces).value();
        while (!out.empty() && out.back() == '\n') out.pop_back();
        o.repr = std::move(out);
    } else {
        for (const Diagnostic& d : pieces.error()) o.errors.push_back(d);
    }
    morla_library::diag::SinkDiagnostics left = morla_library::diag::sink_into_diagnostics(std::move(sink));
    for (const Diagnostic& d : left.delayed) o.errors.push_back(d);
    for (const Diagnostic& d : left.warnings) o.warnings.push_back(d);
    return o;
}

// Realises a file's content as a document root: one styled piece per line,
// or the realisation's error; the errors that show rules delayed follow.
inline Outcome run_file_realized(std::string_view text) {
    return run_file_debugged(text, &morla_realize::realize_document_debug);
}

// The same, printing each equation with its math item tree.
inline Outcome run_file_math_ir(std::string_view text) {
    return run_file_debugged(text, &morla_realize::math_ir_document_debug);
}

}  // namespace eval_test
