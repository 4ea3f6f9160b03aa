#pragma once
// A small element tree read with expat, the shared first step of the style
// and locale parsers. The reader fetches nothing (external entities are
// refused), keeps expat's entity amplification limits on, and bounds size,
// depth and element count.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_utils/result.hpp"

namespace platform_csl::detail {

inline constexpr std::size_t kMaxXmlBytes = 8u << 20;
inline constexpr std::size_t kMaxXmlDepth = 128;
inline constexpr std::size_t kMaxXmlElements = 200'000;

struct XmlNode {
    std::string name;  // the local name; elements of foreign namespaces are left out
    std::vector<std::pair<std::string, std::string>> attributes;  // "xml:lang" keeps its prefix
    std::vector<XmlNode> children;
    std::string text;  // the character data directly inside, children's left out
    std::uint32_t line = 0;

    const std::string* attribute(std::string_view key) const noexcept {
        for (const auto& [k, v] : attributes)
            if (k == key) return &v;
        return nullptr;
    }
};

// The root element of `text`, or an error text ("line 3: mismatched tag").
morla_utils::Result<XmlNode, std::string> read_xml(std::string_view text);

// "line N: " before a message about the element that starts on line N.
std::string at_line(const XmlNode& node, std::string_view message);

}  // namespace platform_csl::detail
