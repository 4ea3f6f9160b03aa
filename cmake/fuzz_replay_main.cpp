// Runs a fuzz target without libFuzzer: every file of the seed corpus, then a
// bounded number of deterministic mutations of them. A crash found by a real
// fuzzing run is added to the corpus and from then on replays here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct Rng {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
};

std::vector<uint8_t> mutate(const std::vector<std::vector<uint8_t>>& corpus, Rng& rng) {
    std::vector<uint8_t> out = corpus[rng.below(corpus.size())];
    const int steps = 1 + static_cast<int>(rng.below(4));
    for (int i = 0; i < steps; ++i) {
        switch (rng.below(5)) {
        case 0:  // flip a byte
            if (!out.empty()) out[rng.below(out.size())] ^= static_cast<uint8_t>(1u << rng.below(8));
            break;
        case 1:  // truncate
            if (!out.empty()) out.resize(rng.below(out.size()));
            break;
        case 2: {  // insert a byte of punctuation, which the parsers care most about
            static const char punct[] = "[](){}$#*_`\\\"'/<>=@:;,.+-^&\n ";
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(rng.below(out.size() + 1)),
                       static_cast<uint8_t>(punct[rng.below(sizeof(punct) - 1)]));
            break;
        }
        case 3: {  // splice in a piece of another input
            const auto& other = corpus[rng.below(corpus.size())];
            if (other.empty()) break;
            size_t from = rng.below(other.size());
            size_t len = 1 + rng.below(other.size() - from);
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(rng.below(out.size() + 1)),
                       other.begin() + static_cast<std::ptrdiff_t>(from),
                       other.begin() + static_cast<std::ptrdiff_t>(from + len));
            break;
        }
        default:  // duplicate a range, to grow nesting
            if (!out.empty()) {
                size_t from = rng.below(out.size());
                size_t len = 1 + rng.below(out.size() - from);
                std::vector<uint8_t> piece(out.begin() + static_cast<std::ptrdiff_t>(from),
                                           out.begin() + static_cast<std::ptrdiff_t>(from + len));
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(from), piece.begin(), piece.end());
            }
            break;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS]\n", argv[0]);
        return 2;
    }
    // In name order: the mutations then are the same on every file system.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::vector<uint8_t>> corpus;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (corpus.empty()) corpus.emplace_back();
    for (const auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());

    const long mutations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 20000;
    Rng rng{0x9E3779B97F4A7C15ull};
    for (long i = 0; i < mutations; ++i) {
        auto input = mutate(corpus, rng);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("ran %zu corpus inputs and %ld mutations\n", corpus.size(), mutations);
    return 0;
}
