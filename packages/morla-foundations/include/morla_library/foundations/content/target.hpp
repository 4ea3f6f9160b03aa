#pragma once
// The export target a compile produces; selects native show rules and is
// what the `target` function answers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace morla_library::foundations::target {

enum class Target : std::uint8_t { Paged = 0, Html = 1, Bundle = 2 };

// The variant name ("Paged"), used in messages.
constexpr std::string_view target_name(Target t) noexcept {
    switch (t) {
        case Target::Paged:
            return "Paged";
        case Target::Html:
            return "Html";
        case Target::Bundle:
            return "Bundle";
    }
    return "Paged";
}

// The language's spelling ("paged", "html", "bundle").
constexpr std::string_view target_str(Target t) noexcept {
    switch (t) {
        case Target::Paged:
            return "paged";
        case Target::Html:
            return "html";
        case Target::Bundle:
            return "bundle";
    }
    return "paged";
}

constexpr std::optional<Target> target_from_str(std::string_view s) noexcept {
    if (s == "paged") return Target::Paged;
    if (s == "html") return Target::Html;
    if (s == "bundle") return Target::Bundle;
    return std::nullopt;
}

}  // namespace morla_library::foundations::target
