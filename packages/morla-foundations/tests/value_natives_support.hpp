#pragma once
// Calls the natives of datetime, duration, decimal, version and path with
// hand-built argument lists, in an engine whose world serves a few parsed
// sources and a fixed clock.
//
// Spans: item i (from 1) has the value span `file | 10 * i` and the whole
// span `file | 10 * i + 1`; the list has `file | 1000`. `file` is 0 unless a
// test asks for a file's spans.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/source.hpp"
#include "native_test_support.hpp"

namespace value_natives_test {

using namespace morla_library::foundations;
using morla_library::diag::DiagnosticList;
using morla_library::diag::SourceResult;
using morla_syntax::Span;
using morla_utils::CompactStr;

class TestWorld final : public morla_library::world::World {
public:
    std::map<std::uint16_t, morla_syntax::Source> sources;
    std::optional<Datetime> now;
    // The offsets `today` was asked with, in order.
    mutable std::vector<std::optional<Duration>> offsets;

    morla_utils::Result<morla_syntax::Source, morla_library::world::FileError> source(
        morla_syntax::path::PathId id) const override {
        auto it = sources.find(id.raw());
        if (it == sources.end()) {
            return morla_utils::err(morla_library::world::FileError{
                morla_library::world::FileError::Kind::NotFound, CompactStr("missing")});
        }
        return it->second;
    }
    std::optional<Datetime> today(std::optional<Duration> offset) const override {
        offsets.push_back(offset);
        return now;
    }
};

using native_test::Named;

class Harness {
public:
    TestWorld world;
    morla_library::diag::Sink sink;
    morla_library::engine::Engine engine;
    context::Context context;
    std::uint16_t file = 0;

    Harness() {
        engine.world = &world;
        engine.sink = &sink;
    }

    Span sp(std::uint64_t n) const { return native_test::span_in(file, n); }
    Span call_span() const { return sp(native_test::kListSpan); }
    Span value_span(std::uint64_t item) const { return sp(10 * item); }

    args::Args make_args(std::vector<Value> pos, std::vector<Named> named = {}) const {
        return native_test::make_args(file, pos, named);
    }

    SourceResult<Value> call(const native::NativeFuncRecord& record, std::vector<Value> pos,
                             std::vector<Named> named = {}) {
        args::Args a = make_args(std::move(pos), std::move(named));
        return call_args(record, a);
    }
    SourceResult<Value> call_args(const native::NativeFuncRecord& record, args::Args& a) {
        return native::native_call(record, engine, context, a);
    }
};

using native_test::B;
using native_test::F;
using native_test::I;
using native_test::S;

// The one error of a failed call: message, hints and span.
struct Failure {
    std::string message;
    std::vector<std::string> hints;
    Span span;
};

// "<error: {message}>" for a failed call (a result that should have held a value).
inline std::string error_text(const DiagnosticList& list) {
    std::string out = "<error: ";
    if (!list.empty()) out += list[0].message.view();
    out += ">";
    return out;
}

inline Failure failure(const SourceResult<Value>& r) {
    if (r.is_ok()) return {"<ok>", {}, Span()};
    const DiagnosticList& list = r.error();
    if (list.size() != 1) {
        std::string many = "<";
        many += std::to_string(list.size());
        many += " errors>";
        return {many, {}, Span()};
    }
    Failure f{list[0].message.to_string(), {}, list[0].span.span};
    for (const auto& h : list[0].hints) f.hints.push_back(h.text.to_string());
    return f;
}

}  // namespace value_natives_test
