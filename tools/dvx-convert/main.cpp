// dvx-convert FILE... [--merge] [--out DIR [--replace|--keep-both]] [--lang es] [--pdf-a] [--pdf-ua]
//             [--page-size NAME] [--math source] [--preview PAGE WIDTH OUT.png]
//             [--paste-text FILE] [--paste-image F.png] [--settings DIR]
// dvx-convert --job PATH... [--add PATH] [--rescan [--subfolders] [--kinds md,...]] [--select ID]
//             [--mode single|separate|merge] [--remove ID] [--reorder ID,ID...] [--rename ID NAME]
//             [--output-name NAME] [--large yes|no] [--mirror on|off] [--lang es] [--settings DIR]
//             [--save [--answer skip|keep-both|replace [--all]] [--choose-folder DIR [--all]] [--cancel]]
//
// Files through the conversion engine as the desktop drives it: each file
// read and made a job (one Merge job of them all with --merge), rendered by
// the engine's workers. Prints "refused PATH CODE MESSAGE" for a file that
// is not converted, then per job "rendered DOC REV PAGES" with a
// "page W H" line per page (points) and "warning CODE name=value..." per
// warning, or "failed DOC REV CODE MESSAGE". Messages are in the --lang
// language. --out saves each rendered PDF into DIR as the save flow does,
// answering a question with --replace or --keep-both when given: "saved
// PATH", or "ask KIND FILE keep_both=NAME" for a question left open, or
// "failed ..." for a save that failed. A DIR that is missing or can't be
// written is a failure: "ask Unwritable FILE", then the reason on standard
// error, and exit 1 (the folder is not made: a mistyped name would
// otherwise scatter PDFs). --preview writes page PAGE (from 1) of the first job's document
// as a PNG through the preview cache. --paste-text and --paste-image put
// the file's text or image on a clipboard in memory and paste it as a job
// of its own after the files' (its PDF named in DIR, else the working
// folder). Exits 1 when a file was refused, a
// render failed or a save could not be made, 2 on wrong usage.
//
// --job opens the paths as one job the way a drop does (folders walked,
// files read, mode and selection chosen), then applies the operations in
// order. The open and each operation print "job ID mode M rev R doc D",
// "output FILE blocked=R" and a "file ID NAME KIND STATUS FOLDER OUTPUT"
// line per row ("-" for an empty field), or "error CODE MESSAGE"; then the
// document shown renders as above. --save then saves the job as the Save
// button does (save.hpp).
//
// --settings DIR: new jobs start from the defaults of the settings store in
// DIR (other flags change them).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_core/kinds.hpp"
#include "dorvex_core/naming.hpp"
#include "dorvex_core/variants.hpp"
#include "dorvex_core/warning_view.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/save.hpp"
#include "json_output.hpp"
#include "morla_kit/fonts.hpp"
#include "paste.hpp"
#include "platform_memo/memo.hpp"
#include "save.hpp"
#include "settings_flag.hpp"

namespace {

using namespace dorvex_engine;
using dorvex_core::i18n::Lang;

// --json: replies and events as their wire JSON, one a line.
bool json_lines = false;

constexpr const char* kUsage =
    "usage: dvx-convert FILE... [--merge] [--out DIR [--replace|--keep-both]] [--lang es] [--pdf-a] "
    "[--pdf-ua] [--page-size NAME] "
    "[--math source] [--preview PAGE WIDTH OUT.png] [--paste-text FILE] [--paste-image F.png] "
    "[--settings DIR]\n"
    "       dvx-convert --job PATH... [--add PATH] [--rescan [--subfolders] [--kinds md,...]] [--select ID]\n"
    "                   [--mode single|separate|merge] [--remove ID] [--reorder ID,ID...] [--rename ID "
    "NAME]\n"
    "                   [--output-name NAME] [--large yes|no] [--mirror on|off] [--lang es] [--settings "
    "DIR]\n"
    "                   [--save [--answer skip|keep-both|replace [--all]] [--choose-folder DIR [--all]] "
    "[--cancel]]\n"
    "       either form: [--json] [--options JSON]\n";

class Sink final : public events::EventSink {
public:
    void rendered(events::RenderedEvent e) override { push(e.job, std::move(e)); }
    void render_failed(events::RenderFailedEvent e) override { push(e.job, std::move(e)); }
    void save_progress(events::SaveProgressEvent e) override {
        if (json_lines)
            dvx_convert::print_json(e);
        else
            dvx_convert::print_progress(e);
    }

    std::map<std::uint32_t, events::RenderEvent> wait(std::size_t n) {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return events_.size() >= n; });
        return events_;
    }

    // The job's event for `doc` at `rev` or later, if one comes in time.
    std::optional<events::RenderEvent> wait_for(ids::JobId job, std::uint32_t doc, ids::Rev rev) {
        std::unique_lock lock(m_);
        std::optional<events::RenderEvent> found;
        cv_.wait_for(lock, std::chrono::seconds(120), [&] {
            const auto it = events_.find(job.value);
            if (it == events_.end()) return false;
            const bool fits =
                std::visit([&](const auto& e) { return e.doc == doc && e.rev >= rev; }, it->second);
            if (fits) found = it->second;
            return fits;
        });
        return found;
    }

private:
    void push(ids::JobId job, events::RenderEvent e) {
        std::lock_guard lock(m_);
        events_.insert_or_assign(job.value, std::move(e));
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::map<std::uint32_t, events::RenderEvent> events_;
};

std::string points(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    return std::string(buf, r.ptr);
}

std::optional<dorvex_core::options::PageSize> page_size(std::string_view name) {
    using K = dorvex_core::options::PageSize::Kind;
    const std::pair<std::string_view, K> sizes[] = {
        {"letter", K::Letter}, {"a4", K::A4},           {"legal", K::Legal},         {"a3", K::A3},
        {"a5", K::A5},         {"tabloid", K::Tabloid}, {"executive", K::Executive}, {"b5", K::B5}};
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& [n, k] : sizes)
        if (n == lower) return dorvex_core::options::PageSize(k);
    return std::nullopt;
}

std::optional<std::uint32_t> count_arg(std::string_view text) {
    std::uint32_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v == 0) return std::nullopt;
    return v;
}

files::JobFile job_file(std::uint32_t id, const std::string& path, source::SharedSource src, Lang lang) {
    files::JobFile f;
    f.name = source::source_display_name(*src, lang);
    f.known_kind = src->kind;
    f.state = files::Loaded{std::move(src)};
    f.path = path;
    f.id = ids::FileId{id};
    return f;
}

void print_event(const events::RenderEvent& event, Lang lang) {
    if (json_lines) return dvx_convert::print_json(event);
    if (const auto* f = std::get_if<events::RenderFailedEvent>(&event)) {
        std::cout << "failed " << f->doc << " " << f->rev.value << " " << f->error.code << " "
                  << f->error.message << "\n";
        return;
    }
    const auto& r = std::get<events::RenderedEvent>(event);
    std::cout << "rendered " << r.doc << " " << r.rev.value << " " << r.pages.size() << "\n";
    for (const convert::PageInfo& p : r.pages)
        std::cout << "page " << points(p.w_pt) << " " << points(p.h_pt) << "\n";
    for (const auto& w : r.warnings) {
        std::cout << "warning " << w.code;
        for (const auto& [name, value] : w.vars) std::cout << " " << name << "=" << value;
        if (w.count && !w.vars.contains("count")) std::cout << " count=" << *w.count;
        std::cout << "\n";
    }
    (void)lang;
}

// Why nothing can be saved into `dir`, for a folder the save flow found
// unwritable.
std::string unwritable_reason(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "it can't be written";
}

// Saves the job's stored render under its output name; false on a failure,
// and a folder that can't be written is one: nothing here can answer that
// question with another folder.
bool save_job(const Engine& engine, ids::JobId id, const std::string& dir,
              std::optional<save::flow::SaveDecision> decision, Lang lang) {
    morla_utils::Arc<worker::RenderedPdf> render;
    std::string stem;
    std::uint32_t doc = 0;
    engine.with_job(id, [&](Job& job) {
        const std::optional<ids::DocId> d = job.current_doc();
        if (!d) return false;
        const auto it = job.results.find(*d);
        if (it == job.results.end()) return false;
        if (const auto* r = std::get_if<worker::RenderOutcome::Rendered>(&it->second.value))
            render = r->render;
        stem = job.mode == files::JobMode::Merge || job.paste
                   ? job.output.stem
                   : dorvex_core::naming::output_stem(job.files.at(0).path, false);
        doc = d->wire();
        return false;
    });
    if (!render) return false;
    const auto bytes = render->doc.pdf->bytes();
    const save::flow::SaveStep step =
        save::save_pdf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       save::flow::SaveTarget{dir, stem}, decision, std::nullopt, lang);
    const auto* ask = std::get_if<save::flow::NeedsDecision>(&step.outcome);
    const bool unwritable = ask && ask->kind == save::flow::DecisionKind::Unwritable;
    if (json_lines) {
        // The record says why; the exit status says it failed.
        dvx_convert::print_json(step.outcome);
        return !unwritable && !std::holds_alternative<save::flow::Failed>(step.outcome);
    }
    if (const auto* saved = std::get_if<save::flow::Saved>(&step.outcome)) {
        std::cout << "saved " << saved->path << "\n";
        return true;
    }
    if (ask) {
        dvx_convert::print_ask(*ask);
        if (unwritable) {
            std::cout.flush();
            std::cerr << "dvx-convert: can't save into " << dir << ": " << unwritable_reason(dir) << "\n";
        }
        return !unwritable;
    }
    const events::ErrorView& e = std::get<save::flow::Failed>(step.outcome).error;
    std::cout << "failed " << doc << " " << render->doc.rev.value << " " << e.code << " " << e.message
              << "\n";
    return false;
}

std::string_view field(std::string_view text) { return text.empty() ? std::string_view("-") : text; }

// One line per answer: the job, its Output section and its rows.
void print_answer(const InfoResult& answer, Lang lang) {
    if (json_lines) return dvx_convert::print_json(answer, lang);
    if (answer.is_err()) {
        const events::ErrorView view = events::ErrorView::from_error(answer.error(), lang);
        std::cout << "error " << view.code << " " << view.message << "\n";
        return;
    }
    const info::JobInfo& info = *answer;
    std::cout << "job " << info.job.value << " mode " << dorvex_core::variant_name(info.mode) << " rev "
              << info.rev.value << " doc " << info.doc << "\n";
    std::cout << "output " << field(info.output.file_name)
              << " blocked=" << (info.output.blocked ? dorvex_core::variant_name(*info.output.blocked) : "-")
              << "\n";
    for (const files::FileView& f : info.files)
        std::cout << "file " << f.id.value << " " << f.name << " "
                  << (f.kind ? dorvex_core::variant_name(*f.kind) : "-") << " "
                  << dorvex_core::variant_name(f.status) << " " << field(f.folder.value_or("")) << " "
                  << field(f.output_name) << "\n";
}

// The kinds of a list of extensions, "md,txt"; none when one is unknown.
std::optional<std::vector<dorvex_core::SourceKind>> kinds_arg(std::string_view text) {
    std::vector<dorvex_core::SourceKind> kinds;
    const std::vector<dorvex_core::SourceKind> all = dorvex_core::kinds::all_kinds();
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view ext = text.substr(0, comma);
        const auto kind = dorvex_core::kinds::kind_of_name(all, "x." + std::string(ext));
        if (!kind) return std::nullopt;
        if (std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) kinds.push_back(*kind);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return kinds;
}

using JobStep = std::function<InfoResult(const Engine&, ids::JobId, intake::scan::ProgressReporter&)>;

// The engine of one run with its events gathered by `sink`; none, after the
// message, when its workers can't start.
// The system font scan started with the engine; the process waits for it
// before it ends, as the scan may be writing its cache file.
std::shared_future<void> font_scan;

std::optional<Engine> start_engine(const std::shared_ptr<Sink>& sink, Lang lang) {
    EngineSeams seams;
    seams.sink = sink;
    // The renders use the system's fonts: their scan starts now, beside
    // reading and converting the files.
    if (seams.typeset.system_fonts) font_scan = morla_kit::fonts::full_font_set_async();
    auto started = worker::render_worker_start(
        EngineConfig{worker_count(std::thread::hardware_concurrency()), 268'435'456, lang}, std::move(seams));
    if (started.is_err()) {
        std::cerr << "dvx-convert: " << started.error().message() << "\n";
        return std::nullopt;
    }
    return std::move(started).value();
}

int run_job(int argc, char** argv) {
    std::vector<std::string> paths;
    std::vector<JobStep> steps;
    dvx_convert::SaveScript save_script;
    Lang lang = Lang::En;
    settings::JobDefaults defaults =
        dvx_convert::job_defaults_from(dvx_convert::settings_dir_arg(argc, argv));
    int i = 2;
    auto usage = [] {
        std::cerr << kUsage;
        return 2;
    };
    // Paths as the desktop hands them over: absolute.
    auto absolute = [](const char* p) {
        std::error_code ec;
        const std::filesystem::path a = std::filesystem::absolute(p, ec);
        return ec ? std::string(p) : a.string();
    };
    for (; i < argc && !std::string_view(argv[i]).starts_with("--"); ++i) paths.push_back(absolute(argv[i]));
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (const dvx_convert::ArgRead read = dvx_convert::read_arg(argc, argv, i, save_script);
            read != dvx_convert::ArgRead::NotMine) {
            if (read == dvx_convert::ArgRead::Bad) return usage();
        } else if (a == "--add" && i + 1 < argc) {
            std::string path = absolute(argv[++i]);
            steps.push_back([path](const Engine& e, ids::JobId job, intake::scan::ProgressReporter& r) {
                return e.add_paths(job, std::vector{path}, r);
            });
        } else if (a == "--rescan") {
            dorvex_core::scan::ScanOptions options;
            for (; i + 1 < argc; ++i) {
                const std::string_view next = argv[i + 1];
                if (next == "--subfolders") {
                    options.subfolders = true;
                } else if (next == "--kinds" && i + 2 < argc) {
                    auto kinds = kinds_arg(argv[i + 2]);
                    if (!kinds) {
                        std::cerr << "dvx-convert: unknown kind in " << argv[i + 2] << "\n";
                        return 2;
                    }
                    options.kinds = std::move(*kinds);
                    ++i;
                } else {
                    break;
                }
            }
            steps.push_back([options](const Engine& e, ids::JobId job, intake::scan::ProgressReporter& r) {
                return e.rescan(job, options, r);
            });
        } else if (a == "--select" || a == "--remove") {
            const auto id = i + 1 < argc ? count_arg(argv[i + 1]) : std::nullopt;
            if (!id) return usage();
            ++i;
            const ids::FileId file{*id};
            if (a == "--select")
                steps.push_back(
                    [file](const Engine& e, ids::JobId job, auto&) { return e.select_file(job, file); });
            else
                steps.push_back(
                    [file](const Engine& e, ids::JobId job, auto&) { return e.remove_file(job, file); });
        } else if (a == "--mode" && i + 1 < argc) {
            const std::string_view m = argv[++i];
            const std::optional<files::JobMode> mode = m == "single" ? std::optional(files::JobMode::Single)
                                                       : m == "separate"
                                                           ? std::optional(files::JobMode::Separate)
                                                       : m == "merge" ? std::optional(files::JobMode::Merge)
                                                                      : std::nullopt;
            if (!mode) return usage();
            steps.push_back(
                [mode](const Engine& e, ids::JobId job, auto&) { return e.set_mode(job, *mode); });
        } else if (a == "--reorder" && i + 1 < argc) {
            std::vector<ids::FileId> order;
            for (std::string_view rest = argv[++i]; !rest.empty();) {
                const std::size_t comma = rest.find(',');
                const auto id = count_arg(rest.substr(0, comma));
                if (!id) return usage();
                order.push_back(ids::FileId{*id});
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
            steps.push_back(
                [order](const Engine& e, ids::JobId job, auto&) { return e.reorder(job, order); });
        } else if (a == "--rename" && i + 2 < argc) {
            const auto id = count_arg(argv[i + 1]);
            if (!id) return usage();
            std::string name = argv[i + 2];
            i += 2;
            steps.push_back([file = ids::FileId{*id}, name](const Engine& e, ids::JobId job, auto&) {
                return e.set_file_output_name(job, file, name);
            });
        } else if (a == "--output-name" && i + 1 < argc) {
            std::string name = argv[++i];
            steps.push_back([name](const Engine& e, ids::JobId job, auto&) -> InfoResult {
                auto view = e.set_output_name(job, name);
                if (view.is_err()) return morla_utils::err(std::move(view).error());
                return e.job_info(job);
            });
        } else if ((a == "--large" || a == "--mirror") && i + 1 < argc) {
            const std::string_view v = argv[++i];
            const bool on = v == (a == "--large" ? "yes" : "on");
            if (!on && v != (a == "--large" ? "no" : "off")) return usage();
            if (a == "--large")
                steps.push_back(
                    [on](const Engine& e, ids::JobId job, auto&) { return e.answer_large(job, on); });
            else
                steps.push_back(
                    [on](const Engine& e, ids::JobId job, auto&) { return e.set_mirror(job, on); });
        } else if (a == "--lang" && i + 1 < argc &&
                   (std::string_view(argv[i + 1]) == "es" || std::string_view(argv[i + 1]) == "en")) {
            lang = std::string_view(argv[++i]) == "es" ? Lang::Es : Lang::En;
        } else if (a == "--settings" && i + 1 < argc) {
            ++i;  // read by job_defaults_from
        } else if (a == "--json") {
            json_lines = true;
        } else if (a == "--options" && i + 1 < argc) {
            auto read = dvx_convert::options_arg(argv[++i]);
            if (!read) return 1;
            defaults.options = std::move(*read);
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (!save_script.replies.empty() && !save_script.save) return usage();
    // Without steps the job's documents are each rendered once (a save
    // takes the render shown); a step may render one again, edited, and
    // that render asks for what the last one's passes used.
    if (steps.empty()) platform_memo::set_single_compile(true);

    auto sink = std::make_shared<Sink>();
    std::optional<Engine> started = start_engine(sink, lang);
    if (!started) return 1;
    const Engine engine = std::move(*started);
    intake::scan::ProgressReporter reporter;
    if (json_lines) reporter.report = dvx_convert::print_intake_progress;
    InfoResult answer = engine.open_paths(paths, defaults, reporter);
    print_answer(answer, lang);
    int rc = answer.is_ok() ? 0 : 1;
    if (answer.is_ok()) {
        info::JobInfo last = *answer;
        for (const JobStep& step : steps) {
            intake::scan::ProgressReporter step_reporter;
            if (json_lines) step_reporter.report = dvx_convert::print_intake_progress;
            const InfoResult r = step(engine, last.job, step_reporter);
            print_answer(r, lang);
            if (r.is_ok()) last = *r;
        }
        // The document shown, unless nothing of it can render (held files).
        std::optional<std::pair<ids::DocId, ids::Rev>> shown;
        engine.with_job(last.job, [&](Job& job) {
            if (const auto doc = job.current_doc(); doc && job.held.empty()) shown = std::pair(*doc, job.rev);
            return job.check_render();
        });
        if (shown) {
            if (const auto event = sink->wait_for(last.job, shown->first.wire(), shown->second)) {
                print_event(*event, lang);
                if (std::holds_alternative<events::RenderFailedEvent>(*event)) rc = 1;
            } else {
                std::cout << "no render\n";
                rc = 1;
            }
        }
        if (save_script.save && dvx_convert::run_save(engine, last.job, save_script, lang) != 0) rc = 1;
    }
    engine.stop_workers();
    return rc;
}

int run(int argc, char** argv) {
    std::vector<std::string> paths;
    bool merge = false;
    Lang lang = Lang::En;
    const settings::JobDefaults defaults =
        dvx_convert::job_defaults_from(dvx_convert::settings_dir_arg(argc, argv));
    dorvex_core::options::ConvertOptions options = defaults.options;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> preview;
    std::string preview_out;
    std::optional<std::string> out_dir;
    std::optional<save::flow::SaveDecision> decision;
    std::vector<dvx_convert::PasteArg> pastes;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--merge") {
            merge = true;
        } else if (a == "--lang" && i + 1 < argc) {
            const std::string_view l = argv[++i];
            if (l != "es" && l != "en") {
                std::cerr << kUsage;
                return 2;
            }
            lang = l == "es" ? Lang::Es : Lang::En;
        } else if (a == "--out" && i + 1 < argc && !out_dir) {
            out_dir = argv[++i];
        } else if (a == "--replace" || a == "--keep-both") {
            if (decision) {
                std::cerr << kUsage;
                return 2;
            }
            decision =
                a == "--replace" ? save::flow::SaveDecision::Replace : save::flow::SaveDecision::KeepBoth;
        } else if (a == "--json") {
            json_lines = true;
        } else if (a == "--options" && i + 1 < argc) {
            auto read = dvx_convert::options_arg(argv[++i]);
            if (!read) return 1;
            options = std::move(*read);
        } else if (a == "--pdf-a") {
            options.pdf_a = true;
        } else if (a == "--pdf-ua") {
            options.pdf_ua = true;
        } else if (a == "--page-size" && i + 1 < argc) {
            const auto size = page_size(argv[++i]);
            if (!size) {
                std::cerr << "dvx-convert: unknown page size " << argv[i] << "\n";
                return 2;
            }
            options.page_size = *size;
        } else if (a == "--math" && i + 1 < argc && std::string_view(argv[i + 1]) == "source") {
            options.math = dorvex_core::options::MathMode::Source;
            ++i;
        } else if (a == "--settings" && i + 1 < argc) {
            ++i;  // read by job_defaults_from
        } else if (a == "--preview" && i + 3 < argc && !preview) {
            const auto page = count_arg(argv[i + 1]);
            const auto width = count_arg(argv[i + 2]);
            if (!page || !width) {
                std::cerr << "dvx-convert: --preview wants a page from 1 and a width in pixels\n";
                return 2;
            }
            preview = std::pair{*page, *width};
            preview_out = argv[i + 3];
            i += 3;
        } else if (dvx_convert::paste_arg(argc, argv, i, pastes)) {
        } else if (a.starts_with("-")) {
            std::cerr << kUsage;
            return 2;
        } else {
            paths.emplace_back(a);
        }
    }
    if ((paths.empty() && pastes.empty()) || (decision && !out_dir)) {
        std::cerr << kUsage;
        return 2;
    }
    // Each file, the merge and each paste is a document of its own, rendered
    // once (the preview reads the PDF made): what a later pass of a compile
    // no longer uses can go.
    platform_memo::set_single_compile(true);

    auto sink = std::make_shared<Sink>();
    std::optional<Engine> started = start_engine(sink, lang);
    if (!started) return 1;
    const Engine engine = std::move(*started);

    bool failed = false;
    std::vector<files::JobFile> loaded;
    std::vector<ids::JobId> jobs;
    for (const std::string& path : paths) {
        auto read = source::read_source(path);
        if (read.is_err()) {
            const events::ErrorView view = events::ErrorView::from_error(read.error(), lang);
            if (json_lines) {
                dvx_convert::print_json(view);
                failed = true;
                continue;
            }
            std::cout << "refused " << path << " " << view.code << " " << view.message << "\n";
            failed = true;
            continue;
        }
        files::JobFile f =
            job_file(static_cast<std::uint32_t>(loaded.size() + 1), path, std::move(read).value(), lang);
        if (merge) {
            loaded.push_back(std::move(f));
            continue;
        }
        Job job(std::vector<files::JobFile>{std::move(f)}, options, defaults.keep_original_extension, lang);
        job.selected = ids::FileId{1};
        job.bump_rev();
        jobs.push_back(engine.insert_job(std::move(job)));
    }
    if (merge && !loaded.empty()) {
        Job job(std::move(loaded), options, defaults.keep_original_extension, lang);
        job.mode = files::JobMode::Merge;
        job.refresh_merged_output();
        job.bump_rev();
        jobs.push_back(engine.insert_job(std::move(job)));
    }

    failed = dvx_convert::open_pastes(engine, pastes, settings::JobDefaults{options}, out_dir, lang, jobs) ||
             failed;

    int rc = failed ? 1 : 0;
    // A lone PDF has nothing to convert: no render comes for it, so it is
    // refused here rather than waited for.
    std::vector<ids::JobId> rendering;
    for (const ids::JobId id : jobs) {
        bool renders = true;
        std::optional<events::ErrorView> skipped;
        std::string path;
        engine.with_job(id, [&](Job& job) {
            renders = job.current_doc().has_value();
            if (!renders) {
                skipped = info::JobInfo::build(id, job, {}).skipped;
                if (!job.files.empty()) path = job.files.front().path;
            }
            return false;
        });
        if (renders) {
            rendering.push_back(id);
            continue;
        }
        if (skipped && json_lines)
            dvx_convert::print_json(*skipped);
        else if (skipped)
            std::cout << "refused " << path << " " << skipped->code << " " << skipped->message << "\n";
        rc = 1;
    }
    jobs = std::move(rendering);
    const auto events = sink->wait(jobs.size());
    for (const ids::JobId id : jobs) {
        const events::RenderEvent& e = events.at(id.value);
        print_event(e, lang);
        if (std::holds_alternative<events::RenderFailedEvent>(e)) {
            rc = 1;
        } else if (out_dir && !save_job(engine, id, *out_dir, decision, lang)) {
            rc = 1;
        }
    }
    if (preview && !jobs.empty()) {
        const auto* r = std::get_if<events::RenderedEvent>(&events.at(jobs[0].value));
        if (!r) {
            rc = 1;
        } else {
            const preview::PreviewResult png = preview::preview_page(
                engine, jobs[0].value, r->doc, r->rev.value, preview->first - 1, preview->second);
            if (const auto* bytes = std::get_if<preview::Png>(&png)) {
                std::ofstream out(preview_out, std::ios::binary);
                out.write(reinterpret_cast<const char*>((*bytes)->data()),
                          static_cast<std::streamsize>((*bytes)->size()));
                if (!out) {
                    std::cerr << "dvx-convert: can't write " << preview_out << "\n";
                    rc = 1;
                }
            } else {
                std::cout << "preview " << preview->first << " not found\n";
                rc = 1;
            }
        }
    }
    engine.stop_workers();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    int rc = 1;
    try {
        rc = argc > 1 && std::string_view(argv[1]) == "--job" ? run_job(argc, argv) : run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "dvx-convert: internal error: " << e.what() << "\n";
    }
    // The workers have stopped and every file is written: what the run built
    // (fonts, templates, caches) goes with the process instead of being taken
    // apart piece by piece.
    if (font_scan.valid()) font_scan.wait();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(rc);
}
