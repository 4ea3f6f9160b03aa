/*
 * Walks a library entry by entry, including parents, and traps at the first broken rule, so that a
 * fuzzer reports the input as a crash.
 */
#pragma once
// What every library a reader returns must satisfy, whatever the input:
// spans inside their text, sorted, properly nested, none empty.
#include <vector>

#include "platform_csl/entry.hpp"

namespace entry_check {

inline void rich_text(const platform_csl::RichText& t) {
    // Stack of the spans that enclose the current position; a new span must end within the
    // innermost one.
    std::vector<const platform_csl::RichText::Span*> open;
    std::uint32_t last_start = 0;
    for (const auto& s : t.spans) {
        if (s.start >= s.end || s.end > t.text.size() || s.start < last_start) __builtin_trap();
        while (!open.empty() && open.back()->end <= s.start) open.pop_back();
        if (!open.empty() && s.end > open.back()->end) __builtin_trap();
        // Math is a leaf: no span may lie inside it.
        if (!open.empty() && open.back()->kind == platform_csl::RichText::Kind::math) __builtin_trap();
        open.push_back(&s);
        last_start = s.start;
    }
}

inline void entry(const platform_csl::Entry& e, int depth = 0) {
    // Parents recurse, so a chain deeper than 64 counts as a failure.
    if (depth > 64) __builtin_trap();
    for (const auto& [v, t] : e.variables) {
        if (t.empty()) __builtin_trap();
        rich_text(t);
    }
    for (const auto& [v, list] : e.names) {
        if (list.empty()) __builtin_trap();
    }
    for (const auto& p : e.parents) entry(p, depth + 1);
}

inline void library(const platform_csl::Library& lib) {
    for (const auto& e : lib.entries) entry(e);
}

}  // namespace entry_check
