#pragma once
// A world of the embedded fonts and no files, and a main source in it: what
// whole compiles in the tests and benchmarks run in.
#include <optional>
#include <string>

#include "morla_kit/fonts.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"

namespace morla_test {

namespace lib = morla_library;

class FontWorld final : public lib::world::World {
public:
    FontWorld() : fonts_(morla_kit::fonts::embedded_font_set()) {}
    // Another set of fonts, for faces made in a test.
    explicit FontWorld(morla_utils::Arc<morla_kit::fonts::FontSet> fonts) : fonts_(std::move(fonts)) {}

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
    const lib::text::font::FontProvider* fonts() const noexcept override { return fonts_.get(); }

private:
    morla_utils::Arc<morla_kit::fonts::FontSet> fonts_;
};

// The text as the project's /main.mrl.
inline morla_syntax::Source main_source(const std::string& text) {
    auto id = morla_syntax::path::path_id_intern(morla_syntax::path::RootedPath{
        morla_syntax::path::PathRoot::project(), morla_syntax::path::vpath_new("/main.mrl").value()});
    return morla_syntax::source::source_new(id.value(), text);
}

}  // namespace morla_test
