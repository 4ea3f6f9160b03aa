#pragma once
// The `calc` module: mathematical functions and constants. Each member is a
// native function; its handler is declared here under the member's name
// (with "-" written "_"), its parameter list builder as `{name}_params`.
#include <cstdint>
#include <vector>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/scope/module.hpp"

namespace morla_library::foundations::calc {

using args::Args;
using diag::SourceResult;
using native::Context;
using native::Engine;
using native::NativeFuncRecord;
using native::ParamInfo;

// x to the power n by repeated squaring (1 / x^|n| for a negative n); 0 for
// n gives 1 for every x, NaN included, and a NaN result is returned as 0.
double float_powi(double x, std::int32_t n) noexcept;

// Builds the module: the functions in their listing order, then the
// constants `inf`, `pi`, `tau` and `e`.
module::Module define_calc_module();

#define MORLA_CALC_NATIVE(name)                                                   \
    SourceResult<Value> name(Engine& engine, const Context& context, Args& args); \
    std::vector<ParamInfo> name##_params();                                       \
    extern const NativeFuncRecord name##_record;

// Powers, roots, logarithms and trigonometry.
MORLA_CALC_NATIVE(abs)
MORLA_CALC_NATIVE(pow)
MORLA_CALC_NATIVE(exp)
MORLA_CALC_NATIVE(sqrt)
MORLA_CALC_NATIVE(root)
MORLA_CALC_NATIVE(sin)
MORLA_CALC_NATIVE(cos)
MORLA_CALC_NATIVE(tan)
MORLA_CALC_NATIVE(asin)
MORLA_CALC_NATIVE(acos)
MORLA_CALC_NATIVE(atan)
MORLA_CALC_NATIVE(atan2)
MORLA_CALC_NATIVE(sinh)
MORLA_CALC_NATIVE(cosh)
MORLA_CALC_NATIVE(tanh)
MORLA_CALC_NATIVE(asinh)
MORLA_CALC_NATIVE(acosh)
MORLA_CALC_NATIVE(atanh)
MORLA_CALC_NATIVE(log)
MORLA_CALC_NATIVE(ln)
MORLA_CALC_NATIVE(erf)
// Combinatorics, rounding, bounds, extremes, division and the p-norm.
MORLA_CALC_NATIVE(fact)
MORLA_CALC_NATIVE(perm)
MORLA_CALC_NATIVE(binom)
MORLA_CALC_NATIVE(gcd)
MORLA_CALC_NATIVE(lcm)
MORLA_CALC_NATIVE(floor)
MORLA_CALC_NATIVE(ceil)
MORLA_CALC_NATIVE(trunc)
MORLA_CALC_NATIVE(fract)
MORLA_CALC_NATIVE(round)
MORLA_CALC_NATIVE(clamp)
MORLA_CALC_NATIVE(min)
MORLA_CALC_NATIVE(max)
MORLA_CALC_NATIVE(even)
MORLA_CALC_NATIVE(odd)
MORLA_CALC_NATIVE(rem)
MORLA_CALC_NATIVE(div_euclid)
MORLA_CALC_NATIVE(rem_euclid)
MORLA_CALC_NATIVE(quo)
MORLA_CALC_NATIVE(norm)

#undef MORLA_CALC_NATIVE

}  // namespace morla_library::foundations::calc
