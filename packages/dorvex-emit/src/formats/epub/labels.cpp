// Labels of chapters and ids, and the contents placed as marks.
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/mrl/label.hpp"
#include "formats/epub/state.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_emit::formats::epub {

// Gives chapters and element ids labels that are unique in the output, and ties the contents to
// them as marks. The labels, the path index and the marks share one EpubState. place_toc finds its
// targets through toc_target, which reads both the path index and the anchor labels, so those two
// must be filled before it runs.
EpubLabels build_labels(std::uint32_t book_number, const std::vector<std::vector<std::string>>& chapter_ids) {
    EpubLabels out;
    out.prefix = book_number == 0 ? "epub" : "epub" + std::to_string(book_number);
    std::set<std::string, std::less<>> used;
    std::unordered_map<std::string, std::uint64_t> counters;
    out.anchors.reserve(chapter_ids.size());
    for (std::size_t c = 0; c < chapter_ids.size(); ++c) {
        std::unordered_map<std::string, std::string>& map = out.anchors.emplace_back();
        for (const std::string& id : chapter_ids[c]) {
            // An id repeated within a chapter keeps the label of its first use.
            if (map.contains(id)) continue;
            const std::string base =
                out.prefix + "-" + std::to_string(c) + "-" + html::sanitize_label_part(id);
            std::string candidate = base;
            while (used.contains(candidate)) {
                // Different ids can sanitize to the same base, so the counter starts at 2: three
                // such ids in chapter 0 get epub-0-x, epub-0-x-2 and epub-0-x-3. The loop tests
                // again because a numbered form may itself be the base of another id.
                std::uint64_t& n = counters.try_emplace(base, 2).first->second;
                candidate = base + "-" + std::to_string(n++);
            }
            if (!mrl::valid_label(candidate)) morla_utils::panic("a sanitized label");
            used.insert(candidate);
            map.emplace(id, std::move(candidate));
        }
    }
    return out;
}

void fill_path_index(EpubState& state, const std::vector<std::string>& paths) {
    for (std::size_t c = 0; c < paths.size(); ++c) {
        state.path_index.try_emplace(paths[c], c);
        state.path_index.try_emplace(dorvex_core::unicode_text::lower(paths[c]), c);
    }
}

std::string chapter_label(const EpubState& state, std::size_t chapter) {
    std::string label = state.labels.prefix + "-" + std::to_string(chapter);
    if (!mrl::valid_label(label)) morla_utils::panic("a chapter label");
    return label;
}

const std::string* anchor_label_of(const EpubState& state, std::size_t chapter, std::string_view id) {
    if (chapter >= state.labels.anchors.size()) return nullptr;
    const auto& map = state.labels.anchors[chapter];
    const auto it = map.find(std::string(id));
    return it == map.end() ? nullptr : &it->second;
}

std::optional<std::size_t> chapter_of_path(const EpubState& state, std::string_view path) {
    // The path as written is tried first, and the lower-case form only when that misses.
    if (auto it = state.path_index.find(std::string(path)); it != state.path_index.end()) return it->second;
    if (auto it = state.path_index.find(dorvex_core::unicode_text::lower(path)); it != state.path_index.end())
        return it->second;
    return std::nullopt;
}

std::optional<TocTarget> toc_target(const EpubState& state, const TocEntry& entry) {
    // Depth first, without recursion.
    std::vector<const TocEntry*> stack{&entry};
    while (!stack.empty()) {
        const TocEntry* e = stack.back();
        stack.pop_back();
        if (e->path)
            if (std::optional<std::size_t> c = chapter_of_path(state, *e->path)) {
                // A fragment without a label in that chapter falls back to the chapter's start, so
                // the entry still gets a target.
                if (e->fragment && anchor_label_of(state, *c, *e->fragment))
                    return TocTarget{*c, *e->fragment};
                return TocTarget{*c, std::nullopt};
            }
        // Pushed in reverse so the first child is popped first. An entry whose own path is no
        // chapter takes the first target found below it.
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) stack.push_back(&*it);
    }
    return std::nullopt;
}

void place_toc(EpubState& state, const std::vector<TocEntry>& entries, std::uint8_t depth) {
    for (const TocEntry& e : entries) {
        if (std::optional<TocTarget> t = toc_target(state, e)) {
            html::TocMark mark{e.title, depth};
            if (!t->id) {
                // Grown on demand, so chapter_marks may be shorter than the number of chapters.
                if (t->chapter >= state.chapter_marks.size()) state.chapter_marks.resize(t->chapter + 1);
                state.chapter_marks[t->chapter].push_back(std::move(mark));
            } else {
                AnchorKey key{t->chapter, std::move(*t->id)};
                auto [it, fresh] = state.anchor_marks.try_emplace(key);
                // The map sorts by key, so this list keeps the order in which anchors were first
                // marked. The key is moved only after try_emplace has copied it.
                if (fresh) state.anchor_order.push_back(std::move(key));
                it->second.push_back(std::move(mark));
            }
            state.has_marks = true;
        }
        // Children are placed even when their parent found no target. Depth stays at 255 instead
        // of wrapping round to 0.
        place_toc(state, e.children, depth == 255 ? 255 : static_cast<std::uint8_t>(depth + 1));
    }
}

}  // namespace dorvex_emit::formats::epub
