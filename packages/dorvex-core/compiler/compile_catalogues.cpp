// Build-time reader of the message catalogues: reads each document by the
// rules a run reads it (Catalogue::read) and writes its entries, in the
// order the reader keeps them, into a C++ source, so that a run files them
// without reading JSON.
//
//   dorvex-core-compile-catalogues OUT.cpp EN.json ES.json
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "i18n/catalogue.hpp"

namespace {

using namespace dorvex_core::i18n;
using namespace dorvex_core::i18n::detail;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "dorvex-core-compile-catalogues: %s\n", message.c_str());
    std::exit(1);
}

// A string literal of any bytes: printable ASCII as itself, the rest as
// three-digit octal escapes (which, unlike hex ones, never run on).
std::string literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += c;
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\%03o", b);
            out += buf;
        }
    }
    return out + "\"";
}

std::string entries_of(const char* path, const char* name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string("cannot read ") + path);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto read = Catalogue::read(document);
    if (!read) fail(std::string(path) + ": " + read.error());
    std::string out = std::string("constexpr CompiledEntry ") + name + "[] = {\n";
    read->for_each([&](std::string_view key, const Entry& entry) {
        out += "    {" + literal(key) + ", ";
        if (const Text* text = std::get_if<Text>(&entry)) {
            out += literal(text->text) + ", {}, {}, false, false, false},\n";
            return;
        }
        const Plural& p = std::get<Plural>(entry);
        out += literal(p.other) + ", " + (p.one ? literal(*p.one) : "{}") + ", " +
               (p.many ? literal(*p.many) : "{}") + ", true, " + (p.one ? "true" : "false") + ", " +
               (p.many ? "true" : "false") + "},\n";
    });
    return out + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) fail("usage: OUT.cpp EN.json ES.json");
    std::string out =
        "// Written by dorvex-core-compile-catalogues from src/i18n/*.json; do not edit.\n"
        "#include \"i18n/compiled.hpp\"\n\n"
        "namespace dorvex_core::i18n::detail {\n\nnamespace {\n";
    out += entries_of(argv[2], "kEnglish");
    out += entries_of(argv[3], "kSpanish");
    out +=
        "}  // namespace\n\n"
        "std::span<const CompiledEntry> compiled_catalogue(Lang lang) noexcept {\n"
        "    if (lang == Lang::Es) return kSpanish;\n"
        "    return kEnglish;\n"
        "}\n\n"
        "}  // namespace dorvex_core::i18n::detail\n";
    std::ofstream file(argv[1], std::ios::binary);
    file << out;
    if (!file.flush()) fail(std::string("cannot write ") + argv[1]);
    return 0;
}
