#pragma once
// Module imports and includes.
#include "morla_eval/vm.hpp"

namespace morla_eval::import {

using vm::SourceResult;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

SourceResult<Value> eval_module_import(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_module_include(const SyntaxNode& node, Vm& vm);

}  // namespace morla_eval::import
