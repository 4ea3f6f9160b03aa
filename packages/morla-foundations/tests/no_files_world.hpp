#pragma once
// A world that serves no files and no date, for evaluating and realising a
// document that needs neither.
#include <optional>

#include "morla_library/foundations/runtime/world.hpp"

namespace test_world {

class NoFiles final : public morla_library::world::World {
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
};

}  // namespace test_world
