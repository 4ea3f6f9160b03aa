#pragma once
// The runtime's few calls into the elements: a string shown as content is
// a text element, a value's repr in content is raw code, and `length +
// paint` is a stroke. The elements are built above the runtime, so they
// come through one process-wide record, filled by `morla_library::install()`;
// calling one before then is a broken invariant.
#include <string_view>

#include "morla_library/foundations/value/value.hpp"

namespace morla_library::foundations::upcalls {

struct Upcalls {
    // The text element showing `text`.
    content::Content (*text)(Str text) = nullptr;
    // Inline raw text in language `lang`.
    content::Content (*raw_inline)(Str text, std::string_view lang) = nullptr;
    // A stroke of `paint` (a colour, gradient or tiling) and `thickness`.
    Value (*stroke)(const Value& paint, const layout::Length& thickness) = nullptr;
};

// Sets every entry; installing again gives the same entries.
void install(const Upcalls& upcalls) noexcept;

// The entries; each panics, naming install(), when not installed.
content::Content text(Str text);
content::Content raw_inline(Str text, std::string_view lang);
Value stroke(const Value& paint, const layout::Length& thickness);

}  // namespace morla_library::foundations::upcalls
