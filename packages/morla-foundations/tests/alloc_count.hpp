#pragma once
// The number of allocations through operator new so far in this benchmark
// executable (args_bench.cpp replaces the operator and counts).
#include <cstddef>

std::size_t bench_allocation_count() noexcept;
