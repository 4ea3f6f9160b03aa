#pragma once
// What the whole-compile tests share: a world of the embedded fonts and
// nothing else, and a compile of one source text.
#include <string>

#include <gtest/gtest.h>

#include "morla/document.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_library/world.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"

namespace compile_test {

namespace lib = morla_library;
namespace diag = lib::diag;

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

struct Compiled {
    morla_utils::Result<morla_layout::pages::PagedDocument, diag::DiagnosticList> doc;
    diag::DiagnosticList warnings;
};

inline Compiled compile_source(const std::string& text) {
    const FontWorld world;
    auto id = morla_syntax::path::path_id_intern(morla_syntax::path::RootedPath{
        morla_syntax::path::PathRoot::project(), morla_syntax::path::vpath_new("/main.mrl").value()});
    const morla_syntax::Source source = morla_syntax::source::source_new(id.value(), text);
    diag::Sink sink;
    auto doc = morla::compile_document(world, source, sink);
    return Compiled{std::move(doc), diag::sink_into_warnings(std::move(sink))};
}

}  // namespace compile_test
