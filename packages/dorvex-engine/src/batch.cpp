// A batch's record: its items and first results, its end and the copied
// summary.
#include "dorvex_engine/batch.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/job.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_engine::batch {

namespace {

using dorvex_core::i18n::Lang;
using files::FileOutcome;
using files::FileResult;

// The group of an outcome: its variant's position.
std::size_t group_of(const FileOutcome& outcome) { return outcome.value.index(); }

// Words stand in the order of FileOutcome's variant, so group_of's index picks the matching one.
// finish_batch reads its counts in the same order, 0 for saved up to 3 for not_saved; a reordered
// variant would mislabel both.
constexpr std::array<std::string_view, 4> kGroupWords{"saved", "failed", "skipped", "not_saved"};

}  // namespace

// The map stores the position before the push, when size() is still the index the new result will
// get. A second result for the same id leaves the older one in file_results and points the map at
// the newer.
void BatchState::add_result(FileResult result) {
    recorded.insert_or_assign(result.id, file_results.size());
    file_results.push_back(std::move(result));
}

// The pointer leads into the file_results vector, so a later add_result may reallocate the storage
// and leave it dangling.
const FileResult* BatchState::result_for(ids::FileId id) const noexcept {
    const auto it = recorded.find(id);
    return it == recorded.end() ? nullptr : &file_results[it->second];
}

// Takes the id and name from the item at index and then advances index, so one call settles
// exactly the current item. A caller must make sure an item is left, because index at items.size()
// panics.
void BatchState::push_result(FileOutcome outcome) {
    if (index >= items.size()) morla_utils::panic("a batch recorded a result past its last item");
    const BatchItem& item = items[index];
    add_result(FileResult{item.id, item.name, std::move(outcome)});
    ++index;
}

// Covers refused files, which keep their own error as the reason, and loaded files that are
// already PDFs. Reasons are put into words here, in the job's language at the time of the call.
std::vector<FileResult> skipped_results(const Job& job) {
    std::vector<FileResult> out;
    for (const files::JobFile& f : job.files) {
        if (const auto* refused = std::get_if<files::Refused>(&f.state)) {
            out.push_back({f.id, f.name,
                           FileOutcome{FileOutcome::Skipped{
                               events::ErrorView::from_error(*refused->error, job.lang)}}});
        } else if (const source::LoadedSource* s = f.loaded(); s && s->kind == dorvex_core::SourceKind::Pdf) {
            out.push_back({f.id, f.name,
                           FileOutcome{FileOutcome::Skipped{
                               events::ErrorView::from_error(EngineError::already_pdf(), job.lang)}}});
        }
    }
    return out;
}

// Ends the batch and turns it into the summary, in the order of job.files. The callers hold the
// state lock, since both job.batch and job.save_outcomes change here. Without a batch the result
// is an empty Finished.
save::flow::Finished finish_batch(Job& job) {
    save::flow::Finished finished;
    if (!job.batch) return finished;
    BatchState batch = std::move(*job.batch);
    // A moved-from optional still holds a value, so without the reset the job would go on counting
    // as busy.
    job.batch.reset();

    // The latest result of each id; items never reached are NotSaved.
    std::unordered_map<ids::FileId, FileResult> by_id;
    // With 2 results, 5 items and index 3, room is made for 2 + (5 - 3) = 4 entries. The min keeps
    // the unsigned subtraction from wrapping.
    by_id.reserve(batch.file_results.size() +
                  (batch.items.size() - std::min(batch.index, batch.items.size())));
    for (FileResult& r : batch.file_results) by_id.insert_or_assign(r.id, std::move(r));
    // With 5 items and index 3, items 3 and 4 become NotSaved. try_emplace leaves a result that
    // the id already has.
    for (std::size_t i = std::min(batch.index, batch.items.size()); i < batch.items.size(); ++i) {
        const BatchItem& item = batch.items[i];
        by_id.try_emplace(item.id, FileResult{item.id, item.name, FileOutcome{FileOutcome::NotSaved{}}});
    }

    files::BatchSummary& summary = finished.summary;
    std::array<std::uint64_t, 4> counts{};
    job.save_outcomes.clear();
    for (const files::JobFile& f : job.files) {
        const auto it = by_id.find(f.id);
        // Files without a result stay out of the summary, and results whose file has left the job
        // are dropped.
        if (it == by_id.end()) continue;
        ++counts[group_of(it->second.outcome)];
        // The outcome is copied to the job first, because the next line moves the whole result
        // into the summary.
        job.save_outcomes.insert_or_assign(f.id, it->second.outcome);
        summary.files.push_back(std::move(it->second));
        by_id.erase(it);
    }
    summary.saved = capped(counts[0]);
    summary.failed = capped(counts[1]);
    summary.skipped = capped(counts[2]);
    summary.not_saved = capped(counts[3]);
    summary.cancelled = batch.cancel->load();
    return finished;
}

// Builds the lines from the outcomes finish_batch left on the job, in job order. They are not
// grouped here; the group number lets summary_text do that.
std::vector<SummaryLine> summary_lines(const Job& job, Lang lang) {
    std::vector<SummaryLine> lines;
    if (job.save_outcomes.empty()) return lines;
    const bool root_named = folder::names_root(job);
    const std::string skipped_by_you = dorvex_core::i18n::t(lang, "summary.skipped_by_you");
    for (const files::JobFile& f : job.files) {
        const auto it = job.save_outcomes.find(f.id);
        if (it == job.save_outcomes.end()) continue;
        std::string name = f.name;
        if (const std::optional<std::string> folder = folder::relative_folder(job, f, root_named))
            name = *folder + "/" + name;
        const FileOutcome& outcome = it->second;
        SummaryLine line;
        line.group = static_cast<std::uint8_t>(group_of(outcome));
        std::visit(
            [&](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                auto reason_line = [&](std::string_view reason) {
                    return dorvex_core::i18n::t(lang, "summary.text.reason_line",
                                                {{"name", name}, {"reason", reason}});
                };
                // The branches are chosen at compile time because the alternatives have different
                // fields. A Skipped without a reason is one the user chose, so it gets the
                // skipped_by_you text.
                if constexpr (std::is_same_v<T, FileOutcome::Saved>)
                    line.text = dorvex_core::i18n::t(lang, "summary.text.saved_line",
                                                     {{"name", name}, {"path", o.path}});
                else if constexpr (std::is_same_v<T, FileOutcome::Failed>)
                    line.text = reason_line(o.error.message);
                else if constexpr (std::is_same_v<T, FileOutcome::Skipped>)
                    line.text = reason_line(o.reason ? std::string_view(o.reason->message) : skipped_by_you);
                else
                    line.text = std::move(name);
            },
            outcome.value);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace dorvex_engine::batch

namespace dorvex_engine::folder {

// A file becomes an item when it is both loaded and in the plan; the others are passed over. Items
// follow the order of job.files, not of the plan.
std::vector<batch::BatchItem> batch_files(const Job& job, const SeparatePlan& plan) {
    std::unordered_map<ids::FileId, const dorvex_core::naming::plan::PlannedFile*> planned;
    planned.reserve(plan.size());
    // The map points into plan rather than copying it, so plan must outlive the map.
    for (const PlannedOutput& p : plan) planned.emplace(p.id, &p.planned);

    // Whether each scanned root has a mirror folder, tested once.
    std::vector<bool> mirrors;
    if (job.scan && job.scan->mirror)
        for (const std::string& root : job.scan->roots)
            mirrors.push_back(output::mirror_folder(root, job.scan->mirror_parent, job.lang).has_value());

    std::vector<batch::BatchItem> items;
    items.reserve(plan.size());
    for (std::size_t at = 0; at < job.files.size(); ++at) {
        const files::JobFile& f = job.files[at];
        const auto* loaded = std::get_if<files::Loaded>(&f.state);
        if (!loaded) continue;
        const auto p = planned.find(f.id);
        if (p == planned.end()) continue;
        batch::BatchItem item;
        item.id = f.id;
        item.name = f.name;
        item.output.folder = p->second->folder;
        item.output.stem = p->second->stem;
        item.output.name_input = p->second->stem;
        item.source = loaded->source;
        // Without a mirroring scan the vector is empty, so the size test alone makes this false.
        item.mirrored = f.place && f.place->root < mirrors.size() && mirrors[f.place->root];
        // The index is a hint for finding the row quickly later; locate checks the id before
        // trusting it.
        item.position = at;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace dorvex_engine::folder

namespace dorvex_engine {

// Writes a headline of counts, then a block for each group that has lines. With 3 saved and 1
// skipped the counts are {3, 0, 1, 0}: the headline has two parts with one separator, and two
// blocks follow with 3 and 1 indented lines. A job without outcomes gives a lone newline.
morla_utils::Result<std::string, EngineError> Engine::summary_text(ids::JobId id) const {
    std::lock_guard lock(state().lock);
    const auto it = state().jobs.find(id);
    if (it == state().jobs.end()) return morla_utils::err(EngineError::no_job());
    const Job& job = it->second;
    const dorvex_core::i18n::Lang lang = job.lang;
    const std::vector<batch::SummaryLine> lines = batch::summary_lines(job, lang);

    std::array<std::size_t, 4> counts{};
    for (const batch::SummaryLine& line : lines) ++counts[line.group];
    std::string text;
    bool first = true;
    for (std::size_t g = 0; g < counts.size(); ++g) {
        if (counts[g] == 0) continue;
        if (!first) text += " \u00b7 ";
        first = false;
        text += dorvex_core::i18n::t_count(lang, "summary." + std::string(batch::kGroupWords[g]), counts[g]);
    }
    for (std::size_t g = 0; g < counts.size(); ++g) {
        if (counts[g] == 0) continue;
        text += "\n\n";
        text += dorvex_core::i18n::t(lang, "summary.text." + std::string(batch::kGroupWords[g]));
        for (const batch::SummaryLine& line : lines)
            if (line.group == g) text.append("\n  ").append(line.text);
    }
    text += '\n';
    return text;
}

}  // namespace dorvex_engine
