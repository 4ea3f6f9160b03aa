#pragma once
// World: everything a compilation reads from outside (sources, files, the
// clock) comes through this interface, so that the library never opens a
// file or reads the clock itself. Implementations are shared between
// threads; every operation may be called from several at once.
//
// Only the operations the library calls so far are declared here.
#include <cstdint>
#include <optional>

#include "morla_library/foundations/datetime.hpp"
#include "morla_library/foundations/duration.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::world {

// Why the world cannot provide a file.
struct FileError {
    enum class Kind : std::uint8_t {
        NotFound,  // `detail`: the path searched
        AccessDenied,
        IsDirectory,
        NotSource,
        InvalidUtf8,
        InvalidComponent,  // `detail`: the offending path component
        Package,           // `detail`: the package error's text
        Other,             // `detail`: an optional message
    };
    Kind kind = Kind::Other;
    morla_utils::CompactStr detail;
};

class World {
public:
    virtual ~World() = default;

    // The parsed source of a file.
    virtual morla_utils::Result<morla_syntax::Source, FileError> source(
        morla_syntax::path::PathId id) const = 0;
    // The current date (and time of day) shifted by the offset from UTC;
    // no offset means the local one. None when the world has no clock.
    virtual std::optional<foundations::Datetime> today(std::optional<foundations::Duration> offset) const = 0;
};

}  // namespace morla_library::world
