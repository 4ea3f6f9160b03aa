#pragma once
// The bytes `new` holds at its highest, for benchmarks that report memory as
// a multiple of their input (memory_peak.cpp replaces the global operators).
#include <cstddef>

namespace bench_memory {

// Starts a new peak at what is held now; the peak since then, in bytes above it.
void reset_peak();
std::size_t peak_since_reset();

}  // namespace bench_memory
