#pragma once
// A world of the embedded fonts and no files, for compiles in tests.
#include "morla_kit/fonts.hpp"
#include "morla_library/world.hpp"

namespace morla_test {

class FontWorld final : public morla_library::world::World {
public:
    morla_utils::Result<morla_syntax::Source, morla_library::world::FileError> source(
        morla_syntax::path::PathId) const override {
        return morla_utils::err(
            morla_library::world::FileError{morla_library::world::FileError::Kind::NotSource, {}});
    }
    morla_utils::Result<morla_library::foundations::bytes::Bytes, morla_library::world::FileError> file(
        morla_syntax::path::PathId) const override {
        return morla_utils::err(
            morla_library::world::FileError{morla_library::world::FileError::Kind::NotFound, {}});
    }
    std::optional<morla_library::foundations::Datetime> today(
        std::optional<morla_library::foundations::Duration>) const override {
        return std::nullopt;
    }
    const morla_library::text::font::FontBook& book() const override {
        return morla_kit::fonts::embedded_font_set()->book();
    }
    std::optional<morla_library::text::font::FontData> font(std::size_t index) const override {
        return morla_kit::fonts::embedded_font_set()->font(index);
    }
};

}  // namespace morla_test
