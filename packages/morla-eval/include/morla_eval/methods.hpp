#pragma once
// The mutating methods of arrays and dictionaries, which run directly on the
// place that holds the collection.
#include <string_view>

#include "morla_eval/vm.hpp"
#include "morla_library/foundations/func/args.hpp"

namespace morla_library::foundations::ty {
struct TypeRecord;
}

namespace morla_eval::methods {

using morla_library::foundations::args::Args;
using vm::DiagnosticList;
using vm::SourceResult;
using vm::Span;
using vm::Value;

// `push`, `pop`, `insert` or `remove` on the value in a place.
SourceResult<Value> call_method_mut(Value& place, std::string_view method, Args args, Span span);
// True for "insert" and "remove".
bool is_mutating_method(std::string_view name) noexcept;
// True for the four names the call expression runs on places.
bool is_place_method(std::string_view name) noexcept;
// "type {} has no method `{}`" at `span`.
DiagnosticList missing_method(const morla_library::foundations::ty::TypeRecord& type, std::string_view method,
                              Span span);

}  // namespace morla_eval::methods
