// The test world and builders, shared with the benchmarks.
#include "inline_test_support.cpp"
