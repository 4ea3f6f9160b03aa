#pragma once
// What every native test needs: spans in a test file, value shorthands, a
// builder of hand-made argument lists and a call of a native with them.
//
// Item i (from 1) of a built list has the value span `file | 10 * i` and the
// whole span `file | 10 * i + 1`; the list itself has `file | 1000`.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace native_test {

using morla_library::diag::SourceResult;
using morla_library::foundations::Value;
using morla_syntax::Span;

inline constexpr std::uint16_t kTestFile = 1;
inline constexpr std::uint64_t kListSpan = 1000;

inline Span span_in(std::uint16_t file, std::uint64_t n) { return Span((std::uint64_t(file) << 48) | n); }
inline Span sp(std::uint64_t n) { return span_in(kTestFile, n); }

inline Value I(std::int64_t v) { return Value::from_int(v); }
inline Value F(double v) { return Value::from_float(v); }
inline Value S(std::string_view v) { return Value::from_str(v); }
inline Value B(bool v) { return Value::from_bool(v); }

inline Value Sym(char32_t c) {
    return Value::from_symbol(morla_library::foundations::symbol::Symbol::single(c));
}
inline Value Arr(std::initializer_list<Value> items) {
    return Value::from_array(morla_library::foundations::Array(items));
}
// Entries in insertion order; a repeated key keeps its first position.
inline Value Dict(std::initializer_list<std::pair<std::string_view, Value>> entries) {
    morla_library::foundations::dict::DictMap map;
    for (const auto& [k, v] : entries) map.insert(morla_library::foundations::Str(k), v);
    return Value::from_dict(morla_library::foundations::dict::Dict(std::move(map)));
}

inline std::string repr(const Value& v) {
    return std::string(morla_library::foundations::repr::value_repr(v).view());
}

struct Named {
    std::string_view name;
    Value value;
};

// Builds an argument list item by item. The span numbering can be moved
// (`base`, `stride`, `whole`) where a test needs two lists apart.
struct ArgsBuilder {
    std::uint16_t file = kTestFile;
    std::uint64_t base = 0;
    std::uint64_t stride = 10;
    std::uint64_t whole = 1;  // whole span = value span + whole
    morla_library::foundations::args::Args args{span_in(file, kListSpan)};
    std::uint64_t next = 1;

    ArgsBuilder() = default;
    explicit ArgsBuilder(std::uint16_t in_file) : file(in_file), args(span_in(in_file, kListSpan)) {}
    ArgsBuilder(Span list, std::uint64_t value_base, std::uint64_t value_stride, std::uint64_t whole_offset)
        : base(value_base), stride(value_stride), whole(whole_offset), args(list) {}

    Span value_span(std::uint64_t item) const { return span_in(file, base + stride * item); }

    Span whole_span(Span value) const { return span_in(file, value.number() + whole); }

    ArgsBuilder& pos(Value v) {
        const Span value = value_span(next++);
        args.items.push_back(
            morla_library::foundations::args::Arg{std::nullopt, std::move(v), value, whole_span(value)});
        return *this;
    }
    ArgsBuilder& named(std::string_view name, Value v) {
        const Span value = value_span(next++);
        args.items.push_back(morla_library::foundations::args::Arg{morla_utils::CompactStr(name),
                                                                   std::move(v), value, whole_span(value)});
        return *this;
    }
    morla_library::foundations::args::Args build() { return std::move(args); }
    // The list as a captured `arguments` value.
    Value value() const { return Value::from_args(args); }
};

// Positional items first, then the named ones.
template <class Pos, class Nam>
morla_library::foundations::args::Args make_args(std::uint16_t file, Pos&& pos, Nam&& named) {
    ArgsBuilder b(file);
    for (auto& v : pos) b.pos(v);
    for (auto& n : named) b.named(n.name, n.value);
    return b.build();
}

// Calls a native in a fresh engine and context.
inline SourceResult<Value> call_native(morla_library::foundations::native::NativeCall f,
                                       morla_library::foundations::args::Args& args) {
    morla_library::engine::Engine engine;
    morla_library::foundations::context::Context context;
    return f(engine, context, args);
}
inline SourceResult<Value> call_native(const morla_library::foundations::native::NativeFuncRecord& record,
                                       morla_library::foundations::args::Args& args) {
    morla_library::engine::Engine engine;
    morla_library::foundations::context::Context context;
    return morla_library::foundations::native::native_call(record, engine, context, args);
}

// A multi-line repr on one line.
inline std::string flat(std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            while (i + 1 < s.size() && s[i + 1] == ' ') ++i;
            if (!out.empty() && out.back() == ',' && i + 1 < s.size() && s[i + 1] == ')') out.pop_back();
            if (!out.empty() && out.back() == ',') out += ' ';
            continue;
        }
        out += s[i];
    }
    return out;
}

}  // namespace native_test
