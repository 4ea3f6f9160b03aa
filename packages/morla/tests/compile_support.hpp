#pragma once
// What the whole-compile tests share: the test world, a compile of one
// source text, and the text runs of the pages with their positions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "font_world.hpp"
#include "morla/document.hpp"
#include "morla_layout/dump.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_pdf/export.hpp"
#include "morla_pdf/options.hpp"
#include "platform_memo/memo.hpp"

namespace compile_test {

namespace lib = morla_library;
namespace diag = lib::diag;
using lib::layout::frame::Frame;
using lib::layout::frame::GroupItem;
using lib::layout::frame::TextItem;
using morla_test::FontWorld;

struct Outcome {
    morla_utils::Result<morla_layout::pages::PagedDocument, diag::DiagnosticList> doc;
    diag::DiagnosticList warnings;
};

inline Outcome compile_source(const std::string& text) {
    const FontWorld world;
    const morla_syntax::Source source = morla_test::main_source(text);
    diag::Sink sink;
    auto doc = morla::compile_document(world, source, sink);
    return Outcome{std::move(doc), diag::sink_into_warnings(std::move(sink))};
}

// The compile as a tagged PDF, or what stopped it.
inline std::string tagged_pdf(const Outcome& o) {
    if (!o.doc.is_ok()) return "error";
    morla_pdf::PdfOptions options;
    options.tagged = true;
    auto pdf = morla_pdf::export_document(o.doc.value(), options);
    return pdf.is_ok() ? pdf.value() : "export error";
}

// A compile's pages as a text dump (none when it fails) and its messages,
// for comparing two ways of laying one document out.
struct Laid {
    std::string dump;
    std::vector<std::string> diagnostics;
};

inline Laid laid_out(const std::string& text) {
    Outcome o = compile_source(text);
    Laid out;
    if (o.doc.is_ok()) {
        out.dump = morla_layout::dump_document(o.doc.value());
    } else {
        for (const auto& e : o.doc.error()) out.diagnostics.push_back("error " + e.message.to_string());
    }
    for (const auto& w : o.warnings) out.diagnostics.push_back(w.message.to_string());
    return out;
}

// The dump, each page's hash (sizes, baselines, kinds and nesting of every
// frame) and the messages: what two ways of laying a document out must
// give alike.
inline std::string full_dump(const Outcome& o) {
    std::string out;
    if (o.doc.is_ok()) {
        out = morla_layout::dump_document(o.doc.value());
        for (const auto& page : o.doc.value().pages) {
            const morla_utils::Hash128 h = page.frame.hash128();
            out += "page hash " + std::to_string(h.hi) + " " + std::to_string(h.lo) + "\n";
        }
    } else {
        for (const auto& e : o.doc.error()) out += "error " + e.message.to_string() + "\n";
    }
    for (const auto& w : o.warnings) out += w.message.to_string() + "\n";
    return out;
}

// That the document gives `expected` through the caches, twice, then from
// cold caches on three layout threads.
inline void expect_through_caches(const std::string& doc, const std::string& expected,
                                  const std::string& what) {
    for (int round = 0; round < 2; ++round) EXPECT_EQ(full_dump(compile_source(doc)), expected) << what;
    morla_layout::set_layout_threads(3);
    platform_memo::evict(0);
    EXPECT_EQ(full_dump(compile_source(doc)), expected) << what;
    morla_layout::set_layout_threads(0);
}

// The same as a process that compiles once, starting from cold caches.
inline void expect_through_single_compile_caches(const std::string& doc, const std::string& expected,
                                                 const std::string& what) {
    platform_memo::set_single_compile(true);
    platform_memo::evict(0);
    expect_through_caches(doc, expected, what);
    platform_memo::set_single_compile(false);
}

// What the document gives laid out without caches.
inline std::string uncached_dump(const std::string& doc) {
    platform_memo::set_enabled(false);
    std::string out = full_dump(compile_source(doc));
    platform_memo::set_enabled(true);
    return out;
}

// The same, from cold caches on `threads` layout threads (1: the calling
// one alone).
inline Laid laid_out_on(const std::string& text, std::size_t threads) {
    morla_layout::set_layout_threads(threads);
    platform_memo::evict(0);
    Laid out = laid_out(text);
    morla_layout::set_layout_threads(0);
    return out;
}

struct TextRun {
    std::string text;
    const TextItem* item;
    double x_pt;
    double y_pt;
};

inline void collect(const Frame& frame, double x, double y, std::vector<TextRun>& out) {
    for (const auto& entry : frame.entries()) {
        const double at = x + entry.pos.x.to_pt();
        const double down = y + entry.pos.y.to_pt();
        if (const auto* g = entry.item.get_if<GroupItem>()) collect(g->frame, at, down, out);
        if (const auto* t = entry.item.get_if<TextItem>())
            out.push_back({std::string(t->text.view()), t, at, down});
    }
}

struct Compiled {
    morla_layout::pages::PagedDocument doc;
    diag::DiagnosticList warnings;  // and errors: a failed compile has no pages
    std::vector<TextRun> runs;

    // The run that holds the word (a run may carry the spaces around it).
    const TextRun& find(std::string_view text) const {
        for (const TextRun& r : runs)
            if (r.text.find(text) != std::string::npos) return r;
        ADD_FAILURE() << "no text run " << text;
        return runs.front();
    }
    const TextItem& run(std::string_view text) const { return *find(text).item; }
};

inline Compiled compile_as_written(const std::string& text) {
    Outcome out = compile_source(text);
    if (out.doc.is_err()) return Compiled{{}, std::move(out.doc).error(), {}};
    Compiled c{std::move(out.doc).value(), std::move(out.warnings), {}};
    for (const auto& page : c.doc.pages) collect(page.frame, 0, 0, c.runs);
    return c;
}

// A compile of `text` with the caches of earlier compiles let go, and what
// `counter` (a layouter's count of its layouts) counted during it.
struct CountedCompile {
    Compiled compiled;
    std::uint64_t count = 0;
};
template <class Counter>
CountedCompile compile_counting(const std::string& text, Counter counter) {
    platform_memo::set_single_compile(true);
    platform_memo::evict(0);
    const std::uint64_t before = counter();
    CountedCompile out{compile_as_written(text), 0};
    out.count = counter() - before;
    platform_memo::set_single_compile(false);
    return out;
}

// In a face of static weights, so that a run's weight is its face's.
inline Compiled compile(const std::string& body) {
    return compile_as_written("#set text(font: \"JetBrains Mono\")\n" + body);
}

}  // namespace compile_test
