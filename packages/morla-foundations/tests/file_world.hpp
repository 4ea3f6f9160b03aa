#pragma once
// A world that serves the files it was given, counting the reads; every
// other path is missing. It has no sources and no clock.
#include <cstdint>
#include <map>

#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"

namespace test_world {

class FileWorld final : public morla_library::world::World {
public:
    using Bytes = morla_library::foundations::bytes::Bytes;
    using FileError = morla_library::world::FileError;
    using PathId = morla_syntax::path::PathId;

    std::map<std::uint16_t, Bytes> files;
    mutable int reads = 0;

    morla_utils::Result<morla_syntax::Source, FileError> source(PathId) const override {
        return morla_utils::err(FileError{FileError::Kind::NotSource, {}});
    }
    morla_utils::Result<Bytes, FileError> file(PathId id) const override {
        ++reads;
        auto it = files.find(id.raw());
        if (it != files.end()) return it->second;
        const auto& p = morla_syntax::path::path_id_resolve(id);
        return morla_utils::err(
            FileError{FileError::Kind::NotFound,
                      morla_utils::CompactStr(morla_syntax::path::vpath_without_slash(p.path))});
    }
    std::optional<morla_library::foundations::Datetime> today(
        std::optional<morla_library::foundations::Duration>) const override {
        return std::nullopt;
    }
};

}  // namespace test_world
