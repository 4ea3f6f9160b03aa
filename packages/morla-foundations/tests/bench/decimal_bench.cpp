/*
 * Times single decimal operations, each on fixed operands built before the loop or on a constant
 * input, with the result kept alive so that the work is not optimised away.
 */
#include <benchmark/benchmark.h>

#include "morla_library/foundations/numbers/decimal.hpp"

namespace {

using morla_library::foundations::Decimal;

// Parsed once at program start and dereferenced without a check, so both texts must be valid
// decimals.
const Decimal kA = *Decimal::parse("123456789.987654321");
const Decimal kB = *Decimal::parse("0.3333333333333333333333333333");

void BM_DecimalAdd(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kA.checked_add(kB));
}
BENCHMARK(BM_DecimalAdd);

void BM_DecimalMul(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kA.checked_mul(kB));
}
BENCHMARK(BM_DecimalMul);

void BM_DecimalDiv(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kA.checked_div(kB));
}
BENCHMARK(BM_DecimalDiv);

// Parses the same text as the first operand.
void BM_DecimalParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Decimal::parse("123456789.987654321"));
}
BENCHMARK(BM_DecimalParse);

void BM_DecimalPlainText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kA.plain_text());
}
BENCHMARK(BM_DecimalPlainText);

// 0.1 has no exact binary form, so the conversion starts from a double that is only close to it.
void BM_DecimalFromF64(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Decimal::from_f64(0.1));
}
BENCHMARK(BM_DecimalFromF64);

}  // namespace
