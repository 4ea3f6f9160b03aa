// The engine's state, the render of one revision and the render workers.
#include <algorithm>
#include <cerrno>
#include <new>

#include <pthread.h>

#include "dorvex_core/naming.hpp"
#include "dorvex_emit/image/document.hpp"
#include "dorvex_emit/merge.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/crash.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"
#include "threads.hpp"

namespace dorvex_engine {

using convert::RenderRequest;
using dorvex_core::SourceKind;
using ids::DocId;
using ids::JobId;
using ids::Rev;

// Half of the logical processors, rounded down, but at least one: 8 gives 4, 3 gives 1, and both 1
// and 0 give 1 through the maximum.
std::uint64_t worker_count(std::uint64_t logical_processors) noexcept {
    return std::max<std::uint64_t>(1, logical_processors / 2);
}

namespace {

RenderAttempt default_step(const Engine& engine, JobId job, const RenderRequest& request) {
    return render_revision(engine, job, request);
}

}  // namespace

// The preview cache and the count of loaded bytes get their limits here. When the configuration
// names no load budget, intake's default is used.
EngineState::EngineState(EngineConfig config, EngineSeams seams_)
    : lang(config.lang),
      seams(std::move(seams_)),
      previews(config.preview_budget),
      loaded_bytes(config.load_budget.value_or(intake::default_load_budget())) {}

// Stores the job and returns its new id. Taking the language and inserting the job happen under
// one lock, so a set_language from another thread either comes first and is adopted here, or comes
// later and finds the job in the map.
ids::JobId Engine::insert_job(Job job) const {
    EngineState& s = *state_;
    std::lock_guard lock(s.lock);
    if (job.lang != s.lang) job.set_language(s.lang);
    const JobId id{s.next_job};
    // The counter stays at UINT32_MAX and doesn't wrap to 0, so it can't return to the low ids
    // given out first.
    s.next_job = s.next_job == UINT32_MAX ? s.next_job : s.next_job + 1;
    // Read before the job is moved into the map, and after set_language, which may have changed
    // it.
    const bool queue = job.queued;
    s.jobs.insert_or_assign(id, std::move(job));
    if (queue) queue_render(id);
    return id;
}

// Queue entries for the job may stay behind: next_claim drops ids that are no longer in the map. A
// render that is running for it isn't stopped; render_one finds the job gone and discards the
// result.
void Engine::close_job(JobId job) const {
    {
        std::lock_guard lock(state_->lock);
        state_->jobs.erase(job);
        ++state_->render_done_word;
    }
    state_->render_done.notify_all();
    // Outside the lock, so that freeing the pages doesn't hold up workers and other callers.
    state_->previews.evict_job(job);
}

// The callback runs under the engine's lock, which isn't recursive, so it must not call an Engine
// method that locks. Its result says whether a render is to be queued; the result of with_job says
// only whether the job exists.
bool Engine::with_job(JobId job, const std::function<bool(Job&)>& edit) const {
    std::lock_guard lock(state_->lock);
    const auto it = state_->jobs.find(job);
    if (it == state_->jobs.end()) return false;
    if (edit(it->second)) queue_render(job);
    return true;
}

void Engine::queue_render(JobId job) const {
    state_->queue.push_back(job);
    state_->work.notify_one();
}

dorvex_core::i18n::Lang Engine::lang() const {
    std::lock_guard lock(state_->lock);
    return state_->lang;
}

// Returns the ids of the jobs whose language changed, including those that need no new render.
// Jobs that already have the language are passed over, so a second call with the same language
// returns an empty list.
std::vector<JobId> Engine::set_language(dorvex_core::i18n::Lang lang) const {
    std::lock_guard lock(state_->lock);
    state_->lang = lang;
    std::vector<JobId> changed;
    for (auto& [id, job] : state_->jobs) {
        if (job.lang == lang) continue;
        changed.push_back(id);
        if (job.set_language(lang)) queue_render(id);
    }
    return changed;
}

// Blocks with no time limit until the condition holds or the workers are told to stop. The
// condition is evaluated once more for the result, so a wait ended by stopping returns false
// unless it happens to hold. It runs under the lock and must not take it again.
bool Engine::wait_rendered(const std::function<bool(const EngineState&)>& done) const {
    std::unique_lock lock(state_->lock);
    state_->render_done.wait(lock, [&] { return state_->stopping || done(*state_); });
    return done(*state_);
}

// Sets the flag under the lock, wakes idle workers and callers of wait_rendered, then waits for
// the workers to end. Jobs still in the queue aren't rendered, since next_claim looks at the flag
// before the queue.
void Engine::stop_workers() const {
    std::unique_lock lock(state_->lock);
    state_->stopping = true;
    ++state_->render_done_word;
    lock.unlock();
    state_->work.notify_all();
    state_->render_done.notify_all();
    // A worker in a render finishes it first; at exit none may still be
    // running when the process's statics go.
    lock.lock();
    // While this count is above zero, an ending worker lets go of its engine handle before it
    // reports, as the thread body in render_worker_start does. It is raised under the lock, before
    // the wait gives the lock up.
    ++state_->stoppers_waiting;
    // Waits ten seconds at most and then returns even if a render is still running, so a long
    // render can't block the exit for good. The wait releases the lock, which the workers need to
    // count themselves out.
    state_->render_done.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return state_->running_workers == 0; });
    --state_->stoppers_waiting;
}

namespace {

constexpr std::size_t MAX_RESULTS = 8;

using source::SourceFacts;

// A later file of a merge only fills in what the first left open.
void fold_facts(std::optional<SourceFacts>& merged, const SourceFacts& next) {
    // The first file that isn't a PDF gives the base. For a PDF, a Markdown and a JSON file the
    // PDF's facts are replaced by the Markdown file's, and the JSON file then only adds what those
    // left open.
    if (!merged || (merged->kind == SourceKind::Pdf && next.kind != SourceKind::Pdf)) {
        merged = next;
        return;
    }
    // Both are PDFs at this point, because the case of a PDF followed by another kind has returned
    // above.
    if (merged->kind == SourceKind::Pdf) return;
    // Three states: unset, false and true. An unset side gives way to the other, and two set sides
    // are joined with or. So unset with false gives false, and false with true gives true.
    auto either = [](std::optional<bool>& a, const std::optional<bool>& b) {
        if (!a)
            a = b;
        else if (b)
            a = *a || *b;
    };
    either(merged->pretty_json, next.pretty_json);
    either(merged->pretty_xml, next.pretty_xml);
    // Delimiter and header are taken together, so that both describe the same table, the first one
    // that has a delimiter.
    if (!merged->table_delimiter) {
        merged->table_delimiter = next.table_delimiter;
        merged->table_header = next.table_header;
    }
    // Taken whole from the first file that has it; the data facts of two files are never mixed.
    if (!merged->data) merged->data = next.data;
}

// A document of images only: one emitter for all of them, so that contact
// sheets fill their pages across files.
morla_utils::Result<convert::TypesetInput, EngineError> convert_image_document(
    const convert::MergedSources& m, const std::vector<dorvex_emit::FolderOpening>& places,
    const RenderRequest& request, images::ImageCacheHandle& images) {
    // Both lists have one entry per source, in the same order. The file entries point at the
    // probes inside the loaded sources, so those must stay alive until the document is emitted;
    // the request holds them for that time.
    std::vector<dorvex_emit::image::ImageDocumentFile> files;
    std::vector<dorvex_emit::image::OutlineEntry> outline;
    files.reserve(m.sources.size());
    outline.reserve(m.sources.size());
    for (std::size_t i = 0; i < m.sources.size(); ++i) {
        const source::LoadedSource& src = *m.sources[i];
        // One file without image data fails the whole document, as nothing has been emitted yet.
        if (!src.image) return morla_utils::err(EngineError::image_unreadable("no image"));
        files.push_back({source::source_display_name(src, request.lang), &src.image->probe});
        outline.push_back({places[i].opens, places[i].level});
    }
    // Wraps the shared image cache for the emitter and must live until emit_image_document
    // returns.
    images::CachedReducer reducer(images);
    dorvex_emit::EmittedBody body = dorvex_emit::image::emit_image_document(files, outline, request.options, m.name,
                                                                            request.lang, reducer);
    convert::TypesetInput in;
    in.document = dorvex_emit::assemble_document(std::move(body), request.options, std::nullopt);
    in.warnings = in.document.warnings;
    // Of the facts only the kind is set. The facts about text, tables and data stay at their
    // defaults, since fold_facts isn't used on this path.
    in.facts.kind = SourceKind::Image;
    in.kind = SourceKind::Image;
    in.pdf_a = request.options.pdf_a;
    in.pdf_ua = request.options.pdf_ua;
    in.lang = request.lang;
    return in;
}

morla_utils::Result<convert::TypesetInput, EngineError> convert_merged(const convert::MergedSources& m,
                                                                       const RenderRequest& request,
                                                                       images::ImageCacheHandle& images) {
    const std::size_t n = m.sources.size();
    // Starts with one default place per source, so places[i] is valid even when the folder lists
    // don't match the sources in number and are ignored.
    std::vector<dorvex_emit::FolderOpening> places(n);
    if (m.folders.size() == n) places = dorvex_emit::folder_openings(m.folders);
    // The test for n > 0 is needed because all_of is true for an empty range, and a merge without
    // sources would otherwise count as a document of images.
    const bool all_images = n > 0 && std::all_of(m.sources.begin(), m.sources.end(),
                                                 [](const auto& s) { return s->kind == SourceKind::Image; });
    if (all_images) return convert_image_document(m, places, request, images);

    convert::TypesetInput in;
    std::optional<SourceFacts> facts;
    std::vector<dorvex_emit::MergeItem> items;
    items.reserve(n);
    // Counts the inputs of the files converted so far, so that numbering goes on across the merge.
    // Files with 2, 1 and 3 inputs start at 0, 2 and 3.
    std::uint64_t first_input = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const source::LoadedSource& src = *m.sources[i];
        const std::string name = source::source_display_name(src, request.lang);
        // A merge can't take in a finished PDF when a standard is switched on. The error carries
        // the file's name and the switches that are on, and it ends the whole merge, whatever was
        // converted before it.
        if (src.kind == SourceKind::Pdf && (request.options.pdf_a || request.options.pdf_ua)) {
            error_standard::StandardError e;
            e.problem = error_standard::StandardError::Problem::EmbeddedPdf;
            e.name = name;
            e.pdf_a = request.options.pdf_a;
            e.pdf_ua = request.options.pdf_ua;
            return morla_utils::err(EngineError::from_standard(std::move(e)));
        }
        std::optional<convert::MergeEntry> entry;
        // Only tables, images and PDFs get their name and folder place at conversion. For the
        // other kinds the entry stays empty, and the place reaches the merge through the item
        // below.
        if (src.kind == SourceKind::Table || src.kind == SourceKind::Image || src.kind == SourceKind::Pdf)
            entry = convert::MergeEntry{name, places[i].opens, places[i].level};
        // The file number counts from 1 and is capped at the largest 32-bit value, so the cast
        // can't wrap.
        const convert::ConvertContext context{
            first_input, static_cast<std::uint32_t>(std::min<std::size_t>(i + 1, UINT32_MAX)), request.lang};
        auto converted = convert::convert_source(src, request.options, context, entry, images);
        // The first file that fails ends the merge; no document is made from the rest.
        if (converted.is_err()) return morla_utils::err(std::move(converted).error());
        convert::Converted c = std::move(converted).value();
        // Lyrics are labelled with their own title, other files with their display name. This
        // line, the warnings, the input count and the facts all read from the converted file, so
        // they have to come before its output is moved into the items.
        const std::string label = c.output.kind == SourceKind::Lyrics ? c.output.title : name;
        in.warnings.insert(in.warnings.end(), c.warnings.begin(), c.warnings.end());
        first_input += c.output.inputs.size();
        fold_facts(facts, c.facts);
        items.push_back({std::move(c.output), label, places[i].opens, places[i].level});
    }
    in.document = dorvex_emit::emit_merge(std::move(items), request.options, m.name);
    // The files' own warnings come first, in file order, then those of the merge itself.
    in.warnings.insert(in.warnings.end(), in.document.warnings.begin(), in.document.warnings.end());
    // Without any source no facts were folded, and the defaults stand in.
    in.facts = facts.value_or(SourceFacts{});
    in.kind = in.facts.kind;
    in.pdf_a = request.options.pdf_a;
    in.pdf_ua = request.options.pdf_ua;
    in.lang = request.lang;
    return in;
}

RenderAttempt render_guarded(const Engine& engine, const RenderRequest& request) {
    // This cache belongs to the engine's state, so the render workers share it between their
    // renders.
    images::ImageCacheHandle& images = engine.state().scaled_images;
    // The request holds either one source or a list for a merge. Both ways end in the same typeset
    // input, so the steps after this don't care which it was.
    morla_utils::Result<convert::TypesetInput, EngineError> in =
        std::holds_alternative<source::SharedSource>(request.sources)
            ? convert::convert_document(*std::get<source::SharedSource>(request.sources), request.options,
                                        request.lang, images)
            : convert_merged(std::get<convert::MergedSources>(request.sources), request, images);
    // Errors become views here, in the language the request was claimed with, so a change of
    // language during the render doesn't mix languages in one error.
    if (in.is_err()) return morla_utils::err(events::ErrorView::from_error(in.error(), request.lang));
    auto doc = convert::typeset_document(std::move(in).value(), engine.state().seams.typeset);
    if (doc.is_err()) return morla_utils::err(events::ErrorView::from_error(doc.error(), request.lang));
    convert::RenderedDoc out = std::move(doc).value();
    out.rev = request.rev;
    return out;
}

// One fixed error for a render that was broken off by an exception; it takes nothing from the
// exception itself.
events::ErrorView stopped_view(dorvex_core::i18n::Lang lang) {
    return events::ErrorView::from_error(EngineError::render(std::string(convert::TYPESETTER_STOPPED)), lang);
}

}  // namespace

// Turns anything thrown during a render into a failed result, so a fault in one document doesn't
// reach the worker. The job id isn't needed and has no name; it is there to match the signature of
// a render step.
RenderAttempt render_revision(const Engine& engine, JobId, const RenderRequest& request) {
    morla_utils::CaughtPanicScope caught;
    try {
        return render_guarded(engine, request);
    } catch (...) {
        // The payload is dropped: a panic's text may hold document text.
        return morla_utils::err(stopped_view(request.lang));
    }
}

}  // namespace dorvex_engine

namespace dorvex_engine::worker {

namespace {

// Reads the version in the PDF header as a two-digit number, so "%PDF-1.7" gives 17 and "%PDF-2.0"
// gives 20. The result 0 means that no version could be read.
std::uint8_t header_version(const platform_pdf::Blob& pdf) {
    const auto b = pdf.bytes();
    const std::string_view head(reinterpret_cast<const char*>(b.data()),
                                std::min<std::size_t>(b.size(), 1024));
    const std::size_t at = head.find("%PDF-");
    // Needs eight characters from the mark on: five for the mark, then digit, dot and digit. A
    // header cut off by the end of the data or by the limit of 1024 bytes gives 0, and the reads
    // below stay in range.
    if (at == std::string_view::npos || at + 8 > head.size()) return 0;
    const char major = head[at + 5], minor = head[at + 7];
    if (major < '0' || major > '9' || head[at + 6] != '.' || minor < '0' || minor > '9') return 0;
    return static_cast<std::uint8_t>((major - '0') * 10 + (minor - '0'));
}

// The finished render as the job keeps it, its PDF read for previews.
RenderOutcome outcome_of(RenderAttempt attempt, const RenderRequest& request) {
    if (attempt.is_err())
        return RenderOutcome{RenderOutcome::Failed{std::move(attempt).error(), request.rev}};
    convert::RenderedDoc doc = std::move(attempt).value();
    // Set again although render_guarded sets it too, because a render step put in through the
    // seams may not have done so. render_one compares this number with the job's.
    doc.rev = request.rev;
    const std::uint8_t version = header_version(*doc.pdf);
    // A handle of its own, taken before the document is moved. The order in which arguments are
    // evaluated isn't fixed, so reading doc.pdf inside the call below could meet a document that
    // is already empty.
    morla_utils::Arc<platform_pdf::Blob> pdf = doc.pdf;
    return RenderOutcome{RenderOutcome::Rendered{
        morla_utils::make_arc<RenderedPdf>(std::move(doc), dorvex_render::PreviewPdf::of_render(pdf), version)}};
}

// What a worker takes along when it releases the lock. The request has its own copy of the options
// and shares the loaded sources, so later edits to the job don't reach a running render.
struct Claim {
    JobId job;
    RenderRequest request;
};

// Under the lock: the next job that needs a render, claimed; none when the
// workers stop.
std::optional<Claim> next_claim(EngineState& s, std::unique_lock<std::mutex>& lock) {
    // Each turn takes one entry from the queue and either claims it or drops it. The lock is held
    // on entry and on return, and is released only while waiting.
    for (;;) {
        if (s.stopping) return std::nullopt;
        if (s.queue.empty()) {
            // Waits without a condition; the loop then checks stopping and the queue again, which
            // covers a wake-up without a cause and an entry that another worker took first.
            s.work.wait(lock);
            continue;
        }
        const JobId id = s.queue.front();
        s.queue.pop_front();
        const auto it = s.jobs.find(id);
        if (it == s.jobs.end()) continue;
        Job& job = it->second;
        // A job that is held gives up its request here. It is rendered only after queued has been
        // set again and a new entry made.
        if (!job.held.empty()) {
            job.queued = false;
            continue;
        }
        const std::optional<DocId> doc = job.current_doc();
        // A second entry for a job already claimed ends here, so a job has at most one render at a
        // time. While one is running queued stays set, and render_one asks check_render about it
        // at the end.
        if (!job.queued || job.rendering) continue;
        job.queued = false;
        if (!doc) continue;
        // A result for this document at the job's revision or a newer one is already there, so
        // this entry needs no work.
        if (const auto r = job.results.find(*doc); r != job.results.end() && r->second.rev() >= job.rev)
            continue;
        // Marks the job as busy with this revision and document. Each way out below that claims
        // nothing must clear the mark again, or the job would never be rendered after that.
        job.rendering = std::pair{job.rev, *doc};
        RenderRequest request{job.options, {}, *doc, job.rev, job.lang};
        if (doc->is_file()) {
            const files::JobFile* f = job.file(doc->file_id());
            if (!f || !f->loaded()) {
                job.rendering.reset();
                continue;
            }
            request.sources = std::get<files::Loaded>(f->state).source;
        } else {
            // Merges the files that are loaded, in list order, and leaves out the others; one that
            // is loaded later needs a new revision to get in.
            convert::MergedSources merged;
            for (const files::JobFile& f : job.files)
                if (f.loaded()) {
                    merged.sources.push_back(std::get<files::Loaded>(f.state).source);
                    std::vector<std::string> folders;
                    // The folder path is the root's display name followed by the subfolders: a
                    // root "Trip" with the subfolder "Day 1" gives the list Trip, Day 1. A root
                    // index beyond the scan's list gives an empty path.
                    if (f.place && job.scan && f.place->root < job.scan->roots.size()) {
                        folders.push_back(
                            dorvex_core::naming::display_folder_name(job.scan->roots[f.place->root]));
                        folders.insert(folders.end(), f.place->subfolders.begin(), f.place->subfolders.end());
                    }
                    // Added even when empty, because convert_merged uses the folders only if there
                    // are as many lists as sources.
                    merged.folders.push_back(std::move(folders));
                }
            if (merged.sources.empty()) {
                job.rendering.reset();
                continue;
            }
            merged.name = job.output.stem;
            request.sources = std::move(merged);
        }
        return Claim{id, std::move(request)};
    }
}

// Keeps at most eight results: stale ones of other documents go, then the
// others with the smallest keys.
void prune(Job& job, DocId stored, std::optional<DocId> current, std::vector<std::pair<DocId, Rev>>& taken) {
    // The result just stored and the one for the current document are in neither list, so they are
    // kept whatever their revision.
    std::vector<DocId> stale, others;
    for (const auto& [doc, outcome] : job.results) {
        if (doc == stored || doc == current) continue;
        (outcome.rev() < job.rev ? stale : others).push_back(doc);
    }
    // Counts what is left once the stale ones are gone, the protected ones included. With 12
    // results and 3 stale, 9 are kept, so one of the others goes too.
    const std::size_t kept = job.results.size() - stale.size();
    std::vector<DocId> gone = std::move(stale);
    // The range can't run past the end: at most two results are protected, so the excess over
    // eight is smaller than the number of others.
    if (kept > MAX_RESULTS) gone.insert(gone.end(), others.begin(), others.begin() + (kept - MAX_RESULTS));
    for (DocId d : gone) {
        // Recorded before the erase, as the revision is read from the entry. The caller uses the
        // list to forget the pages of these results.
        taken.emplace_back(d, job.results.at(d).rev());
        job.results.erase(d);
    }
}

// Takes the event by value and moves its content to the sink; an event that isn't a RenderedEvent
// must be a RenderFailedEvent.
void deliver(events::EventSink& sink, events::RenderEvent event) {
    if (auto* r = std::get_if<events::RenderedEvent>(&event))
        sink.rendered(std::move(*r));
    else
        sink.render_failed(std::get<events::RenderFailedEvent>(std::move(event)));
}

// One turn of the loop: false once the workers stop.
bool render_one(const Engine& engine) {
    EngineState& s = engine.state();
    std::unique_lock lock(s.lock);
    std::optional<Claim> claim = next_claim(s, lock);
    if (!claim) return false;
    // The render runs without the lock, so edits, other workers and callers go on meanwhile. The
    // job may be changed or closed by the time the lock is taken again.
    lock.unlock();

    RenderOutcome outcome;
    std::optional<events::RenderEvent> event;
    try {
        const RenderStep& step = s.seams.render;
        // A step given through the seams takes the place of render_revision; it gets the same
        // three arguments.
        outcome = outcome_of(step ? step(engine, claim->job, claim->request)
                                  : render_revision(engine, claim->job, claim->request),
                             claim->request);
        // The event is made while the outcome is still here, since the outcome is moved into the
        // job further down.
        event = events::render_event(claim->job, claim->request.doc, outcome, claim->request.lang);
    } catch (...) {
        // A fault outside the render's own guard (a panic of the step, memory
        // running out): the render fails and the claim is released below.
        outcome = RenderOutcome{RenderOutcome::Failed{stopped_view(claim->request.lang), claim->request.rev}};
        event = events::render_event(claim->job, claim->request.doc, outcome, claim->request.lang);
    }

    // Pairs of document and revision whose preview pages are to be forgotten, gathered under the
    // lock and worked off after it.
    std::vector<std::pair<DocId, Rev>> taken;
    bool fresh = false;
    lock.lock();
    const auto it = s.jobs.find(claim->job);
    if (it != s.jobs.end()) {
        Job& job = it->second;
        const std::optional<DocId> current = job.current_doc();
        // Cleared before check_render is asked, so that the job no longer counts as busy and can
        // be queued again.
        job.rendering.reset();
        // A render claimed at revision 4 is out of date if the job has reached 5 in the meantime.
        // Its result is then not stored, its pages are forgotten and no event is sent. This must
        // be read before the outcome is moved.
        fresh = outcome.rev() == job.rev;
        const DocId doc = claim->request.doc;
        if (fresh) {
            // The replaced result's revision is noted first, because the assignment below
            // overwrites it.
            if (const auto old = job.results.find(doc); old != job.results.end())
                taken.emplace_back(doc, old->second.rev());
            job.results.insert_or_assign(doc, std::move(outcome));
            prune(job, doc, current, taken);
        } else {
            taken.emplace_back(doc, outcome.rev());
        }
        if (job.check_render()) engine.queue_render(claim->job);
    }
    ++s.render_done_word;
    lock.unlock();
    s.render_done.notify_all();

    // Both this and the delivery happen after the lock is released, so a sink may call engine
    // methods that take it. For a closed job the list is empty and fresh is false, so nothing is
    // done.
    for (const auto& [doc, rev] : taken) preview::forget_pages(engine, claim->job, std::pair{doc, rev});
    if (fresh && s.seams.sink) deliver(*s.seams.sink, std::move(*event));
    // Only once the window has the render: freeing what older renders left
    // in the caches takes longer than a page's layout, and nothing shown
    // waits on it.
    try {
        platform_memo::evict(10);
    } catch (...) {
        // What stays is evicted by a later render.
    }
    return true;
}

// Carries the name and the work to the new thread, which takes ownership of it.
struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_main(void* arg) {
    // Takes over the object that start_thread allocated, so it is freed when the thread ends, also
    // after an exception.
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    crash::set_thread_name(start->name);
    try {
        start->body();
    } catch (...) {
        // The thread's own work catches what it can report; nothing more
        // may leave a thread.
    }
    return nullptr;
}

}  // namespace

// Repeats render_one until it returns false, which it does only when the workers are to stop. An
// exception doesn't end the loop.
void render_worker_loop(const Engine& engine) {
    for (;;) {
        try {
            if (!render_one(engine)) return;
        } catch (...) {
            // Only bookkeeping is left outside the render's own catch; the
            // worker goes on with the next job.
        }
    }
}

morla_utils::Result<pthread_t, std::error_code> start_thread(std::string name, std::function<void()> body,
                                                             bool detached) {
    pthread_attr_t attr;
    ::pthread_attr_init(&attr);
    ::pthread_attr_setstacksize(&attr, STACK_BYTES);
    if (detached) ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // A raw pointer, because pthread_create passes nothing else. It belongs to the new thread once
    // the call has succeeded, and to this function until then.
    auto* arg = new ThreadStart{std::move(name), std::move(body)};
    pthread_t thread;
    const int rc = ::pthread_create(&thread, &attr, &thread_main, arg);
    ::pthread_attr_destroy(&attr);
    // pthread functions return their error code and don't set errno, so rc itself is converted. No
    // thread has taken the argument in this case, and it is freed here.
    if (rc != 0) {
        delete arg;
        return morla_utils::err(os_error_from_errno(rc));
    }
    // With detached set the thread must not be joined; without it the caller has to join or detach
    // the thread.
    return thread;
}

// Creates the state and starts the workers. Each has its own handle to the engine, so the state
// lives at least as long as a worker uses it.
morla_utils::Result<Engine, std::error_code> render_worker_start(EngineConfig config, EngineSeams seams) {
    // A configured count of 0 still starts one worker, as otherwise no queued job would ever be
    // rendered.
    const std::uint64_t n = config.workers == 0 ? 1 : config.workers;
    Engine engine(std::make_shared<EngineState>(config, std::move(seams)));
    for (std::uint64_t i = 0; i < n; ++i) {
        {
            std::lock_guard lock(engine.state().lock);
            // Counted before the thread exists, because the thread counts itself down when it
            // ends. Counting later could let stop_workers see zero while a worker is still
            // starting.
            ++engine.state().running_workers;
        }
        // While a stopper waits (holding its own handle), the worker lets its
        // handle go under the lock, so the state is not last released here: at
        // exit its documents must go before the libraries they live in. The
        // state is not touched once the lock is released.
        auto body = [handle = std::optional<Engine>(engine)]() mutable {
            render_worker_loop(*handle);
            // The plain pointer is taken while the handle is still set, since the handle may be
            // reset two lines below while the lock and the counter are still in use.
            EngineState* s = &handle->state();
            std::unique_lock lock(s->lock);
            if (s->stoppers_waiting > 0) handle.reset();
            --s->running_workers;
            // Signalled with the lock held: a waiting stopper can't go on, and so can't free the
            // state, before the unlock that follows.
            s->render_done.notify_all();
            lock.unlock();
        };
        auto started = start_thread("dorvex-render-" + std::to_string(i), std::move(body), true);
        if (started.is_err()) {
            std::lock_guard lock(engine.state().lock);
            // Takes back the count of the thread that didn't start, which can't do so itself.
            --engine.state().running_workers;
            return morla_utils::err(started.error());
        }
    }
    return engine;
}

// Runs a tiny Markdown document through the steps of a real render, with default options, before a
// user's file needs them. It uses its own image object and no engine state, so no job, result or
// event comes of it.
void warm_up(const TypesetSettings& settings) {
    source::LoadedSource src;
    src.kind = SourceKind::Markdown;
    src.text = "# Dorvex\n\nWarming up.\n";
    src.origin = source::FileOrigin{"warm-up.md"};
    images::UncachedImages images;
    auto in = convert::convert_document(src, dorvex_core::options::ConvertOptions{},
                                        dorvex_core::i18n::Lang::En, images);
    // A failure is passed over in silence: the warm-up only saves time, and a real render reports
    // its own errors.
    if (in.is_err()) return;
    auto doc = convert::typeset_document(std::move(in).value(), settings);
    if (doc.is_err()) return;
    // Its PDF opened for previews: the previews' module is loaded and
    // poppler's parameters for the process made here, not at the first
    // file's first preview.
    (void)dorvex_render::PreviewPdf::of_render(doc.value().pdf).document();
}

}  // namespace dorvex_engine::worker
