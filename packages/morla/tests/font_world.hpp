#pragma once
// A world of the embedded fonts and no files, for compiling test sources.
#include "morla_kit/fonts.hpp"
#include "morla_library/world.hpp"

namespace morla_test {

namespace lib = morla_library;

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

}  // namespace morla_test
