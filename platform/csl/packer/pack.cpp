// Build-time packer of the built-in CSL styles and locales into the blob that
// platform-csl embeds.
//
//   platform-csl-pack OUT NAME=FILE...
//
// The blob is "DVXCSL1\n", one index line per file ("name\toffset\tpacked\tsize"),
// a blank line, then each file compressed with zlib on its own (offsets count
// from the byte after the blank line), so a lookup unpacks only what it needs.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT NAME=FILE...\n", argv[0]);
        return 2;
    }
    std::string index = "DVXCSL1\n";
    std::string data;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "platform-csl-pack: expected NAME=FILE, got %s\n", arg.c_str());
            return 2;
        }
        const std::string name = arg.substr(0, eq), path = arg.substr(eq + 1);
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "platform-csl-pack: cannot read %s\n", path.c_str());
            return 1;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uLongf packed = compressBound(static_cast<uLong>(bytes.size()));
        std::string out(packed, '\0');
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &packed,
                      reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                      Z_BEST_COMPRESSION) != Z_OK) {
            std::fprintf(stderr, "platform-csl-pack: cannot compress %s\n", path.c_str());
            return 1;
        }
        out.resize(packed);
        index += name + "\t" + std::to_string(data.size()) + "\t" + std::to_string(out.size()) + "\t" +
                 std::to_string(bytes.size()) + "\n";
        data += out;
    }
    index += "\n";
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << index << data;
    return out ? 0 : 1;
}
