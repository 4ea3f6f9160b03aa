#pragma once
// A small element tree read with expat, the shared first step of the style
// and locale parsers. The reader fetches nothing (external entities are
// refused), keeps expat's entity amplification limits on, and bounds size,
// depth and element count.
//
// The tree is flat: every node's children lie side by side in one array and
// every text in one buffer, so reading a style costs a handful of
// allocations rather than several per element.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morla_utils/result.hpp"

namespace platform_csl::detail {

inline constexpr std::size_t kMaxXmlBytes = 8u << 20;
inline constexpr std::size_t kMaxXmlDepth = 128;
inline constexpr std::size_t kMaxXmlElements = 200'000;

struct XmlAttribute {
    std::string_view key;  // the local name; "xml:lang" keeps its prefix
    std::string_view value;
};

struct XmlNode {
    std::string_view name;  // the local name; elements of foreign namespaces are left out
    std::span<const XmlAttribute> attributes;
    std::span<const XmlNode> children;
    std::string_view text;   // the character data before the first child (a leaf's text)
    std::size_t offset = 0;  // of the start tag, in bytes

    const std::string_view* attribute(std::string_view key) const noexcept {
        for (const XmlAttribute& a : attributes)
            if (a.key == key) return &a.value;
        return nullptr;
    }
};

class XmlTree {
public:
    XmlTree() = default;
    XmlTree(XmlTree&&) noexcept = default;
    XmlTree& operator=(XmlTree&&) noexcept = default;
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    const XmlNode& root() const noexcept { return nodes_.front(); }
    // "line N: " and the message, N being the line where `node` starts.
    std::string at(const XmlNode& node, std::string_view message) const;

private:
    friend morla_utils::Result<XmlTree, std::string> read_xml(std::string_view text);
    std::string_view source_;
    std::vector<XmlNode> nodes_;
    std::vector<XmlAttribute> attributes_;
    std::unique_ptr<char[]> strings_;
};

// The tree of `text`, which must outlive it, or an error text ("line 3: mismatched tag").
morla_utils::Result<XmlTree, std::string> read_xml(std::string_view text);

}  // namespace platform_csl::detail
