/*
 * Turns a named request from the page into a call on the engine, settings, dialogs or windows, and
 * the result into JSON that resolves or rejects the reply. invoke_handler looks the name up in a
 * fixed table and runs the body at once on the calling thread or as a pool task. Both ways pass
 * through run, where a Call parses the arguments and the body takes them by key. A body yields a
 * JSON value or an AppError, or throws Rejected, which reaches the page as a plain JSON string;
 * other exceptions become an internal AppError.
 */
#include "dorvex_desktop_lib/commands/dispatch.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_core/page.hpp"
#include "dorvex_desktop_lib/commands/about.hpp"
#include "dorvex_desktop_lib/commands/clipboard.hpp"
#include "dorvex_desktop_lib/commands/dialog.hpp"
#include "dorvex_desktop_lib/commands/files.hpp"
#include "dorvex_desktop_lib/commands/language.hpp"
#include "dorvex_desktop_lib/commands/save.hpp"
#include "dorvex_desktop_lib/commands/shell.hpp"
#include "dorvex_desktop_lib/commands/support.hpp"
#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_desktop_lib/right_click.hpp"
#include "dorvex_desktop_lib/windows.hpp"
#include "dorvex_engine/batch.hpp"
#include "dorvex_engine/crash.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/save/flow.hpp"
#include "dorvex_engine/settings.hpp"
#include "dorvex_engine/wire.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_desktop_lib::commands {

namespace json = dorvex_core::json;
using dorvex_core::options::ConvertOptions;
using dorvex_core::page::Unit;
using dorvex_core::scan::ScanOptions;
using dorvex_engine::batch::BatchAnswer;
using dorvex_engine::files::JobMode;
using dorvex_engine::ids::FileId;
using dorvex_engine::ids::JobId;
using dorvex_engine::save::flow::SaveDecision;
using dorvex_engine::settings::Settings;
using dorvex_engine::settings::UiLanguage;
using error::AppError;
using save::FolderStart;
using Texts = std::vector<std::string>;

namespace {

// An answer rejected with a JSON string: arguments that can't be read, a
// value that can't be written. Caught where the command starts.
struct Rejected {
    std::string message;
};

const json::Value& absent() {
    static const json::Value none;
    return none;
}

}  // namespace

// For the key `job`, the command `job_info` and the reason `x` this gives: invalid args `job` for
// command `job_info`: x.
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    std::string out = "invalid args `";
    out.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return out;
}

Call::Call(const Context& ctx, std::string_view command, std::string_view args_json, std::string window)
    : context(ctx), command_(command), window_(std::move(window)) {
    // A body that isn't JSON (or repeats a key) refuses its first argument
    // with the parser's message.
    if (auto parsed = json::parse(args_json))
        args_ = std::move(parsed).value();
    else
        unreadable_ = std::move(parsed).error();
}

// Never returns null: a key that can't be served ends in refuse, which throws. Arguments that are
// valid JSON but not an object, such as `[1]`, are reported like a missing key. The pointer leads
// into this Call's own `args_`, so it must not outlive the Call.
const json::Value* Call::member(std::string_view key) const {
    if (unreadable_) refuse(key, *unreadable_);
    if (args_.is_object()) {
        auto it = args_.find(key);
        if (it != args_.end()) return &*it;
    }
    std::string reason = "command ";
    reason.append(command_).append(" missing required key ").append(key);
    refuse(key, std::move(reason));
}

// Has to throw on every path, because member ends in a call to it without returning a value.
void Call::refuse(std::string_view key, std::string reason) const {
    throw Rejected{invalid_args(key, command_, reason)};
}

namespace {

// A panic's text as the failure names it: in quotes, the quote, the
// backslash and the control characters escaped, bytes that are not UTF-8
// replaced.
std::string quoted_message(std::string_view raw) {
    const std::string text = morla_utils::utf8::to_valid_lossy(raw);
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char ch : text) {
        // The control character test needs the unsigned value. Where char is signed, the bytes of
        // `é` are negative, would count as below 0x20 and would be escaped instead of copied.
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\0':
                out.append("\\0");
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out.append("\\u{");
                    if (byte >= 0x10) out.push_back(hex[byte >> 4]);
                    out.push_back(hex[byte & 0xf]);
                    out.push_back('}');
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

// Anything that leaves a body answers `core.internal`; `origin` names the
// task or the command in the text, made only then. A panic has been seen
// by the panic hook already; any other exception gets past it, so it is
// recorded here as the crash that it is.
template <class Origin, class Body>
Outcome guarded(const Origin& origin, const Body& body) {
    // Stays empty for a thrown value that is no std::exception; the text then stops after
    // "panicked".
    std::optional<std::string> message;
    try {
        return body();
    } catch (const morla_utils::InternalError& e) {
        // This handler comes first and records nothing, so a panic isn't recorded a second time by
        // the handlers below.
        message = e.message();
    } catch (const std::exception& e) {
        dorvex_engine::crash::record_crash(morla_utils::SourceLocation::current());
        message = e.what();
    } catch (...) {
        dorvex_engine::crash::record_crash(morla_utils::SourceLocation::current());
    }
    std::string detail = origin();
    detail.append(" panicked");
    if (message) detail.append(" with message ").append(quoted_message(*message));
    return morla_utils::err(AppError::from_core_error(dorvex_core::Error::internal(std::move(detail))));
}

}  // namespace

// Wraps a pool task so that no exception from the body escapes into the pool. If task 7 throws
// with the message `boom`, the detail reads: task 7 panicked with message "boom".
Outcome run_blocking(std::uint64_t task, const std::function<Outcome()>& body) {
    return guarded([task] { return "task " + std::to_string(task); }, body);
}

namespace {

using Body = Outcome (*)(Call&);

// One row of the command table. `async` decides where the body runs: true sends it to the pool,
// false runs it on the thread that delivered the call, which is held up until the body returns.
struct Command {
    std::string_view name;
    bool async;
    Body body;
};

// For results straight from the engine: the EngineError is converted to an AppError here, and the
// value is written as JSON.
template <class T>
Outcome answer(morla_utils::Result<T, dorvex_engine::EngineError> result) {
    if (!result) return morla_utils::err(AppError::from_engine(result.error()));
    return json::to_json(*result);
}

// Overload resolution prefers this function to the template above for Settings, whose writer can
// fail. Such a failure is thrown as Rejected, so the page gets a plain string and not an AppError
// object, and the partly written `out` is dropped.
Outcome answer(morla_utils::Result<Settings, dorvex_engine::EngineError> result) {
    if (!result) return morla_utils::err(AppError::from_engine(result.error()));
    std::string out;
    json::Writer w(out);
    if (auto written = dorvex_engine::settings::write_settings(w, *result); !written)
        throw Rejected{std::move(written).error()};
    return out;
}

// The JSON text for null, not an empty string, so the reply still carries a JSON value.
Outcome null_answer() { return std::string("null"); }

// A body's own answer: its value as JSON, or its AppError.
template <class T>
Outcome answer_app(morla_utils::Result<T, AppError> result) {
    if (!result) return morla_utils::err(std::move(result).error());
    return json::to_json(*result);
}

const dorvex_engine::Engine& engine(Call& c) { return c.state().engine; }

// Bodies, in the order of the page's bindings.
Outcome app_info(Call&) { return json::to_json(support::app_info()); }
Outcome job_open(Call& c) {
    return answer_app(files::job_open::blocking(c.context, c.window(), c.arg<Texts>("paths")));
}
Outcome job_set_options(Call& c) {
    // The job is read in a statement of its own here and in the bodies below. C++ leaves the order
    // in which call arguments are evaluated open, so reading both inside one call could refuse
    // either key first; this way a call lacking both is refused over `job`.
    const auto job = c.arg<JobId>("job");
    auto options = c.arg<ConvertOptions>("options");
    return answer(engine(c).set_options(job, std::move(options)));
}
Outcome job_info(Call& c) {
    // The engine hands over finished JSON text. It is passed on as it is, since to_json would wrap
    // it in quotes as a string.
    auto text = engine(c).job_info_json(c.arg<JobId>("job"));
    if (!text) return morla_utils::err(AppError::from_engine(text.error()));
    return std::move(text).value();
}
Outcome job_answer_large(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer(engine(c).answer_large(job, c.arg<bool>("render")));
}
// The window that held the job shows Home again: its entry holds nothing
// of the job, so it is idle, and it takes the Home title. The engine's
// lock and the state lock are taken one after the other.
Outcome job_close(Call& c) {
    const auto job = c.arg<JobId>("job");
    engine(c).close_job(job);
    std::optional<std::string> label;
    {
        // The guard covers just this block. `label` is a copy because `name` refers into the
        // window map, and retitle runs after the lock is let go.
        std::lock_guard guard(c.state().lock);
        for (auto& [name, entry] : c.state().data.windows) {
            if (entry.job != job) continue;
            label = name;
            entry.job.reset();
            entry.pending.clear();
            entry.error.reset();
            entry.opening = false;
            entry.close_allowed = false;
            // Stops at the first window that holds the job, so at most one is reset and retitled.
            // If none holds it, `label` stays empty and the answer is still null.
            break;
        }
    }
    if (label) windows::retitle(c.context.shell, *label, std::nullopt);
    return null_answer();
}
Outcome job_add_files(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer_app(files::job_add_files::blocking(engine(c), job, c.arg<Texts>("paths")));
}
Outcome job_remove_file(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer(engine(c).remove_file(job, c.arg<FileId>("file")));
}
Outcome job_select_file(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer(engine(c).select_file(job, c.arg<FileId>("file")));
}
Outcome job_set_mode(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer(engine(c).set_mode(job, c.arg<JobMode>("mode")));
}
Outcome job_reorder(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer(engine(c).reorder(job, c.arg<std::vector<FileId>>("order")));
}
Outcome job_sort_by_name(Call& c) { return answer(engine(c).sort_by_name(c.arg<JobId>("job"))); }
Outcome job_set_file_output_name(Call& c) {
    const auto job = c.arg<JobId>("job");
    const auto file = c.arg<FileId>("file");
    return answer(engine(c).set_file_output_name(job, file, c.arg<std::string>("name")));
}
Outcome job_use_source_folders(Call& c) { return answer(engine(c).use_source_folders(c.arg<JobId>("job"))); }
Outcome job_set_scan(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer_app(files::job_set_scan::blocking(c.context, c.window(), job, c.arg<ScanOptions>("scan")));
}
Outcome job_set_mirror(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer(engine(c).set_mirror(job, c.arg<bool>("mirror")));
}
Outcome job_save(Call& c) { return answer_app(save::job_save(c.context, c.arg<JobId>("job"))); }
Outcome job_save_with(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer_app(save::job_save_with(c.context, job, c.arg<SaveDecision>("decision")));
}
Outcome job_save_answer(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer_app(save::job_save_answer(c.context, job, c.arg<BatchAnswer>("answer")));
}
Outcome job_save_cancel(Call& c) { return answer_app(save::job_save_cancel(c.context, c.arg<JobId>("job"))); }
Outcome job_save_choose_folder(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer_app(save::job_save_choose_folder(c.context, job, c.arg<bool>("applyToAll")));
}
Outcome job_set_output_name(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer(engine(c).set_output_name(job, c.arg<std::string>("name")));
}
Outcome job_choose_folder(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer_app(dialog::job_choose_folder::blocking(c.context, job, c.arg<FolderStart>("start")));
}
// An answer of nothing: null, or the body's AppError.
Outcome null_or(morla_utils::Result<void, AppError> done) {
    if (!done) return morla_utils::err(std::move(done).error());
    return null_answer();
}
Outcome job_open_pdf(Call& c) {
    return null_or(dialog::job_open_pdf::blocking(c.context, c.arg<JobId>("job")));
}
Outcome job_reveal_pdf(Call& c) {
    return null_or(dialog::job_reveal_pdf::blocking(c.context, c.arg<JobId>("job")));
}
Outcome dialog_open_files(Call& c) {
    return answer_app(dialog::dialog_open_files::blocking(c.context, c.window()));
}
Outcome intake_current(Call& c) { return json::to_json(intake::current_view(c.context, c.window())); }
// Works on the calling window, not on a job, and takes no arguments from the page.
Outcome intake_cancel_scan(Call& c) {
    intake::cancel_scan(c.state().scan_flags, c.window());
    return null_answer();
}
Outcome options_check(Call& c) {
    const ConvertOptions options = c.arg<ConvertOptions>("options");
    const Unit unit = c.arg<Unit>("unit");
    // The issues found are the answer itself: options with bad fields still resolve the reply. It
    // is rejected only when an argument can't be read or something throws.
    return json::to_json(dorvex_core::options_check::field_issues(options, unit));
}
Outcome settings_get(Call& c) {
    const std::optional<std::string> locale = commands::language::system_locale();
    // The view passed in points into `locale`, which therefore has to stay a named local. Without
    // a locale the settings are asked with an empty optional.
    const auto view =
        c.state().settings->view(locale ? std::optional<std::string_view>(*locale) : std::nullopt);
    std::string out;
    json::Writer w(out);
    if (auto written = dorvex_engine::settings::write_settings_view(w, view); !written)
        throw Rejected{std::move(written).error()};
    return out;
}
Outcome settings_set(Call& c) { return answer(c.state().settings->set(c.arg<Settings>("settings"))); }
Outcome settings_save_defaults(Call& c) {
    return answer(c.state().settings->save_defaults(c.arg<ConvertOptions>("options")));
}
Outcome settings_dismiss_notice(Call& c) {
    c.state().settings->dismiss_notice();
    return null_answer();
}
Outcome language_get(Call& c) {
    return json::to_json(commands::language::language_get(c.state(), commands::language::system_locale()));
}
Outcome language_set(Call& c) {
    const UiLanguage setting = c.arg<UiLanguage>("setting");
    return answer_app(commands::language::language_set(c.context.shell, c.state(), setting,
                                                       commands::language::system_locale()));
}
Outcome clipboard_paste(Call& c) {
    return answer_app(commands::clipboard::clipboard_paste(c.context, c.window()));
}
Outcome job_paste(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer_app(commands::clipboard::job_paste(c.context, job, c.arg<bool>("replaceEdits")));
}
Outcome job_paste_image(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer_app(commands::clipboard::job_paste_image(c.context, job, c.arg<bool>("replaceEdits")));
}
Outcome job_update_text(Call& c) {
    const auto job = c.arg<JobId>("job");
    return answer_app(commands::clipboard::job_update_text(c.context, job, c.arg<std::string>("text")));
}
Outcome job_paste_text(Call& c) { return answer(engine(c).paste_text(c.arg<JobId>("job"))); }
Outcome job_copy_summary(Call& c) {
    if (auto copied = commands::clipboard::job_copy_summary(c.context, c.arg<JobId>("job")); !copied)
        return morla_utils::err(std::move(copied).error());
    return null_answer();
}
Outcome window_close(Call& c) {
    const bool discard = c.arg<bool>("discard");
    return answer_app(commands::shell::window_close(c.context.shell, c.state(), c.window(), discard));
}
// The bare words `true` and `false` are already valid JSON, so no writer is needed.
Outcome take_splash(Call& c) { return std::string(c.state().take_splash(c.window()) ? "true" : "false"); }
// This system has no registry of Explorer entries: only the answer is kept.
Outcome right_click_status(Call& c) { return json::to_json(right_click::view(c.state())); }
Outcome right_click_set(Call& c) {
    const bool enabled = c.arg<bool>("enabled");
    return answer_app(commands::shell::right_click_set::blocking(c.state(), nullptr, enabled));
}
// Has no success path: whatever the support function returns is wrapped as the error of the reply.
Outcome right_click_open_settings(Call&) { return morla_utils::err(support::right_click_open_settings()); }
Outcome about_open_website(Call& c) { return null_or(support::about_open_website(c.context.shell)); }
// Already JSON, like the text in job_info. The shared string is copied into the outcome, so the
// cached one stays intact.
Outcome about_licences(Call&) { return about::licences_json(); }
Outcome crash_last(Call& c) {
    auto folder = c.context.shell.app_data_dir();
    std::optional<std::filesystem::path> app_data;
    // A failed folder lookup isn't reported; it leaves `app_data` empty, and last_crash is called
    // with that.
    if (folder) app_data = std::move(folder).value();
    auto& s = c.state();
    std::lock_guard guard(s.last_crash_lock);
    // Called with the lock held, because it works on the crash data that crash_dismiss changes
    // under the same lock.
    state::AppState::last_crash(s.last_crash_data, app_data);
    return std::string(s.last_crash_data.record && !s.last_crash_data.dismissed ? "true" : "false");
}
Outcome crash_dismiss(Call& c) {
    auto& s = c.state();
    std::lock_guard guard(s.last_crash_lock);
    // The record is left in place. It is this flag that makes crash_last answer false, as that
    // needs both a record and no dismissal.
    s.last_crash_data.dismissed = true;
    return null_answer();
}
Outcome diagnostics_copy(Call& c) { return null_or(support::diagnostics_copy(c.context)); }
Outcome diagnostics_open_logs(Call& c) { return null_or(support::diagnostics_open_logs(c.context.shell)); }

// These two names exist so that the rows of the table read as words where the struct holds a bool.
constexpr bool sync = false;
constexpr bool async = true;

// Takes the command's name from the function's own name, so the two can't drift apart. Renaming a
// body therefore also renames the command that the page has to call.
#define DVX_COMMAND(name, runs) \
    Command { #name, runs, &name }
// clang-format off
constexpr std::array commands_table{
    DVX_COMMAND(app_info, sync),
    DVX_COMMAND(job_open, async),
    DVX_COMMAND(job_set_options, sync),
    DVX_COMMAND(job_info, sync),
    DVX_COMMAND(job_answer_large, sync),
    DVX_COMMAND(job_close, sync),
    DVX_COMMAND(job_add_files, async),
    DVX_COMMAND(job_remove_file, sync),
    DVX_COMMAND(job_select_file, sync),
    DVX_COMMAND(job_set_mode, sync),
    DVX_COMMAND(job_reorder, sync),
    DVX_COMMAND(job_sort_by_name, sync),
    DVX_COMMAND(job_set_file_output_name, sync),
    DVX_COMMAND(job_use_source_folders, sync),
    DVX_COMMAND(job_set_scan, async),
    DVX_COMMAND(job_set_mirror, sync),
    DVX_COMMAND(job_save, async),
    DVX_COMMAND(job_save_with, async),
    DVX_COMMAND(job_save_answer, async),
    DVX_COMMAND(job_save_cancel, async),
    DVX_COMMAND(job_save_choose_folder, async),
    DVX_COMMAND(job_set_output_name, async),
    DVX_COMMAND(job_choose_folder, async),
    DVX_COMMAND(job_open_pdf, async),
    DVX_COMMAND(job_reveal_pdf, async),
    DVX_COMMAND(dialog_open_files, async),
    DVX_COMMAND(intake_current, sync),
    DVX_COMMAND(intake_cancel_scan, sync),
    DVX_COMMAND(options_check, sync),
    DVX_COMMAND(settings_get, sync),
    DVX_COMMAND(settings_set, async),
    DVX_COMMAND(settings_save_defaults, async),
    DVX_COMMAND(settings_dismiss_notice, sync),
    DVX_COMMAND(language_get, sync),
    DVX_COMMAND(language_set, async),
    DVX_COMMAND(clipboard_paste, async),
    DVX_COMMAND(job_paste, async),
    DVX_COMMAND(job_paste_image, async),
    DVX_COMMAND(job_update_text, async),
    DVX_COMMAND(job_paste_text, sync),
    DVX_COMMAND(job_copy_summary, async),
    DVX_COMMAND(window_close, sync),
    DVX_COMMAND(take_splash, sync),
    DVX_COMMAND(right_click_status, sync),
    DVX_COMMAND(right_click_set, async),
    DVX_COMMAND(right_click_open_settings, sync),
    DVX_COMMAND(about_open_website, sync),
    DVX_COMMAND(about_licences, sync),
    DVX_COMMAND(crash_last, sync),
    DVX_COMMAND(crash_dismiss, sync),
    DVX_COMMAND(diagnostics_copy, sync),
    DVX_COMMAND(diagnostics_open_logs, sync),
};
// clang-format on
#undef DVX_COMMAND

// The table by name, sorted once, for an exact byte-for-byte match.
const Command* find_command(std::string_view name) {
    // Holds pointers into the constexpr table, which lives as long as the program. The
    // initialisation of a local static is thread-safe, and the array is const after that, so
    // lookups need no lock.
    static const auto sorted = [] {
        std::array<const Command*, commands_table.size()> s{};
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = &commands_table[i];
        std::sort(s.begin(), s.end(), [](const Command* a, const Command* b) { return a->name < b->name; });
        return s;
    }();
    auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                               [](const Command* c, std::string_view n) { return c->name < n; });
    // lower_bound gives the first name that isn't less than the one sought, so equality has to be
    // checked. `job_` lands on `job_add_files` and is turned down; `zoom` lands past the end,
    // which must be tested before the pointer is read.
    return it != sorted.end() && (*it)->name == name ? *it : nullptr;
}

// The flag tells the caller whether to resolve or reject; both cases carry JSON text, and an
// AppError is written as JSON here.
platform_shell::InvokeAnswer to_answer(Outcome outcome) {
    if (outcome) return {true, std::move(outcome).value()};
    return {false, json::to_json(outcome.error())};
}

// Reads the arguments and runs the body; `task` numbers a pool task (0:
// the main thread).
platform_shell::InvokeAnswer run(const Context& context, const Command& command,
                                 platform_shell::Invocation& call, std::uint64_t task) {
    // Moves the window label out of the invocation, so an invocation can be run only once. The
    // command's name is taken from the table row.
    Call c(context, command.name, call.args_json, std::move(call.window));
    // Set only when the body threw Rejected. It is kept outside `outcome` because that type has
    // room for a value or an AppError, but not for a plain message.
    std::optional<std::string> refused;
    const auto body = [&]() -> Outcome {
        try {
            // Called inside the guarded body, so an exception from the probe is answered like one
            // from the command.
            if (context.probe) context.probe(command.name);
            return command.body(c);
        } catch (Rejected& r) {
            // Rejected has to be caught here. Were it to reach guarded, the catch-all would record
            // bad arguments as a crash and answer with an internal error. The null returned next
            // is a placeholder that the check of `refused` below overrides.
            refused = std::move(r.message);
            return null_answer();
        }
    };
    // The number also picks the wording of a failure: task 7 is named as `task 7`, while 0 gives
    // `command job_info`. A pool task must therefore have a number other than 0.
    Outcome outcome = task ? run_blocking(task, body)
                           : guarded([&command] { return "command " + std::string(command.name); }, body);
    // Tested before the outcome, which at this point would look like a success with null.
    if (refused) return {false, json::to_json(*refused)};
    return to_answer(std::move(outcome));
}

}  // namespace

// Starts from the size of the table and counts the rows that aren't async, so both numbers follow
// the table when a row is added or its flag changes.
CommandCounts command_counts() {
    CommandCounts counts{commands_table.size(), 0};
    for (const auto& c : commands_table)
        if (!c.async) ++counts.main_thread;
    return counts;
}

}  // namespace dorvex_desktop_lib::commands

namespace dorvex_desktop_lib {

// Returns false only for an unknown name, and then `reply` hasn't been touched, so the caller
// still has to answer it. True means that the reply has been settled or handed to a pool task.
bool invoke_handler(const commands::Context& context, platform_shell::Invocation call,
                    platform_shell::Reply& reply) {
    const commands::Command* command = commands::find_command(call.command);
    if (!command) return false;
    if (!command->async) {
        // The body runs to its end and the reply is settled before this function returns, so a
        // slow command must not be marked sync.
        auto answer = commands::run(context, *command, call, 0);
        (void)(answer.ok ? reply.resolve(std::move(answer.json)) : reply.reject(std::move(answer.json)));
        return true;
    }
    // The pool's tasks are copyable; the reply is not.
    auto owned = std::make_shared<std::pair<platform_shell::Invocation, platform_shell::Reply>>(
        std::move(call), std::move(reply));
    // The task can run after this function has returned, so it captures the context by value and
    // shares ownership of the call and reply. The plain `command` pointer stays valid because it
    // leads into the static table.
    context.pool.start([context, command, owned](std::uint64_t task) {
        auto answer = commands::run(context, *command, owned->first, task);
        auto& r = owned->second;
        (void)(answer.ok ? r.resolve(std::move(answer.json)) : r.reject(std::move(answer.json)));
    });
    return true;
}

// The returned handler keeps a context of its own, so it doesn't depend on the caller's object
// staying alive.
platform_shell::InvokeHandler make_invoke_handler(commands::Context context) {
    return [context = std::move(context)](platform_shell::Invocation call, platform_shell::Reply reply) {
        // invoke_handler takes a copy of the call, so `call.command` is still intact below. An
        // unknown `foo` is rejected with the JSON string "Command foo not found", the same plain
        // form as a refused argument.
        if (invoke_handler(context, call, reply)) return;
        (void)reply.reject(dorvex_core::json::to_json("Command " + call.command + " not found"));
    };
}

}  // namespace dorvex_desktop_lib
