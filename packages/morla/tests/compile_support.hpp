#pragma once
// Whole compiles for the tests of the paged rules: a world of the built-in
// fonts and no files, the text runs of the pages with their positions, and
// the frame dump.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla/document.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_layout/dump.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_library/engine.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/world.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"

namespace compile_support {

namespace lib = morla_library;
namespace diag = lib::diag;
using lib::layout::frame::Frame;
using lib::layout::frame::GroupItem;
using lib::layout::frame::TextItem;

class FontWorld final : public lib::world::World {
public:
    morla_utils::Result<morla_syntax::Source, lib::world::FileError> source(
        morla_syntax::path::PathId) const override {
        return morla_utils::err(lib::world::FileError{lib::world::FileError::Kind::NotSource, {}});
    }
    morla_utils::Result<lib::foundations::bytes::Bytes, lib::world::FileError> file(
        morla_syntax::path::PathId) const override {
        return morla_utils::err(lib::world::FileError{lib::world::FileError::Kind::NotFound, {}});
    }
    std::optional<lib::foundations::Datetime> today(
        std::optional<lib::foundations::Duration>) const override {
        return std::nullopt;
    }
    const lib::text::font::FontBook& book() const override {
        return morla_kit::fonts::embedded_font_set()->book();
    }
    std::optional<lib::text::font::FontData> font(std::size_t index) const override {
        return morla_kit::fonts::embedded_font_set()->font(index);
    }
};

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

inline Compiled compile_as_written(const std::string& text);

// In a face of static weights, so that a run's weight is its face's.
inline Compiled compile(const std::string& body) {
    return compile_as_written("#set text(font: \"JetBrains Mono\")\n" + body);
}

inline Compiled compile_as_written(const std::string& text) {
    const FontWorld world;
    auto id = morla_syntax::path::path_id_intern(morla_syntax::path::RootedPath{
        morla_syntax::path::PathRoot::project(), morla_syntax::path::vpath_new("/main.mrl").value()});
    const morla_syntax::Source source = morla_syntax::source::source_new(id.value(), text);
    diag::Sink sink;
    auto doc = morla::compile_document(world, source, sink);
    if (doc.is_err()) return Compiled{{}, std::move(doc).error(), {}};
    Compiled c{std::move(doc).value(), diag::sink_into_warnings(std::move(sink)), {}};
    for (const auto& page : c.doc.pages) collect(page.frame, 0, 0, c.runs);
    return c;
}

}  // namespace compile_support
