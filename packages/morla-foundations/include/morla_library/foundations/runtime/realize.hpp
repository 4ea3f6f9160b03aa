#pragma once
// The interface of realisation, which lives in a higher package and is
// reached through the routines record: the mode a caller realises in, the
// arenas it owns, and the flat list of styled pieces it gets back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_utils/stable_list.hpp"

namespace morla_library::model {
struct DocumentInfo;
}

namespace morla_library::realize {

using foundations::content::Content;
using foundations::styles::StyleChain;
using foundations::styles::Styles;

// What is being realised; the number is the mode's order.
enum class RealizationKind : std::uint8_t { BundleRoot, DocumentRoot, Container, Paragraph, Math };

// The content kind a container's body turned out to have: realisation writes
// `Inline` when the body is one run of inline material.
enum class ContainerKind : std::uint8_t { Inline = 0, Block = 1 };

// The mode with its payload. The payloads are the caller's and outlive the call.
struct RealizeMode {
    RealizationKind kind = RealizationKind::Container;
    model::DocumentInfo* info = nullptr;  // DocumentRoot: filled from set rules
    ContainerKind* container = nullptr;   // Container: set by the caller, may become Inline

    static RealizeMode bundle_root() noexcept { return {RealizationKind::BundleRoot}; }
    static RealizeMode document_root(model::DocumentInfo& info) noexcept {
        return {RealizationKind::DocumentRoot, &info, nullptr};
    }
    static RealizeMode container_body(ContainerKind& kind) noexcept {
        return {RealizationKind::Container, nullptr, &kind};
    }
    static RealizeMode paragraph() noexcept { return {RealizationKind::Paragraph}; }
    static RealizeMode math() noexcept { return {RealizationKind::Math}; }
};

// One piece of the output: content and the chain that applies to it. Both
// point into the input tree or into the caller's arenas; pieces in a row on
// one chain point at one stored copy of it, so that a document's tens of
// thousands of pieces do not each hold a chain.
struct StyledPiece {
    const Content* content = nullptr;
    const StyleChain* styles = nullptr;

    const Content& elem() const noexcept { return *content; }
    const StyleChain& chain() const noexcept { return *styles; }
};

using Pairs = std::vector<StyledPiece>;

// Storage owned by the caller of realisation that must outlive its output:
// every content, style list and chain link that a piece refers to. Lists
// whose elements never move keep addresses stable as they grow.
// Single-threaded.
class RealizeArenas {
public:
    RealizeArenas() = default;
    RealizeArenas(const RealizeArenas&) = delete;
    RealizeArenas& operator=(const RealizeArenas&) = delete;

    const Content& store(Content content) { return contents_.emplace_back(std::move(content)); }
    const Styles& store_styles(Styles styles) { return styles_.emplace_back(std::move(styles)); }
    const StyleChain& store_chain(StyleChain chain) { return chains_.emplace_back(chain); }

    // For tests and tools: the contents stored so far.
    std::size_t contents_stored() const noexcept { return contents_.size(); }

    // Scratch text for the searches of regex show rules; its capacity stays
    // for the next search. Never held across a nested realisation.
    std::string& text_scratch() noexcept { return text_; }

private:
    morla_utils::InlineStableList<Content, 8> contents_;
    morla_utils::InlineStableList<Styles, 4> styles_;
    morla_utils::InlineStableList<StyleChain, 4> chains_;
    std::string text_;
};

}  // namespace morla_library::realize
