#pragma once
// The `decimal` type's constructor: conversion of decimals, integers,
// booleans, floats and texts, with a warning when a float literal is given
// (its digits are already rounded to base 2). The number itself is the
// core's (decimal.hpp).
#include "morla_library/foundations/func/native.hpp"

namespace morla_library::foundations::decimal {

using native::NativeFuncRecord;

extern const NativeFuncRecord kConstruct;

// For the type record.
const NativeFuncRecord* constructor_record();

}  // namespace morla_library::foundations::decimal
