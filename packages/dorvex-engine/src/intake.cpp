// Reading found files, ordering a job's files, opening jobs, adding files
// and rescanning, and gathering arrivals.
#include "dorvex_engine/intake.hpp"

#include <algorithm>
#include <numeric>

#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_core/naming.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/folder.hpp"
#include "dorvex_engine/job.hpp"

namespace dorvex_engine::intake {

using dorvex_core::SourceKind;
using morla_utils::err;
using scan::IntakeProgress;
using scan::path_key;

// The counter is loaded once, so the comparison and the subtraction see the same value; with two
// loads, a reservation made in between could make the subtraction wrap to a huge number.
std::uint64_t LoadBudget::remaining() const noexcept {
    const std::uint64_t u = used_->load();
    return u >= limit_ ? 0 : limit_ - u;
}

// Claims the bytes with a compare-and-swap loop, so two threads can't both take the last of the
// budget: a failed swap reloads u and the limit is tested again. The test subtracts rather than
// adds, so a huge request can't overflow past it. With a limit of 100 and 70 used, asking for 40
// fails because 40 > 30, and nothing is charged.
std::optional<std::shared_ptr<void>> LoadBudget::reserve(std::uint64_t bytes) {
    std::uint64_t u = used_->load();
    do {
        if (u > limit_ || bytes > limit_ - u) return std::nullopt;
    } while (!used_->compare_exchange_weak(u, u + bytes));
    std::shared_ptr<std::atomic<std::uint64_t>> used = used_;
    // The pointer held is null on purpose: a shared_ptr given a deleter runs it even for null, so
    // the bytes go back when the last copy is dropped. Callers must test the optional, not the
    // pointer. Capturing the counter's own shared_ptr lets a charge outlive the budget object.
    return std::shared_ptr<void>(nullptr, [used, bytes](void*) { used->fetch_sub(bytes); });
}

// Half the physical memory, at most 2 GiB: a machine with 3 GiB gets 1.5 GiB, one with 8 GiB gets
// 2 GiB. When sysconf can't tell, the cap itself is used.
std::uint64_t default_load_budget() {
    constexpr std::uint64_t cap = std::uint64_t{2} << 30;
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return cap;
    return std::min(cap, static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) / 2);
}

// The figure a source is charged for once it is read. Buffers that are shared are counted once:
// decoded bytes are left out when they are the text itself, and so are image pages that point into
// the file's own buffer.
std::uint64_t loaded_bytes(const source::LoadedSource& s) noexcept {
    std::uint64_t n = s.text.size();
    if (s.decoded && !s.decoded->bytes_are_text) n += s.decoded->bytes.size();
    if (s.image) {
        // The file, and the pages that are not its own buffer (BMP and TIFF
        // pages made PNG).
        n += s.image->bytes.size();
        for (const auto& page : s.image->probe.images)
            if (!page.data.ptr_eq(s.image->bytes)) n += page.data.size();
    }
    if (s.pdf && s.pdf->bytes) n += s.pdf->bytes->bytes().size();
    // What a notebook's model holds is about its printable text.
    if (s.notebook) n += s.notebook_bytes;
    if (s.book) n += s.book_bytes;
    return n;
}

namespace {

// read_source within what the budget still allows.
source::SourceResult read_within(const std::string& path, LoadBudget& budget) {
    struct stat st;
    const std::string p = dorvex_core::naming::long_path(path);
    // An early refusal that spares reading a file that can't fit. It is only a first test, since
    // decoded content may take more than the file's size. A path that can't be examined, or isn't
    // a regular file, goes on to read_source, whose error is then the one reported.
    if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) > budget.remaining())
        return err(EngineError::too_large(static_cast<std::uint64_t>(st.st_size), budget.remaining()));
    source::SourceResult read = source::read_source(path);
    if (!read) return read;
    const std::uint64_t bytes = loaded_bytes(**read);
    // The real charge, made on what the source holds in memory. It can fail although the size test
    // passed, when the content grew in decoding or another read took the room meanwhile; the
    // source is then dropped. On success the charge is stored in the source, so the budget is
    // given back when the source goes.
    std::optional<std::shared_ptr<void>> charge = budget.reserve(bytes);
    if (!charge) return err(EngineError::too_large(bytes, budget.remaining()));
    (*read)->budget_charge = std::move(*charge);
    return read;
}

}  // namespace

// Turns a scan into one record per file. A file that can't be read becomes a record holding its
// error and doesn't stop the others; only cancelling fails the whole call. Read files come first
// in scan order, then the scan's own failures, and open_paths relies on this order when it reports
// the first error. An empty held_paths skips nothing.
morla_utils::Result<std::vector<ReadFile>, EngineError> read_files(const scan::FolderScan& found,
                                                                   const scan::PathSet& held_paths,
                                                                   scan::ProgressReporter& reporter,
                                                                   LoadBudget& budget) {
    std::vector<const scan::FoundFile*> kept;
    kept.reserve(found.entries.size());
    for (const scan::FoundFile& f : found.entries)
        if (held_paths.empty() || !held_paths.contains(path_key(f.path))) kept.push_back(&f);
    const std::uint32_t total = scan::cap_count(kept.size());
    std::vector<ReadFile> out;
    out.reserve(kept.size() + found.failures.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Tested between files, so a read already begun is finished first. Returning here drops
        // the records made so far, and their budget charges with them.
        if (reporter.cancelled()) return err(EngineError::cancelled());
        reporter.send({IntakeProgress::Stage::Opening, 0, scan::cap_count(i), total}, i == 0);
        out.push_back(ReadFile{kept[i]->path, read_within(kept[i]->path, budget)});
    }
    reporter.send({IntakeProgress::Stage::Opening, 0, total, total}, true);
    for (const scan::ScanFailure& f : found.failures) out.push_back(ReadFile{f.path, err(f.error)});
    return out;
}

// Maps each path key to the root and subfolders the file was found under. Entries without a folder
// or parts get no place, which is how the rest of the code tells loose files from those belonging
// to a walked folder. emplace keeps the first value for a key, so an entry wins over a failure for
// the same path.
PlaceMap index_scan(const scan::FolderScan& found) {
    PlaceMap places;
    places.reserve(found.entries.size() + found.failures.size());
    for (const scan::FoundFile& f : found.entries)
        if (f.folder && f.parts) places.emplace(path_key(f.path), files::FilePlace{*f.folder, *f.parts});
    for (const scan::ScanFailure& f : found.failures)
        places.emplace(path_key(f.path), files::FilePlace{f.folder, f.parts});
    return places;
}

// Sorts a list of indices rather than the files, so the keys can stay put in their own array.
// Without a scan the paths are compared by name; with one, files are compared level by level
// through their folders. Both sorts are stable, so files that compare equal keep their present
// order.
void sort_files(Job& job) {
    if (job.files.size() < 2) return;
    std::vector<std::size_t> order(job.files.size());
    std::iota(order.begin(), order.end(), 0);
    if (!job.scan) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return folder::compare_names(job.files[a].path, job.files[b].path);
        });
    } else {
        // Keys are made once; the sort compares them many times.
        std::vector<std::string> roots;
        roots.reserve(job.scan->roots.size());
        for (const std::string& r : job.scan->roots) roots.push_back(scan::display_name(r));
        std::vector<folder::SortKey> keys(job.files.size());
        // The parts run from root to file name: root "Photos", subfolder "2021" and file "a.jpg"
        // give three parts. A file without a place has its name as the only part.
        for (std::size_t i = 0; i < job.files.size(); ++i) {
            const files::JobFile& f = job.files[i];
            folder::SortKey& k = keys[i];
            k.path = f.path;
            if (f.place) {
                k.parts.reserve(f.place->subfolders.size() + 2);
                // A root number outside the list gives an empty part, so the parts after it stay
                // at their proper depth.
                k.parts.push_back(f.place->root < roots.size() ? roots[f.place->root] : std::string());
                for (const std::string& s : f.place->subfolders) k.parts.push_back(source::lossy_text(s));
            }
            k.parts.push_back(source::lossy_text(source::file_name(f.path)));
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return folder::folder_order(keys[a], keys[b]);
        });
    }
    // The files are moved only once the order is settled, because the comparison without a scan
    // reads job.files by index. Each index occurs once, so no file is moved from twice.
    std::vector<files::JobFile> sorted;
    sorted.reserve(job.files.size());
    for (const std::size_t i : order) sorted.push_back(std::move(job.files[i]));
    job.files = std::move(sorted);
}

// Prefers the first loaded file that isn't a PDF and falls back to the first loaded PDF. For a
// refused file, a PDF and a PNG, in that order, the PNG is chosen. Refused files are never chosen,
// so a list without a loaded file gives nullopt.
std::optional<ids::FileId> first_selectable(std::span<const files::JobFile> files) {
    std::optional<ids::FileId> first;
    for (const files::JobFile& f : files) {
        const source::LoadedSource* s = f.loaded();
        if (!s) continue;
        if (s->kind != SourceKind::Pdf) return f.id;
        if (!first) first = f.id;
    }
    return first;
}

// Places are set before sorting, because sort_files reads them. A file missing from the map keeps
// the place it had. An order set by hand is left alone, and the selection changes only when there
// is none or its file has left the job.
std::optional<ids::FileId> apply_scan(Job& job, const PlaceMap& places) {
    if (!places.empty())
        for (files::JobFile& f : job.files)
            if (const auto it = places.find(path_key(f.path)); it != places.end()) f.place = it->second;
    if (!job.ordered_by_hand) sort_files(job);
    if (!job.selected || !job.file(*job.selected)) job.selected = first_selectable(job.files);
    return job.selected;
}

void add_intake(Job& job, std::vector<ReadFile> records) {
    job.files.reserve(job.files.size() + records.size());
    for (ReadFile& r : records) {
        files::JobFile f;
        f.id = ids::FileId{job.next_file};
        if (job.next_file != UINT32_MAX) ++job.next_file;
        f.name = scan::display_name(r.path);
        if (r.result) {
            // This refers into the record's result, so kind and size flag must be read before the
            // result is moved into the file's state.
            const source::SharedSource& s = *r.result;
            f.known_kind = s->kind;
            if (s->large) job.held.push_back(f.id);
            f.state = files::Loaded{std::move(*r.result)};
        } else {
            const EngineError& e = r.result.error();
            // A PDF that is protected or damaged is still known to be one, so default_mode counts
            // it: such a PDF beside one image gives Merge.
            if (e.variant == EngineError::Variant::PdfProtected ||
                e.variant == EngineError::Variant::PdfDamaged)
                f.known_kind = SourceKind::Pdf;
            f.state = files::Refused{morla_utils::make_arc<EngineError>(std::move(r.result).error())};
        }
        // Moved last, since the display name above is made from it.
        f.path = std::move(r.path);
        job.files.push_back(std::move(f));
    }
    job.refresh_held_files();
}

}  // namespace dorvex_engine::intake

namespace dorvex_engine::files {

// Files of unknown kind are not counted, so two files of which one has no known kind give
// Separate. Otherwise all images, or at least one PDF, give Merge: two PNGs merge, a PDF and a
// text merge, two texts stay separate. Single is never returned; callers set it themselves for
// fewer than two files.
JobMode default_mode(std::span<const JobFile> files) {
    std::vector<dorvex_core::SourceKind> kinds;
    for (const JobFile& f : files)
        if (f.known_kind) kinds.push_back(*f.known_kind);
    if (kinds.size() < 2) return JobMode::Separate;
    if (std::all_of(kinds.begin(), kinds.end(), [](auto k) { return k == dorvex_core::SourceKind::Image; }))
        return JobMode::Merge;
    if (std::any_of(kinds.begin(), kinds.end(), [](auto k) { return k == dorvex_core::SourceKind::Pdf; }))
        return JobMode::Merge;
    return JobMode::Separate;
}

}  // namespace dorvex_engine::files

namespace dorvex_engine {

using intake::ReadFile;
using intake::scan::path_key;
using intake::scan::PathSet;
using morla_utils::err;

const intake::scan::FileSystem& EngineState::file_system() const noexcept {
    return seams.file_system ? *seams.file_system : intake::scan::real_file_system();
}

namespace {

bool any_loaded(const std::vector<ReadFile>& records) {
    return std::any_of(records.begin(), records.end(), [](const ReadFile& r) { return r.result.is_ok(); });
}

}  // namespace

// Builds the whole job as a local value and inserts it at the end, so a failure on the way leaves
// no half-made job behind. The state's lock is taken here only for the answer, not during the slow
// scan and reads. Options are checked first, before the disk is touched.
InfoResult Engine::open_paths(std::span<const std::string> paths, const settings::JobDefaults& defaults,
                              intake::scan::ProgressReporter& reporter) const {
    EngineState& s = *state_;
    if (auto valid = dorvex_core::options_check::validate_options(defaults.options); !valid)
        return err(EngineError::options(std::move(valid).error()));
    // Counts the paths as given, so a folder counts as one here whatever it holds.
    if (paths.size() > intake::scan::MAX_JOB_FILES)
        return err(EngineError::too_many_files(intake::scan::MAX_JOB_FILES));
    const intake::scan::PathSplit split = intake::scan::classify_paths(paths, s.file_system());
    const dorvex_core::scan::ScanOptions options;
    auto found = intake::scan::scan_folders({split.folders, 0, {}, split.files, 0, &options}, reporter,
                                            s.file_system());
    if (!found) return err(std::move(found).error());
    // Only entries count: a scan that lists nothing but failures is also reported as an empty
    // folder.
    if (!split.folders.empty() && found->entries.empty()) return err(EngineError::folder_empty());
    const intake::PlaceMap places = intake::index_scan(*found);
    auto records = intake::read_files(*found, {}, reporter, s.loaded_bytes);
    if (!records) return err(std::move(records).error());
    // One readable file is enough to open the job, and the refused ones are then listed in it with
    // their errors. If none could be read, the first record's error stands for all.
    if (!any_loaded(*records)) {
        if (records->empty()) return err(EngineError::no_files());
        return err(std::move(records->front().result).error());
    }
    Job job({}, defaults.options, defaults.keep_original_extension, lang());
    intake::add_intake(job, std::move(*records));
    intake::sort_files(job);
    job.mode = job.files.size() < 2 ? files::JobMode::Single : files::default_mode(job.files);
    job.selected = intake::first_selectable(job.files);
    if (!split.folders.empty()) {
        // The scan state must be set before apply_scan, as its presence switches sort_files to
        // folder order. The selection is chosen again afterwards, because apply_scan keeps a valid
        // one and the one made above came from the plain name order.
        job.scan = intake::scan::ScanState{split.folders, options, false, std::nullopt, 0};
        intake::apply_scan(job, places);
        job.selected = intake::first_selectable(job.files);
    }
    job.refresh_output_name();
    job.set_options(defaults.options);
    const ids::JobId id = insert_job(std::move(job));
    std::unique_lock lock(s.lock);
    return answer_info(lock, id);
}

// Works in three steps: copy what is needed under the lock, scan and read without it, then lock
// again and merge. The job may have changed or gone in between, so the second locked part looks it
// up anew and repeats the checks.
InfoResult Engine::add_paths(ids::JobId id, std::span<const std::string> paths,
                             intake::scan::ProgressReporter& reporter) const {
    EngineState& s = *state_;
    PathSet listed;
    dorvex_core::scan::ScanOptions options;
    std::vector<std::string> roots;
    std::uint64_t count = 0;
    std::unordered_map<std::uint32_t, std::uint64_t> per_root;  // files placed under each root
    {
        std::lock_guard lock(s.lock);
        const auto it = s.jobs.find(id);
        if (it == s.jobs.end()) return err(EngineError::no_job());
        const Job& job = it->second;
        if (job.batch) return err(EngineError::busy());
        if (job.paste) return err(EngineError::paste_add_files());
        for (const files::JobFile& f : job.files) listed.insert(path_key(f.path));
        if (job.scan) {
            options = job.scan->options;
            roots = job.scan->roots;
        }
        count = job.files.size();
        for (const files::JobFile& f : job.files)
            if (f.place) ++per_root[f.place->root];
    }
    intake::scan::PathSplit split = intake::scan::classify_paths(paths, s.file_system());
    // Files named directly are dropped here when the job has them already; those met again while
    // walking a folder are skipped later by read_files, through the same set.
    std::erase_if(split.files, [&](const std::string& p) { return listed.contains(path_key(p)); });
    // A folder the job has already is walked again under its own number, so
    // only its new files are added; new folders are numbered after the rest.
    std::vector<std::uint32_t> indices;
    std::vector<std::string> new_roots;
    for (const std::string& folder : split.folders) {
        const std::string key = path_key(folder);
        const auto at = std::find_if(roots.begin(), roots.end(),
                                     [&](const std::string& r) { return path_key(r) == key; });
        if (at != roots.end()) {
            indices.push_back(static_cast<std::uint32_t>(at - roots.begin()));
            // Its walk finds the job's files there again: count them once.
            if (const auto n = per_root.find(indices.back()); n != per_root.end()) {
                // With 100 files in the job and 30 of them under this root, the scan starts
                // counting from 70. Erasing the entry keeps a folder given twice from being
                // subtracted twice.
                count -= std::min(count, n->second);
                per_root.erase(n);
            }
        } else {
            // With two roots in the job, the first new folder gets number 2 and the next 3. The
            // indices stay in step with split.folders, one for each folder.
            indices.push_back(static_cast<std::uint32_t>(roots.size() + new_roots.size()));
            new_roots.push_back(folder);
        }
    }
    auto found = intake::scan::scan_folders({split.folders, 0, indices, split.files, count, &options},
                                            reporter, s.file_system());
    if (!found) return err(std::move(found).error());
    intake::PlaceMap places = intake::index_scan(*found);
    auto records = intake::read_files(*found, listed, reporter, s.loaded_bytes);
    if (!records) return err(std::move(records).error());

    std::unique_lock lock(s.lock);
    const auto it = s.jobs.find(id);
    if (it == s.jobs.end()) return err(EngineError::no_job());
    Job& job = it->second;
    if (job.batch) return err(EngineError::busy());
    PathSet now_listed;
    for (const files::JobFile& f : job.files) now_listed.insert(path_key(f.path));
    // Another add may have brought in the same files during the reads. Dropping those records here
    // keeps a path from being listed twice.
    std::erase_if(*records, [&](const ReadFile& r) { return now_listed.contains(path_key(r.path)); });
    // Counted again on the job as it is now. This is the last refusal, and the job hasn't been
    // altered up to here, so a failed add leaves it as it was.
    if (job.files.size() + records->size() > intake::scan::MAX_JOB_FILES)
        return err(EngineError::too_many_files(intake::scan::MAX_JOB_FILES));
    // Roots another add appended meanwhile move this one's new folders on.
    if (const std::size_t roots_now = job.scan ? job.scan->roots.size() : 0; roots_now > roots.size()) {
        // If the job had 2 roots at the start and has 3 now, the shift is 1 and this add's folder
        // 2 becomes 3. Places under the older roots, 0 and 1, keep their numbers.
        const auto shift = static_cast<std::uint32_t>(roots_now - roots.size());
        for (auto& [key, place] : places)
            if (place.root >= roots.size()) place.root += shift;
    }
    // Appended in the order they were numbered, after the shift, so each place's root number
    // matches its position in the list.
    if (!new_roots.empty()) {
        if (!job.scan) job.scan = intake::scan::ScanState{{}, options, false, std::nullopt, 0};
        for (std::string& r : new_roots) job.scan->roots.push_back(std::move(r));
    }
    const bool added = !records->empty();
    if (added) {
        // The name typed for a single-file job goes to that file before others join it. It must
        // happen before the intake and the sort, after which another file may be at the front.
        if (job.mode == files::JobMode::Single && job.name_typed && !job.files.empty())
            job.files.front().output_name = job.output.stem;
        intake::add_intake(job, std::move(*records));
        if (!job.ordered_by_hand) intake::sort_files(job);
        // Only a Single job has its mode chosen anew; one already in Merge or Separate keeps it.
        if (job.mode == files::JobMode::Single) {
            job.mode = job.files.size() < 2 ? files::JobMode::Single : files::default_mode(job.files);
            job.name_typed = false;
        }
        if (!job.selected) job.selected = intake::first_selectable(job.files);
        job.refresh_output_name();
    }
    // Runs even when no file was added, because a file listed before may lie in a folder walked
    // now and gain its place. New files get theirs here too, so the order and then the output name
    // are settled again.
    intake::apply_scan(job, places);
    job.refresh_output_name();
    const bool queue =
        job.mode == files::JobMode::Merge && added ? job.bump_rev().second : job.check_render();
    if (queue) queue_render(id);
    return answer_info(lock, id);
}

// Walks the job's folders again under new options, in the same three steps as add_paths. Loaded
// files that are still found are kept as they are, ids included; other files under the folders are
// dropped, and come back as new records if the scan lists them.
InfoResult Engine::rescan(ids::JobId id, dorvex_core::scan::ScanOptions options,
                          intake::scan::ProgressReporter& reporter) const {
    EngineState& s = *state_;
    PathSet ready;
    std::vector<std::string> roots;
    std::uint64_t loose = 0;
    std::uint32_t generation = 0;
    {
        std::lock_guard lock(s.lock);
        const auto it = s.jobs.find(id);
        if (it == s.jobs.end()) return err(EngineError::no_job());
        Job& job = it->second;
        if (job.batch) return err(EngineError::busy());
        if (!job.scan) return err(EngineError::not_a_folder_job());
        for (const files::JobFile& f : job.files) {
            // Files without a place aren't reached by the walk, so the scan's count starts from
            // them.
            if (!f.place) ++loose;
            // Only loaded files are spared a second read; refused ones are tried again.
            if (f.loaded()) ready.insert(path_key(f.path));
        }
        // Marks this rescan as the latest. If one rescan gets 5 and another then gets 6, the first
        // finds 6 at its end and answers with the job unchanged by its own scan.
        generation = ++job.scan->generation;
        roots = job.scan->roots;
    }
    auto found = intake::scan::scan_folders({roots, 0, {}, {}, loose, &options}, reporter, s.file_system());
    if (!found) return err(std::move(found).error());
    if (found->entries.empty() && loose == 0) return err(EngineError::folder_empty());
    const intake::PlaceMap places = intake::index_scan(*found);
    PathSet found_paths;
    for (const auto& f : found->entries) found_paths.insert(path_key(f.path));
    auto records = intake::read_files(*found, ready, reporter, s.loaded_bytes);
    if (!records) return err(std::move(records).error());

    std::vector<ids::FileId> removed;
    std::unique_lock lock(s.lock);
    {
        const auto it = s.jobs.find(id);
        if (it == s.jobs.end()) return err(EngineError::no_job());
        Job& job = it->second;
        if (job.batch) return err(EngineError::busy());
        if (!job.scan) return err(EngineError::not_a_folder_job());
        if (job.scan->generation != generation) return answer_info(lock, id);  // a newer one wins
        // Stored only now, so a rescan that failed or was overtaken leaves the earlier options in
        // force.
        job.scan->options = std::move(options);
        // A loose file always stays. A placed one stays only if it is loaded and was found again.
        std::erase_if(job.files, [&](const files::JobFile& f) {
            const bool keep = !f.place || (f.loaded() && found_paths.contains(path_key(f.path)));
            if (!keep) removed.push_back(f.id);
            return !keep;
        });
        // The held list and the results refer to files by id, so entries of removed files must be
        // taken out along with them.
        for (const ids::FileId f : removed) {
            std::erase(job.held, f);
            job.results.erase(ids::DocId::file(f));
        }
        // Files read while they were still listed as ready are the ones kept.
        std::erase_if(*records, [&](const ReadFile& r) {
            return std::any_of(job.files.begin(), job.files.end(),
                               [&](const files::JobFile& f) { return path_key(f.path) == path_key(r.path); });
        });
        intake::add_intake(job, std::move(*records));
        intake::apply_scan(job, places);
        // The mode follows the count across the line between one file and several: falling below
        // two forces Single, and growing from Single picks a default. A job of several files in
        // Merge or Separate keeps its mode.
        if (job.files.size() < 2)
            job.mode = files::JobMode::Single;
        else if (job.mode == files::JobMode::Single)
            job.mode = files::default_mode(job.files);
        job.refresh_output_name();
        const bool queue = job.mode == files::JobMode::Merge ? job.bump_rev().second : job.check_render();
        if (queue) queue_render(id);
    }
    InfoResult answer = answer_info(lock, id);
    // Previews are kept outside the job, by job and file id, so removing the files doesn't clear
    // them.
    for (const ids::FileId f : removed) s.previews.evict_doc(id, f.value);
    return answer;
}

}  // namespace dorvex_engine

namespace dorvex_engine::intake {

// Adds paths to the open selection or starts one. The returned value is filled in only when a
// selection was started, so a caller can tell the first arrival from later ones. An empty list
// returns at once and doesn't prolong the quiet time.
Selection::Added Selection::add(Gatherer& g, Time now, std::span<const std::string> paths) {
    if (paths.empty()) return {};
    Added added;
    if (!g.selection) {
        Selection& sel = g.selection.emplace();
        sel.id = g.next_id;
        // After the largest number the ids start again at 1, so 0 is skipped.
        g.next_id = g.next_id == UINT32_MAX ? 1 : g.next_id + 1;
        sel.first_arrival = now;
        added = {true, sel.id};
    } else if (g.selection->paths.empty()) {
        // The selection is open but its paths were handed out, so the cap is measured afresh from
        // the first path now waiting.
        g.selection->first_arrival = now;
    }
    Selection& sel = *g.selection;
    sel.last_arrival = now;
    // The keys outlast a hand-out, so a path already delivered in this selection isn't delivered
    // again. Repeats still move last_arrival and so keep the selection open.
    for (const std::string& p : paths)
        if (sel.keys.insert(p).second) sel.paths.push_back(p);
    return added;
}

// Hands out the waiting paths when no more have come for QUIET_TIME, or when the first of them has
// waited for GATHER_CAP. The cap keeps a steady stream of arrivals from delaying them without end.
// After a capped hand-out the next pass finds no paths and stops; after a quiet one the selection
// is gone.
std::vector<ArrivalBatch> hand_out_due(Gatherer& g, Selection::Time now) {
    std::vector<ArrivalBatch> out;
    while (g.selection) {
        Selection& sel = *g.selection;
        const bool quiet = now >= sel.last_arrival + QUIET_TIME;
        const bool capped = !sel.paths.empty() && now >= sel.first_arrival + GATHER_CAP;
        if (!quiet && !capped) break;
        if (!sel.paths.empty()) {
            // The first batch of a selection is marked 1, later ones 2, under the same id.
            out.push_back(ArrivalBatch{static_cast<std::uint8_t>(sel.handed_out ? 2 : 1), sel.id,
                                       std::move(sel.paths)});
            // A moved-from vector isn't promised to be empty, and both the cap test above and
            // Selection::add rely on it being so.
            sel.paths.clear();
            sel.handed_out = true;
        }
        // Quiet closes the selection even with nothing waiting. Its keys go too, so the same path
        // arriving later counts as new.
        if (quiet) g.selection.reset();
    }
    return out;
}

// The earliest time at which hand_out_due would act, from the same two limits, so a change to one
// function needs the same change in the other. With no paths waiting only the quiet time counts,
// as the selection must still be closed.
std::optional<Selection::Time> next_due(const Gatherer& g) {
    if (!g.selection) return std::nullopt;
    const Selection& sel = *g.selection;
    Selection::Time due = sel.last_arrival + QUIET_TIME;
    if (!sel.paths.empty()) due = std::min(due, sel.first_arrival + GATHER_CAP);
    return due;
}

}  // namespace dorvex_engine::intake
