#pragma once
// Source: one parsed source file, shared by reference count: its file
// identifier, its syntax tree numbered for that identifier, and its text
// with the line index.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morla_syntax/lines.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"

namespace morla_syntax {

class Source {
public:
    struct Data final : morla_utils::RefCounted {
        Data(path::PathId i, SyntaxNode r, morla_utils::Arc<Lines> l)
            : lines(std::move(l)), root(std::move(r)), id(i) {}
        // Declared before the root so that the root is released first.
        morla_utils::Arc<Lines> lines;
        SyntaxNode root;
        path::PathId id;
    };

    explicit Source(morla_utils::Arc<Data> data) noexcept : data_(std::move(data)) {}

    const Data& data() const noexcept { return *data_; }
    // Whether both are the same shared source.
    bool ptr_eq(const Source& o) const noexcept { return data_.ptr_eq(o.data_); }

private:
    morla_utils::Arc<Data> data_;
};

namespace source {

// Parses `text` as markup, numbers the tree for `id` and indexes the lines.
Source source_new(path::PathId id, std::string text);
// The same from text already indexed: parsing is deterministic, so a source
// made again from the lines of another has its tree and its numbers.
Source source_of_lines(path::PathId id, morla_utils::Arc<Lines> lines);
// The same over `root`, the tree parsing the lines' text gives (as a stored
// tree gives it back), numbered here.
Source source_of_tree(path::PathId id, morla_utils::Arc<Lines> lines, SyntaxNode root);

inline path::PathId source_id(const Source& s) noexcept { return s.data().id; }
inline const SyntaxNode& source_root(const Source& s) noexcept { return s.data().root; }
inline std::string_view source_text(const Source& s) noexcept { return s.data().lines->text(); }
inline const morla_utils::Arc<Lines>& source_lines(const Source& s) noexcept { return s.data().lines; }

// The bytes of the node numbered `number` (low 48 bits of a span of this
// file), narrowed by `sub` when present; none when no node has the number.
std::optional<span::ByteRange> source_span_range(const Source& s, std::uint64_t number, SubRange sub);

// The bytes a precise span points at in this file: raw-range and file-offset
// spans directly, numbered spans through the tree. None for spans of no file.
std::optional<span::ByteRange> source_precise_range(const Source& s, const PreciseSpan& span);

}  // namespace source
}  // namespace morla_syntax
