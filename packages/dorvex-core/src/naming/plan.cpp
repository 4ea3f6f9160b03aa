/*
 * Works out an output folder and stem for each source, in vectors that share the sources' index.
 * The first pass picks folders and stems and builds a key from both; the second gives clashing
 * untyped files a longer stem; the last claims keys one by one and numbers the clashes. Files
 * clash when their keys are equal, so letter case and the spelling of a folder don't count. The
 * result keeps the order of the sources, whatever order they claim names in.
 */
#include "dorvex_core/naming/plan.hpp"

#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "dorvex_core/naming.hpp"
#include "dorvex_core/naming/sanitize.hpp"
#include "naming/paths.hpp"
#include "dorvex_core/unicode_text.hpp"

namespace dorvex_core::naming::plan {
namespace {

// Folders by number, equal when their components are: a key is the number's
// four bytes followed by the stem in lower case.
class Folders {
public:
    // The canonical form is worked out only when the folder text differs from the previous one. A
    // new folder takes the map's size before insertion: "/a", "/a/", "/b" give 0, 0, 1.
    std::uint32_t id(std::string_view folder) {
        if (!last_text_ || folder != *last_text_) {
            last_text_ = std::string(folder);
            last_id_ = ids_.try_emplace(paths::canonical(folder), static_cast<std::uint32_t>(ids_.size()))
                           .first->second;
        }
        return last_id_;
    }

private:
    std::unordered_map<std::string, std::uint32_t> ids_;
    // Unset until the first call, so an empty folder text isn't taken for a remembered one.
    std::optional<std::string> last_text_;
    std::uint32_t last_id_ = 0;
};

// The number has a fixed width, so no separator is needed before the stem. Its bytes are in the
// machine's order, which suits keys that stay in memory.
std::string name_key(std::uint32_t folder, std::string_view stem) {
    std::string key(reinterpret_cast<const char*>(&folder), sizeof folder);
    unicode_text::append_lower(stem, key);
    return key;
}

// A sanitised name, computed once for a run of equal file names.
class LastName {
public:
    // `make` is not part of what is remembered, so keep one object per function. The reference
    // shows the next name once another input comes in; copy it before that.
    template <class F>
    const std::string& get(std::string_view input, F make) {
        if (!input_ || *input_ != input) {
            input_ = std::string(input);
            name_ = make(input);
        }
        return name_;
    }

private:
    std::optional<std::string> input_;
    std::string name_;
};

}  // namespace

std::vector<PlannedFile> plan_names(std::span<const PlanSource> sources, bool keep_extension,
                                    const std::optional<std::string>& common_folder) {
    std::vector<PlannedFile> out;
    out.reserve(sources.size());
    std::vector<std::string> keys;
    keys.reserve(sources.size());
    std::vector<std::uint32_t> folder_ids;
    folder_ids.reserve(sources.size());
    Folders folders;
    LastName stems;
    std::vector<std::string_view> file_names;
    file_names.reserve(sources.size());
    for (const PlanSource& s : sources) {
        const paths::Split split = paths::split(s.source);
        file_names.push_back(split.name.value_or(""));
        std::string folder;
        // The common folder beats the source's own, which beats the source's parent; with none of
        // them the folder stays "".
        if (common_folder)
            folder = *common_folder;
        else if (s.folder)
            folder = *s.folder;
        else if (split.parent)
            folder = *split.parent;
        std::string stem =
            s.name
                ? sanitize::sanitize_name(*s.name)
                : stems.get(s.source, [&](std::string_view src) { return output_stem(src, keep_extension); });
        folder_ids.push_back(folders.id(folder));
        keys.push_back(name_key(folder_ids.back(), stem));
        out.push_back({s.source, std::move(folder), std::move(stem)});
    }

    // These views point into `keys`, which the loop after next rewrites, so `shared` is filled
    // from the counts before that.
    std::unordered_map<std::string_view, std::size_t> counts;
    counts.reserve(keys.size());
    for (const std::string& k : keys) ++counts[k];
    // Untyped files that share a name keep their extensions apart:
    // notes.md.pdf and notes.txt.pdf.
    std::vector<bool> shared(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) shared[i] = !sources[i].name && counts[keys[i]] >= 2;
    LastName whole_names;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!shared[i]) continue;
        out[i].stem = whole_names.get(file_names[i],
                                      [](std::string_view name) { return sanitize::sanitize_name(name); });
        keys[i] = name_key(folder_ids[i], out[i].stem);
    }

    // Typed names claim theirs first. A clash counts on from the last number
    // its (folder, stem) took, so n equal names cost n probes, not n².
    std::unordered_set<std::string> taken;
    taken.reserve(out.size());
    std::unordered_map<std::string, std::uint64_t> next_number;
    // The first claim keeps its stem; three equal "a" become "a", "a (1)" and "a (2)". A number
    // that is already taken is skipped. The suffix has no letters, so it joins the lower-case key
    // as it is.
    auto place = [&](std::size_t i) {
        PlannedFile& f = out[i];
        if (taken.insert(keys[i]).second) return;
        const std::string_view base = sanitize::truncate_name(f.stem).prefix;
        std::uint64_t& n = next_number.try_emplace(keys[i], 1).first->second;
        const std::string base_key = name_key(folder_ids[i], base);
        while (true) {
            const std::string suffix = fmt::format(" ({})", n++);
            if (taken.insert(base_key + suffix).second) {
                f.stem = std::string(base) + suffix;
                return;
            }
        }
    };
    // Within each of the two passes, the earlier source keeps the bare name.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (sources[i].name) place(i);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!sources[i].name) place(i);
    return out;
}

std::string pdf_path(const PlannedFile& file) { return paths::join(file.folder, file.stem + ".pdf"); }

}  // namespace dorvex_core::naming::plan
