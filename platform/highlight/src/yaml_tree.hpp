#pragma once
// A YAML document read into a small tree of scalars, sequences and
// mappings, each node with where it starts in the text. An alias shares the
// node of its anchor.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_utils/result.hpp"
#include "platform_highlight/syntax.hpp"

namespace platform_highlight::detail {

struct YamlNode {
    enum class Kind : std::uint8_t { Null, Scalar, Sequence, Mapping };
    Kind kind = Kind::Null;
    bool plain = false;  // a scalar written without quotes (so `true` may be a boolean)
    TextPosition at;
    std::string text;                                                  // Scalar
    std::vector<const YamlNode*> items;                                // Sequence
    std::vector<std::pair<const YamlNode*, const YamlNode*>> entries;  // Mapping, in order

    bool is_scalar() const noexcept { return kind == Kind::Scalar; }
    const YamlNode* get(std::string_view key) const noexcept;
};

class YamlDocument {
public:
    // One document; the reader's description (with where it stopped) on
    // failure. Bounded in nodes and nesting.
    static morla_utils::Result<YamlDocument, SyntaxError> parse(std::string_view text);

    const YamlNode* root() const noexcept { return root_; }

    // The tree as bytes that `load` reads back without the YAML reader:
    // the built-in definitions are read at build time and kept so. Every
    // node comes after the nodes it holds; a shared node is written once.
    std::string serialize() const;
    // Refuses bytes that are not such a tree (cut short, a reference
    // forward, past the bounds of `parse`).
    static morla_utils::Result<YamlDocument, SyntaxError> load(std::string_view bytes);

    YamlDocument() = default;
    YamlDocument(YamlDocument&&) = default;
    YamlDocument& operator=(YamlDocument&&) = default;

private:
    friend class YamlBuilder;
    std::deque<YamlNode> nodes_;
    const YamlNode* root_ = nullptr;
};

// Whether two trees hold the same nodes, with the same kinds, texts and
// positions (the build's check of a tree it wrote).
bool same_tree(const YamlNode& a, const YamlNode& b);

}  // namespace platform_highlight::detail
