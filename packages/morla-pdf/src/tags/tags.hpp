#pragma once
// The tagging state of one export: groups in flat lists addressed by 32-bit
// identifiers (never removed or reused), the identifier sequence that page
// conversion walks, and the tag stack. Without tagged output only the
// document root exists.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "morla_library/model/document_info.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/panic.hpp"
#include "platform_pdf/document.hpp"

namespace morla_pdf {
struct PdfOptions;
}

namespace morla_pdf::tags {

using GroupId = std::uint32_t;
using TagId = std::uint32_t;
inline constexpr GroupId kNoParent = 0xFFFFFFFFu;

// A vector whose push answers the new element's index.
template <class T>
class IdVec {
public:
    std::uint32_t push(T value) {
        if (items_.size() >= 0xFFFFFFFEu) morla_utils::panic("too many tagging identifiers");
        items_.push_back(std::move(value));
        return static_cast<std::uint32_t>(items_.size() - 1);
    }
    T& get(std::uint32_t id) {
        if (id >= items_.size()) morla_utils::panic("tagging identifier out of range");
        return items_[id];
    }
    const T& get(std::uint32_t id) const {
        if (id >= items_.size()) morla_utils::panic("tagging identifier out of range");
        return items_[id];
    }
    std::size_t size() const noexcept { return items_.size(); }

private:
    std::vector<T> items_;
};

using Locale = morla_library::model::DocumentInfo::Locale;

// The document root (kind 0) is the only kind made without tagged output.
struct GroupKind {
    std::uint8_t kind = 0;
    std::optional<Locale> lang;
};

struct Placeholder {
    std::uint32_t index = 0;
};
using GroupChild = std::variant<GroupId, platform_pdf::ContentId, Placeholder>;

struct Group {
    std::vector<GroupChild> children;
    GroupKind kind;
    morla_syntax::Span span;
    GroupId parent = kNoParent;
    bool drop_if_empty = false;
};

struct Groups {
    IdVec<Group> groups;
};

// One open logical context while pages are converted.
struct TagStackEntry {
    // An artifact kind code, with an optional box in points.
    struct Artifact {
        std::uint8_t kind = 11;
        std::optional<std::pair<float, float>> bbox;
    };
    std::optional<Artifact> artifact;
    std::vector<std::uint32_t> bbox_records;
};

// What page conversion reads of the tag tree.
struct Tags {
    std::vector<GroupId> sequence;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> start_marks, end_marks;
    Groups groups;
    std::vector<TagStackEntry> stack;
    std::size_t cursor = 0, start_cursor = 0, end_cursor = 0;
};

// The state of the tree walk before page conversion.
class TreeBuilder {
public:
    TreeBuilder(const morla_library::model::DocumentInfo& info, const PdfOptions& options);
    // Hands the tree over to page conversion; without tagged output this
    // comes right after construction, so only the root exists.
    Tags into_tags() &&;

private:
    std::vector<GroupId> sequence_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> start_marks_, end_marks_;
    Groups groups_;
};

}  // namespace morla_pdf::tags
