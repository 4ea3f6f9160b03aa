// What the template tests share: a themed document compiled through the
// bridge and the walk's text runs picked out by text or page.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_render/compile.hpp"
#include "dorvex_render/diagnose.hpp"

namespace dorvex_render::template_tests {

inline const RenderSettings kSettings{FixedDate{2026, 3, 5}, false, false};

// A document of the theme with these options (a dictionary's inside).
inline std::string themed(const std::string& opts, const std::string& body) {
    return "#import \"/dorvex/theme.mrl\": *\n#show: dvx-doc.with(opts: (" + (opts.empty() ? ":" : opts) +
           "))\n" + body;
}

inline Compiled compile_ok(const std::string& source, std::vector<world::InputFile> inputs = {}) {
    auto r = compile_with_world(source, std::move(inputs), kSettings);
    if (r.is_err()) ADD_FAILURE() << r.error().message << "\n" << source;
    return r.is_ok() ? std::move(r).value() : Compiled{};
}

// The check with every run kept. Its warnings are the ones
// collect_template_warnings folds from the runs as it meets them.
inline diagnose::DocumentCheck check_runs(const Compiled& c, const diagnose::CheckLimits& limits = {}) {
    diagnose::DocumentCheck check = diagnose::walk_document(c.document);
    diagnose::add_warnings(check, diagnose::query_template_notes(c.document), limits);
    const diagnose::DocumentCheck folded = diagnose::collect_template_warnings(c.document, limits);
    EXPECT_EQ(folded.warnings, check.warnings);
    EXPECT_EQ(folded.page_sizes, check.page_sizes);
    EXPECT_EQ(folded.shape_counts, check.shape_counts);
    EXPECT_TRUE(folded.texts.empty());
    return check;
}

// The runs whose text holds `needle`.
inline std::vector<diagnose::TextFinding> runs_with(const diagnose::DocumentCheck& c,
                                                    const std::string& needle) {
    std::vector<diagnose::TextFinding> out;
    for (const diagnose::TextFinding& t : c.texts)
        if (t.text.find(needle) != std::string::npos) out.push_back(t);
    return out;
}

enum class Runs { Body, Artifacts, All };

// Each page's runs, in order: the body's, the artifacts' (the engine marks
// headers and footers so too) or all.
inline std::map<std::uint64_t, std::string> page_text(const diagnose::DocumentCheck& c, Runs which) {
    std::map<std::uint64_t, std::string> out;
    for (const diagnose::TextFinding& t : c.texts)
        if (which == Runs::All || t.in_artifact == (which == Runs::Artifacts)) out[t.page] += t.text + "|";
    return out;
}

template <class T>
std::vector<T> notes_of(const Compiled& c) {
    std::vector<T> out;
    for (const diagnose::TemplateNote& n : diagnose::query_template_notes(c.document))
        if (const T* t = std::get_if<T>(&n)) out.push_back(*t);
    return out;
}

// A number the document measured, handed back in an unrecognised note.
inline double probe(const std::string& expr) {
    const Compiled c = compile_ok(
        themed("", "#context [#metadata((kind: \"probe\", w: (" + expr + ") / 1pt)) <dvx-warning>]"));
    for (const auto& n : notes_of<diagnose::UnrecognisedNote>(c)) {
        const auto at = n.value.find("w: ");
        if (at != std::string::npos) return std::stod(n.value.substr(at + 3));
    }
    ADD_FAILURE() << "no probe";
    return 0;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file of the test data, served at `path` (such as "/inputs/0.png").
inline world::InputFile input_file(const std::string& path, const std::string& data_name) {
    const std::string s = read_file(std::string(DORVEX_TEST_DATA) + "/" + data_name);
    return {world::virtual_path(path), world::Bytes(std::vector<std::uint8_t>(s.begin(), s.end()))};
}

}  // namespace dorvex_render::template_tests
