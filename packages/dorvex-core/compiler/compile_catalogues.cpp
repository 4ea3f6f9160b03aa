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

#include "build_tool.hpp"
#include "i18n/catalogue.hpp"

namespace {

using namespace dorvex_core::i18n;
using namespace dorvex_core::i18n::detail;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "dorvex-core-compile-catalogues: %s\n", message.c_str());
    std::exit(1);
}

std::string entries_of(const char* path, const char* name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string("cannot read ") + path);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto read = Catalogue::read(document);
    if (!read) fail(std::string(path) + ": " + read.error());
    std::string out = std::string("constexpr CompiledEntry ") + name + "[] = {\n";
    read->for_each([&](std::string_view key, const Entry& entry) {
        out += "    {" + build_tool::c_literal(key) + ", ";
        if (const Text* text = std::get_if<Text>(&entry)) {
            out += build_tool::c_literal(text->text) + ", {}, {}, false, false, false},\n";
            return;
        }
        const Plural& p = std::get<Plural>(entry);
        out += build_tool::c_literal(p.other) + ", " + (p.one ? build_tool::c_literal(*p.one) : "{}") + ", " +
               (p.many ? build_tool::c_literal(*p.many) : "{}") + ", true, " + (p.one ? "true" : "false") +
               ", " + (p.many ? "true" : "false") + "},\n";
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
