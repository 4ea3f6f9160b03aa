#pragma once
// Module imports and includes.
#include <string_view>

#include "morla_eval/lib.hpp"
#include "morla_eval/vm.hpp"

namespace morla_eval::import {

using morla_library::diag::TraceKind;
using vm::DiagnosticList;
using vm::SourceResult;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

SourceResult<Value> eval_module_import(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_module_include(const SyntaxNode& node, Vm& vm);

// The module of a file, evaluated under the route's cycle check; errors of
// loading are placed at `span`.
SourceResult<Module> import_file(const Library& library, morla_library::engine::Engine& engine, PathId id,
                                 Span span);
// The module a string source names: a package for "@...", else the file at
// the path, relative to the file of `span`.
SourceResult<Module> import_string(const Library& library, morla_library::engine::Engine& engine,
                                   std::string_view text, Span span);
// A package import: the manifest `morla.toml` is read through the world,
// checked against the specification and the engine's version, and its
// entrypoint evaluated. Packages are never downloaded: whether a package's
// files exist is the world's answer.
SourceResult<Module> import_package(const Library& library, morla_library::engine::Engine& engine,
                                    std::string_view spec, Span span);

// Gives every error that does not lie inside the import or include
// expression at `span` a trace entry of `kind` naming `text`.
DiagnosticList add_import_trace(const morla_library::engine::Engine& engine, DiagnosticList errors, Span span,
                                TraceKind kind, std::string_view text);

}  // namespace morla_eval::import
