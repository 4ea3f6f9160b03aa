#pragma once
// The state of one EPUB emission: a label for every chapter and element id,
// unique in the document; the chapters found by path; the contents placed
// as marks at chapter starts and at anchors.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dorvex_emit/formats/epub.hpp"
#include "dorvex_emit/formats/html.hpp"

namespace dorvex_emit::formats::epub {

struct EpubLabels {
    std::string prefix;  // "epub", or "epub" and the book number
    std::vector<std::unordered_map<std::string, std::string>> anchors;  // per chapter: id to label
};

// `chapter_ids`: per chapter, its trimmed non-empty ids in document order.
EpubLabels build_labels(std::uint32_t book_number, const std::vector<std::vector<std::string>>& chapter_ids);

struct TocTarget {
    std::size_t chapter = 0;
    std::optional<std::string> id;
    friend bool operator==(const TocTarget&, const TocTarget&) = default;
};

using AnchorKey = std::pair<std::size_t, std::string>;

struct EpubState {
    EpubLabels labels;
    std::vector<std::vector<html::TocMark>> chapter_marks;
    std::map<AnchorKey, std::vector<html::TocMark>> anchor_marks;
    std::vector<AnchorKey> anchor_order;
    bool has_marks = false;
    std::unordered_map<std::string, std::size_t> path_index;
    std::size_t current = 0;
};

// Each chapter's path and its lower-case form, the first chapter winning.
void fill_path_index(EpubState& state, const std::vector<std::string>& paths);
std::string chapter_label(const EpubState& state, std::size_t chapter);
const std::string* anchor_label_of(const EpubState& state, std::size_t chapter, std::string_view id);
std::optional<std::size_t> chapter_of_path(const EpubState& state, std::string_view path);
std::optional<TocTarget> toc_target(const EpubState& state, const TocEntry& entry);
void place_toc(EpubState& state, const std::vector<TocEntry>& entries, std::uint8_t depth);

}  // namespace dorvex_emit::formats::epub
