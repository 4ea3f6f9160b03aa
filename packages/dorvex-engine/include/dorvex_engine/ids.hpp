#pragma once
// The engine's identities: jobs, the files of a job, the documents of a job
// and the revisions that tell current work from stale.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

namespace dorvex_engine::ids {

// One open document in the engine's job table; the first is 1.
struct JobId {
    std::uint32_t value = 0;
    friend constexpr auto operator<=>(JobId, JobId) = default;
};

// One file of a job; ids start at 1, 0 being the merged document on the wire.
struct FileId {
    std::uint32_t value = 0;
    friend constexpr auto operator<=>(FileId, FileId) = default;
};

// The merged document's number on the wire.
inline constexpr std::uint32_t MERGED_DOC = 0;

// A job's revision. It only grows: at the top it stays instead of wrapping,
// so a render made for an older revision is never taken for current.
struct Rev {
    std::uint32_t value = 0;

    constexpr Rev next() const noexcept {
        return Rev{value == std::numeric_limits<std::uint32_t>::max() ? value : value + 1};
    }
    friend constexpr auto operator<=>(Rev, Rev) = default;
};

// Which document of a job: one file's own, or the combined one of a merge.
// Ordered files first by id, then the merged document.
class DocId {
public:
    static constexpr DocId file(FileId id) noexcept { return DocId(id.value); }
    static constexpr DocId merged() noexcept { return DocId(MERGED_DOC); }
    // The document a wire number names: 0 is the merged one.
    static constexpr DocId from_wire(std::uint32_t wire) noexcept { return DocId(wire); }

    constexpr bool is_merged() const noexcept { return wire_ == MERGED_DOC; }
    constexpr bool is_file() const noexcept { return wire_ != MERGED_DOC; }
    // The file's id; meaningful only for a file's document.
    constexpr FileId file_id() const noexcept { return FileId{wire_}; }
    constexpr std::uint32_t wire() const noexcept { return wire_; }

    friend constexpr bool operator==(DocId, DocId) = default;
    friend constexpr std::strong_ordering operator<=>(DocId a, DocId b) noexcept {
        // Merged (0) sorts after every file.
        const std::uint64_t ka = a.is_merged() ? (std::uint64_t{1} << 32) : a.wire_;
        const std::uint64_t kb = b.is_merged() ? (std::uint64_t{1} << 32) : b.wire_;
        return ka <=> kb;
    }

private:
    constexpr explicit DocId(std::uint32_t wire) noexcept : wire_(wire) {}
    std::uint32_t wire_;
};

}  // namespace dorvex_engine::ids

template <>
struct std::hash<dorvex_engine::ids::JobId> {
    std::size_t operator()(dorvex_engine::ids::JobId id) const noexcept { return id.value; }
};
template <>
struct std::hash<dorvex_engine::ids::FileId> {
    std::size_t operator()(dorvex_engine::ids::FileId id) const noexcept { return id.value; }
};
template <>
struct std::hash<dorvex_engine::ids::DocId> {
    std::size_t operator()(dorvex_engine::ids::DocId id) const noexcept { return id.wire(); }
};
