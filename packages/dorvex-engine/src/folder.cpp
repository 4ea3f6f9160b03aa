// Folder order and plain files.
#include "dorvex_engine/folder.hpp"

#include <algorithm>

#include <sys/stat.h>

#include "dorvex_core/naming.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_engine/intake/scan.hpp"
#include "dorvex_engine/job.hpp"
#include "dorvex_engine/source.hpp"

namespace dorvex_engine::folder {

// Orders by file name first, so "b/1.txt" comes before "a/2.txt". The whole path decides between
// equal names, and the plain comparison separates different texts that natural_cmp calls equal.
bool compare_names(std::string_view a, std::string_view b) {
    if (const auto c = dorvex_core::naming::natural_cmp(source::file_name(a), source::file_name(b)); c != 0)
        return c < 0;
    if (const auto c = dorvex_core::naming::natural_cmp(a, b); c != 0) return c < 0;
    return a < b;
}

// Walks both keys to the first part that differs. With {"z.txt"} against {"a", "b.txt"}, the first
// part is the last of one key only, so "z.txt" goes first although "a" sorts lower.
bool folder_order(const SortKey& a, const SortKey& b) {
    const std::vector<std::string>&A = a.parts, &B = b.parts;
    const std::size_t m = A.size(), k = B.size();
    for (std::size_t i = 0; i < m && i < k; ++i) {
        if (A[i] == B[i]) continue;
        // A file name (a key's last element) goes before a folder name.
        const bool last_a = i + 1 == m, last_b = i + 1 == k;
        if (last_a != last_b) return last_a;
        if (const auto c = dorvex_core::naming::natural_cmp(A[i], B[i]); c != 0) return c < 0;
        // The parts differ as text but natural_cmp finds them equal, so the paths decide.
        return compare_names(a.path, b.path);
    }
    // One key is the beginning of the other here, and the shorter goes first.
    if (m != k) return m < k;
    return compare_names(a.path, b.path);
}

// Holds the paths in lower case and as lossy text. A lookup must put its path through the same two
// steps, or it will miss. PDFs and files that were not loaded are in the set as well.
std::unordered_set<std::string> source_path_set(const std::vector<files::JobFile>& files) {
    std::unordered_set<std::string> set;
    set.reserve(files.size());
    for (const files::JobFile& f : files)
        set.insert(dorvex_core::unicode_text::lower(source::lossy_text(f.path)));
    return set;
}

// Plans the output of each loaded file that is not a PDF. The result keeps the order of job.files,
// and JobInfo::build relies on that to match plan entries to rows in one pass.
SeparatePlan plan_separate_outputs(const Job& job, const std::optional<std::string>& separate_folder) {
    namespace plan = dorvex_core::naming::plan;
    std::vector<const files::JobFile*> converting;
    for (const files::JobFile& f : job.files)
        if (const source::LoadedSource* s = f.loaded(); s && s->kind != dorvex_core::SourceKind::Pdf)
            converting.push_back(&f);
    if (converting.empty()) return {};
    // The mirror folder of each scanned root, made once.
    std::vector<std::optional<std::string>> mirrors;
    if (job.scan && job.scan->mirror) {
        // One entry is added per root, so place->root can serve as the index.
        for (const std::string& root : job.scan->roots)
            mirrors.push_back(output::mirror_folder(root, job.scan->mirror_parent, job.lang));
    }
    std::vector<plan::PlanSource> items;
    items.reserve(converting.size());
    for (const files::JobFile* f : converting) {
        plan::PlanSource item{f->path, f->output_name, std::nullopt};
        // The range check also covers a job without mirroring, where mirrors is empty and the item
        // gets no folder of its own.
        if (f->place && f->place->root < mirrors.size() && mirrors[f->place->root]) {
            std::string folder = *mirrors[f->place->root];
            // The file's subfolders are rebuilt one by one below the mirror folder.
            for (const std::string& sub : f->place->subfolders) folder = output::join_path(folder, sub);
            item.folder = std::move(folder);
        }
        items.push_back(std::move(item));
    }
    // Entry i of the result is taken as the plan for converting[i], so the items must go in in the
    // same order.
    std::vector<plan::PlannedFile> planned =
        plan::plan_names(items, job.keep_original_extension, separate_folder);
    const std::unordered_set<std::string> sources = source_path_set(job.files);
    SeparatePlan out;
    out.reserve(planned.size());
    for (std::size_t i = 0; i < planned.size() && i < converting.size(); ++i) {
        const files::JobFile& f = *converting[i];
        const std::string pdf = output::join_path(planned[i].folder, planned[i].stem + ".pdf");
        // If the planned PDF has the path of a file in this job, the stem is made again with
        // output_stem's second argument true. For a job with "a.md" and "a.pdf", a planned "a.pdf"
        // beside them is such a match. A name set on the file is left alone.
        if (!f.output_name && sources.contains(dorvex_core::unicode_text::lower(source::lossy_text(pdf))))
            planned[i].stem = dorvex_core::naming::output_stem(f.path, true);
        out.push_back({f.id, std::move(planned[i])});
    }
    return out;
}

// Decides whether folder labels start with the root's name. They can go without it only when there
// is exactly one root and every file was placed by the scan.
bool names_root(const Job& job) {
    if (!job.scan) return false;
    return job.scan->roots.size() != 1 ||
           std::any_of(job.files.begin(), job.files.end(), [](const files::JobFile& f) { return !f.place; });
}

std::vector<std::string> relative_parts(const Job& job, const files::JobFile& file, bool root_named) {
    std::vector<std::string> parts;
    if (!job.scan || !file.place) return parts;
    parts.reserve(file.place->subfolders.size() + 1);
    // A root index outside the list leaves out the root's name but keeps the subfolders.
    if (root_named && file.place->root < job.scan->roots.size())
        parts.push_back(intake::scan::display_name(job.scan->roots[file.place->root]));
    for (const std::string& s : file.place->subfolders) parts.push_back(source::lossy_text(s));
    return parts;
}

// For subfolders "a" and "b" below a root shown as "Docs" this gives "Docs/a/b" with root_named
// and "a/b" without. A file directly in an unnamed root has no parts and gives nullopt.
std::optional<std::string> relative_folder(const Job& job, const files::JobFile& file, bool root_named) {
    const std::vector<std::string> parts = relative_parts(job, file, root_named);
    if (parts.empty()) return std::nullopt;
    std::string out = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) out.append("/").append(parts[i]);
    return out;
}

// Returns the job's plan, computed again only when the hash of its inputs changes. Whatever
// plan_separate_outputs reads from the job has to be written to the hash, or an outdated plan
// would be returned. The cache sits on the job and is not locked here, so the caller must keep
// other threads off the job.
std::shared_ptr<const SeparatePlan> separate_plan(const Job& job) {
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_bool(job.keep_original_extension);
        h.write_usize(static_cast<std::size_t>(job.lang));
        // Flags and counts are written before the optional or repeated values they describe, so a
        // missing value and a shifted list do not feed the hash the same sequence.
        h.write_bool(job.separate_folder.has_value());
        if (job.separate_folder) h.write_str(*job.separate_folder);
        h.write_bool(job.scan.has_value());
        if (job.scan) {
            h.write_bool(job.scan->mirror);
            h.write_bool(job.scan->mirror_parent.has_value());
            if (job.scan->mirror_parent) h.write_str(*job.scan->mirror_parent);
            h.write_usize(job.scan->roots.size());
            for (const std::string& root : job.scan->roots) h.write_str(root);
        }
        h.write_usize(job.files.size());
        for (const files::JobFile& f : job.files) {
            const source::LoadedSource* s = f.loaded();
            h.write_u32(f.id.value);
            // Loading a file can bring it into the plan without any change to its path, so this
            // state is part of the key.
            h.write_bool(s && s->kind != dorvex_core::SourceKind::Pdf);
            h.write_str(f.path);
            h.write_bool(f.output_name.has_value());
            if (f.output_name) h.write_str(*f.output_name);
            h.write_bool(f.place.has_value());
            if (f.place) {
                h.write_u32(f.place->root);
                h.write_usize(f.place->subfolders.size());
                for (const std::string& sub : f.place->subfolders) h.write_str(sub);
            }
        }
    });
    // Callers share ownership of the plan, so one still in use survives when the cache is later
    // replaced.
    if (job.plan_cache && job.plan_cache->first == key) return job.plan_cache->second;
    auto plan = std::make_shared<const SeparatePlan>(plan_separate_outputs(job, job.separate_folder));
    job.plan_cache.emplace(key, plan);
    return plan;
}

// lstat does not follow links, so a link to a file gives false. A missing path or a failed call
// gives false too.
bool is_plain_file(std::string_view path) {
    struct stat st;
    const std::string p = dorvex_core::naming::long_path(path);
    return ::lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
}

}  // namespace dorvex_engine::folder
