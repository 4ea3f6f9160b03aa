// mrl-pdf-check FILE.pdf [--pdfa2b] [--ua1] [--tagged]
//
// Reads a PDF back with the writer tests' conformance checker and prints
// every rule of the claimed standards it breaks, one a line; exits 1 when
// there is any, 2 on wrong usage.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "conformance.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: mrl-pdf-check FILE.pdf [--pdfa2b] [--ua1] [--tagged]\n";
        return 2;
    }
    pdf_test::Claims claims;
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--pdfa2b")
            claims.pdfa2b = true;
        else if (a == "--ua1")
            claims.ua1 = true;
        else if (a == "--tagged")
            claims.tagged = true;
        else {
            std::cerr << "unknown option " << a << "\n";
            return 2;
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const auto problems = pdf_test::check_conformance(bytes.str(), claims);
    for (const auto& p : problems) std::cout << p << "\n";
    return problems.empty() ? 0 : 1;
}
