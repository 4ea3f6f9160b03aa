#pragma once
// What the golden suites share: the fixtures folder, the expected files read
// and compared or, with DORVEX_UPDATE_FIXTURES=1, written instead, and a
// document written out with its title and warnings as comments.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_core/warning_view.hpp"
#include "dorvex_emit/document.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace dorvex_emit::golden {

namespace fs = std::filesystem;

inline const fs::path kFixtures = fs::path(DORVEX_SOURCE_DIR) / "packages/dorvex-emit/tests/fixtures";

inline std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
}

inline bool updating() { return std::getenv("DORVEX_UPDATE_FIXTURES") != nullptr; }

// Compares the text with the expected file, or writes the file when updating.
inline void compare_or_update(const fs::path& expected, const std::string& text, const std::string& what) {
    if (updating())
        write_file(expected, text);
    else
        EXPECT_EQ(text, read_file(expected)) << what;
}

inline void expect_parses(const std::string& mrl, const std::string& what) {
    const morla_syntax::SyntaxNode root = morla_syntax::parser::parse(mrl);
    EXPECT_FALSE(morla_syntax::node::node_erroneous(root)) << what << " does not parse cleanly";
}

// The document and its plain text against their expected files; the
// document must parse cleanly.
inline void check_document(const fs::path& mrl_path, const std::string& mrl, const fs::path& txt_path,
                           const std::string& plain, const std::string& what) {
    compare_or_update(mrl_path, mrl, what);
    compare_or_update(txt_path, plain, what);
    expect_parses(mrl, what);
}

// The files of the folder with the extension, in the folder's order; a
// suite without any fails.
inline std::vector<fs::path> sources(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == extension) out.push_back(entry.path());
    EXPECT_GT(out.size(), 0u) << dir;
    return out;
}

// "name.opt1.opt2.ext": the name and the option words.
inline std::pair<std::string, std::set<std::string>> name_and_options(const fs::path& src) {
    const std::string stem = src.stem().string();
    std::set<std::string> options;
    std::size_t at = stem.find('.');
    const std::string name = stem.substr(0, at);
    while (at != std::string::npos) {
        const std::size_t next = stem.find('.', at + 1);
        options.insert(stem.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    return {name, options};
}

inline std::string warning_lines(const std::vector<dorvex_core::Warning>& warnings) {
    std::string out;
    for (const dorvex_core::Warning& w : warnings) {
        const auto view = dorvex_core::warning_view::warning_view(w, dorvex_core::i18n::Lang::En);
        out += "// warning " + view.code;
        for (const auto& [k, v] : view.vars) out += " " + k + "=" + v;
        out += "\n";
    }
    return out;
}

// The document, then its title, the given comment lines and its warnings.
inline std::string document_text(const Document& doc, const std::string& comments = {}) {
    std::string out = doc.text;
    if (!out.ends_with('\n')) out += '\n';
    out += "// title: " + doc.title + "\n";
    out += comments;
    out += warning_lines(doc.warnings);
    return out;
}

inline std::string assembled_text(EmittedBody body, const dorvex_core::options::ConvertOptions& options,
                                  const std::string& file) {
    return document_text(assemble_document(std::move(body), options, file));
}

using Emit =
    std::function<EmittedBody(const fs::path&, const std::string&, dorvex_core::options::ConvertOptions&)>;

// Emits every source of the fixtures folder, with the options the emitter
// sets, and checks FILE.mrl and FILE.txt.
inline void run_suite(const std::string& folder, const Emit& emit) {
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(kFixtures / folder)) {
        const fs::path src = entry.path();
        const std::string ext = src.extension().string();
        if (ext == ".mrl" || ext == ".txt") continue;
        ++seen;
        const std::string file = src.filename().string();
        dorvex_core::options::ConvertOptions options;
        EmittedBody body = emit(src, read_file(src), options);
        const std::string plain = body.plain;
        const std::string mrl = assembled_text(std::move(body), options, file);
        check_document(src.string() + ".mrl", mrl, src.string() + ".txt", plain, file);
    }
    EXPECT_GT(seen, 0u);
}

}  // namespace dorvex_emit::golden
