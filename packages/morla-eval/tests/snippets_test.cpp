// Runs the Morla snippets of tests/snippets/*.mrltest, one test per case.
//
// A file holds cases one after another:
//
//   --- name of the case ---
//   source lines (code, as after a hash)
//   >>>
//   expected outcome
//
// A header ending in "(file) ---" evaluates the source as a whole markup
// file instead; the outcome is then the module's content. One ending in
// "(shown) ---" evaluates a file and then shows each of its context
// expressions under the styles around it, one repr per line; one ending in
// "(realized) ---" realises the file's content as a document, one styled
// piece per line (mrl-eval --realize prints the same); one ending in
// "(math ir) ---" realises it the same way and prints each equation with
// its math item tree (mrl-eval --math-ir prints the same); one ending in
// "(html) ---" evaluates the file with the `html` module, realises it for
// the HTML target and prints its tree of HTML elements (mrl-eval --html
// prints the same). The expected
// outcome is the value's repr, or the errors, each as
// "error line:col message" followed by its "hint: ..." lines; the warnings
// the evaluation left follow as "warning line:col message" lines. Lines and
// columns count from 1 in the case's source.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eval_test_support.hpp"
#include "morla/html_document.hpp"

namespace {

struct SnippetCase {
    std::string file;  // the file's stem
    std::string name;
    int line = 0;  // of the header
    bool whole_file = false;
    bool shown = false;     // a file whose context expressions are shown
    bool realized = false;  // a file whose content is realised
    bool math_ir = false;   // a file whose equations are resolved into math items
    bool html = false;      // a file realised for the HTML target
    std::string source;
    std::string expected;
};

// How a failing case names itself in the test output.
void PrintTo(const SnippetCase& c, std::ostream* os) {
    *os << c.file << ".mrltest:" << c.line << " " << c.name;
}

std::string trim_trailing_blank_lines(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

bool parse_header(const std::string& line, std::string& name, bool& whole_file, bool& shown, bool& realized,
                  bool& math_ir, bool& html) {
    if (line.size() < 8 || line.rfind("--- ", 0) != 0 || line.substr(line.size() - 4) != " ---") return false;
    name = line.substr(4, line.size() - 8);
    whole_file = false;
    shown = false;
    realized = false;
    math_ir = false;
    html = false;
    const std::string html_marker = " (html)";
    if (name.size() > html_marker.size() && name.substr(name.size() - html_marker.size()) == html_marker) {
        name.resize(name.size() - html_marker.size());
        whole_file = true;
        html = true;
        return true;
    }
    const std::string math_ir_marker = " (math ir)";
    if (name.size() > math_ir_marker.size() &&
        name.substr(name.size() - math_ir_marker.size()) == math_ir_marker) {
        name.resize(name.size() - math_ir_marker.size());
        whole_file = true;
        math_ir = true;
        return true;
    }
    const std::string realized_marker = " (realized)";
    if (name.size() > realized_marker.size() &&
        name.substr(name.size() - realized_marker.size()) == realized_marker) {
        name.resize(name.size() - realized_marker.size());
        whole_file = true;
        realized = true;
        return true;
    }
    const std::string shown_marker = " (shown)";
    if (name.size() > shown_marker.size() && name.substr(name.size() - shown_marker.size()) == shown_marker) {
        name.resize(name.size() - shown_marker.size());
        whole_file = true;
        shown = true;
        return true;
    }
    const std::string marker = " (file)";
    if (name.size() > marker.size() && name.substr(name.size() - marker.size()) == marker) {
        name.resize(name.size() - marker.size());
        whole_file = true;
    }
    return true;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

std::vector<SnippetCase> load_file(const std::filesystem::path& path) {
    std::vector<SnippetCase> cases;
    std::vector<std::string> source, expected;
    bool in_expected = false;
    auto close = [&] {
        if (cases.empty()) return;
        while (!source.empty() && source.back().empty()) source.pop_back();
        cases.back().source = join_lines(source);
        cases.back().expected = trim_trailing_blank_lines(join_lines(expected));
        source.clear();
        expected.clear();
    };
    std::ifstream in(path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string name;
        bool whole_file = false;
        bool shown = false;
        bool realized = false;
        bool math_ir = false;
        bool html = false;
        if (parse_header(line, name, whole_file, shown, realized, math_ir, html)) {
            close();
            cases.push_back(SnippetCase{
                path.stem().string(), name, number, whole_file, shown, realized, math_ir, html, {}, {}});
            in_expected = false;
        } else if (cases.empty()) {
            continue;
        } else if (!in_expected && line == ">>>") {
            in_expected = true;
        } else {
            (in_expected ? expected : source).push_back(line);
        }
    }
    close();
    return cases;
}

std::vector<SnippetCase> load_all() {
    std::vector<SnippetCase> all;
    const std::filesystem::path dir =
        std::filesystem::path(DORVEX_SOURCE_DIR) / "packages/morla-eval/tests/snippets";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".mrltest") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::vector<SnippetCase> cases = load_file(f);
        all.insert(all.end(), cases.begin(), cases.end());
    }
    return all;
}

std::string test_name(const SnippetCase& c, std::size_t index) {
    std::string out = c.file + "_";
    for (char ch : c.name) {
        const bool word = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (word) {
            out += ch;
        } else if (out.back() != '_') {
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out + "_" + std::to_string(index);
}

// Evaluates a file with the `html` module and prints its HTML tree, or the
// errors; the delayed errors and warnings follow.
eval_test::Outcome run_file_html(std::string_view text) {
    eval_test::MemoryWorld world;
    const morla_syntax::Source source = world.add("/main.mrl", std::string(text));
    eval_test::Outcome o;
    o.text = std::string(text);
    o.source = source;
    morla_library::diag::Sink sink;
    auto shown = morla::html_document_debug(world, source, sink);
    if (shown.is_ok()) {
        std::string out = std::move(shown).value();
        while (!out.empty() && out.back() == '\n') out.pop_back();
        o.repr = std::move(out);
    } else {
        for (const morla_library::diag::Diagnostic& d : shown.error()) o.errors.push_back(d);
    }
    morla_library::diag::SinkDiagnostics left = morla_library::diag::sink_into_diagnostics(std::move(sink));
    for (const auto& d : left.delayed) o.errors.push_back(d);
    for (const auto& d : left.warnings) o.warnings.push_back(d);
    return o;
}

class Snippet : public ::testing::TestWithParam<SnippetCase> {};

TEST_P(Snippet, Evaluates) {
    const SnippetCase& c = GetParam();
    const eval_test::Outcome outcome = c.html         ? run_file_html(c.source)
                                       : c.math_ir    ? eval_test::run_file_math_ir(c.source)
                                       : c.realized   ? eval_test::run_file_realized(c.source)
                                       : c.shown      ? eval_test::run_file_shown(c.source)
                                       : c.whole_file ? eval_test::run_file(c.source)
                                                      : eval_test::run_code(c.source);
    const std::string actual = eval_test::render(outcome);
    EXPECT_EQ(actual, c.expected) << c.file << ".mrltest:" << c.line << ": " << c.name << "\n--- source ---\n"
                                  << c.source << "\n--- expected ---\n"
                                  << c.expected << "\n--- actual ---\n"
                                  << actual;
}

INSTANTIATE_TEST_SUITE_P(Morla, Snippet, ::testing::ValuesIn(load_all()),
                         [](const ::testing::TestParamInfo<SnippetCase>& info) {
                             return test_name(info.param, info.index);
                         });

}  // namespace
