/*
 * Builds fixture paths from the source directory and reads whole files as bytes.
 */
#pragma once
// Reading the committed fixtures.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string wasm_fixture_path(const std::string& name) {
    return std::string(DORVEX_SOURCE_DIR) + "/platform/wasm/tests/fixtures/" + name;
}

// A file that cannot be opened gives an empty vector.
inline std::vector<uint8_t> read_wasm_fixture(const std::string& name) {
    std::ifstream in(wasm_fixture_path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
