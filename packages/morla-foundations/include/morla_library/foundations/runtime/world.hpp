#pragma once
// World: everything a compilation reads from outside (sources, files, fonts,
// the clock) comes through this interface, so that the library never opens a
// file or reads the clock itself. Implementations are shared between
// threads; every operation may be called from several at once.
//
// Only the operations the library calls so far are declared here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::text::font {
class FontProvider;
}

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

// The text of a file error, as diagnostics show it.
inline morla_utils::CompactStr file_error_text(const FileError& e) {
    const std::string detail(e.detail.view());
    switch (e.kind) {
        case FileError::Kind::NotFound:
            return morla_utils::CompactStr("file not found (searched at " + detail + ")");
        case FileError::Kind::AccessDenied:
            return morla_utils::CompactStr("failed to load file (access denied)");
        case FileError::Kind::IsDirectory:
            return morla_utils::CompactStr("failed to load file (is a directory)");
        case FileError::Kind::NotSource:
            return morla_utils::CompactStr("not a Morla source file");
        case FileError::Kind::InvalidUtf8:
            return morla_utils::CompactStr("file is not valid UTF-8");
        case FileError::Kind::InvalidComponent:
            return morla_utils::CompactStr("failed to load file (path contains invalid component `" + detail +
                                           "`)");
        case FileError::Kind::Package:
            return e.detail;
        case FileError::Kind::Other:
            break;
    }
    if (detail.empty()) return morla_utils::CompactStr("failed to load file");
    return morla_utils::CompactStr("failed to load file (" + detail + ")");
}

class World {
public:
    virtual ~World() = default;

    // The parsed source of a file.
    virtual morla_utils::Result<morla_syntax::Source, FileError> source(
        morla_syntax::path::PathId id) const = 0;
    // The bytes of a file. A world that holds only sources may keep this
    // default, which serves a source's text.
    virtual morla_utils::Result<foundations::bytes::Bytes, FileError> file(
        morla_syntax::path::PathId id) const {
        auto src = source(id);
        if (src.is_err()) return morla_utils::err(std::move(src).error());
        const std::string_view text = morla_syntax::source::source_text(src.value());
        return foundations::bytes::Bytes(std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // The current date (and time of day) shifted by the offset from UTC;
    // no offset means the local one. None when the world has no clock.
    virtual std::optional<foundations::Datetime> today(std::optional<foundations::Duration> offset) const = 0;
    // The world's fonts; they live as long as the world. A world without
    // fonts may keep this default, none.
    virtual const text::font::FontProvider* fonts() const noexcept { return nullptr; }
};

}  // namespace morla_library::world
