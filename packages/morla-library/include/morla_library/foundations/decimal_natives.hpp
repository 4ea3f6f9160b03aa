#pragma once
// The `decimal` type's constructor: conversion of decimals, integers,
// booleans, floats and texts, with a warning when a float literal is given
// (its digits are already rounded to base 2). The number itself is the
// core's (decimal.hpp).
#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/native.hpp"

namespace morla_library::foundations::decimal {

using args::Args;
using diag::SourceResult;
using native::Context;
using native::Engine;
using native::NativeFuncRecord;

SourceResult<Value> construct(Engine& engine, const Context& context, Args& args);

extern const NativeFuncRecord kConstruct;

// For the type record.
const NativeFuncRecord* constructor_record();

}  // namespace morla_library::foundations::decimal
