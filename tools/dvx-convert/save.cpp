/*
 * Turns command-line words into a list of replies, then carries one save to its end, giving it a
 * reply at each question. read_arg appends replies in the order of the arguments and run_save
 * takes them from the front with an index, so the second question gets the second reply. Each
 * reply that produces an outcome sends it round the same loop, until there is an error, a saved or
 * failed file, a finished batch, or a question nothing answers. All output goes to standard
 * output, errors too; the exit code tells success from failure.
 */
#include "save.hpp"

#include <filesystem>
#include <iostream>
#include <string_view>

namespace dvx_convert {

namespace {

using namespace dorvex_engine;
using save::flow::SaveOutcome;
using Outcome = morla_utils::Result<SaveOutcome, EngineError>;

// There is no default case, so a kind not listed here prints as an empty word.
const char* kind_name(save::flow::DecisionKind kind) {
    switch (kind) {
        case save::flow::DecisionKind::Collision:
            return "Collision";
        case save::flow::DecisionKind::Unwritable:
            return "Unwritable";
        case save::flow::DecisionKind::InUse:
            return "InUse";
    }
    return "";
}

// Matches the exact word, case included; none makes read_arg answer Bad.
std::optional<batch::BatchChoice> choice_arg(std::string_view text) {
    if (text == "skip") return batch::BatchChoice::Skip;
    if (text == "keep-both") return batch::BatchChoice::KeepBoth;
    if (text == "replace") return batch::BatchChoice::Replace;
    return std::nullopt;
}

void print_error(const EngineError& error, dorvex_core::i18n::Lang lang) {
    const events::ErrorView view = events::ErrorView::from_error(error, lang);
    std::cout << "error " << view.code << " " << view.message << "\n";
}

// The reply to a question; none leaves it open.
std::optional<Outcome> reply(const Engine& engine, ids::JobId job, const save::flow::NeedsDecision& ask,
                             const Reply& r) {
    // A question that carries a batch is answered through the engine's batch calls, one without it
    // through save_one.
    const bool batch = ask.batch.has_value();
    if (const auto* a = std::get_if<Answer>(&r)) {
        // The whole answer goes on here, "--all" included; outside a batch just the choice is
        // read.
        if (batch) return engine.answer_batch(job, a->answer);
        switch (a->answer.choice) {
            case batch::BatchChoice::Skip:
                // Skipping a lone file calls nothing in the engine: with no outcome, run_save ends
                // with 0.
                return std::nullopt;
            case batch::BatchChoice::KeepBoth:
                return engine.save_one(job, save::flow::SaveDecision::KeepBoth);
            case batch::BatchChoice::Replace:
                return engine.save_one(job, save::flow::SaveDecision::Replace);
        }
    }
    if (const auto* c = std::get_if<ChooseFolder>(&r)) {
        if (batch) return engine.batch_choose_folder(job, c->folder, c->all);
        // The folder has to be set before the save is run again. No decision goes with that save,
        // so if it asks something new, run_save takes the next reply for it.
        auto moved = engine.set_output_folder(job, c->folder);
        if (moved.is_err()) return Outcome(morla_utils::err(std::move(moved).error()));
        return engine.save_one(job, std::nullopt);
    }
    // Cancel arrives here. Outside a batch there is nothing to call, and the run ends as it does
    // for a skip.
    if (!batch) return std::nullopt;
    auto cancelled = engine.cancel_batch(job);
    if (cancelled.is_err()) return Outcome(morla_utils::err(std::move(cancelled).error()));
    // The result holds an optional: an error becomes an outcome to print, an empty one ends the
    // run with 0, and a value is handled like the outcome of any other step.
    if (!cancelled.value()) return std::nullopt;
    return Outcome(std::move(*cancelled.value()));
}

}  // namespace

// Needs i < argc. On NotMine and on Bad neither `i` nor the script has changed, so a caller may
// try the same word elsewhere.
ArgRead read_arg(int argc, char** argv, int& i, SaveScript& script) {
    const std::string_view a = argv[i];
    // Takes the next word only if it is "--all", so `i` must already stand on the option's value.
    // With "--answer skip --all" from index 3, `i` is moved to 4 for "skip" and then to 5 here.
    auto all = [&] {
        const bool yes = i + 1 < argc && std::string_view(argv[i + 1]) == "--all";
        if (yes) ++i;
        return yes;
    };
    if (a == "--save") {
        script.save = true;
    } else if (a == "--answer") {
        const auto choice = i + 1 < argc ? choice_arg(argv[i + 1]) : std::nullopt;
        if (!choice) return ArgRead::Bad;
        ++i;
        script.replies.push_back(Answer{{*choice, all()}});
    } else if (a == "--choose-folder") {
        if (i + 1 >= argc) return ArgRead::Bad;
        // Folders as the desktop hands them over: absolute.
        std::error_code ec;
        // This overload reports through `ec` instead of throwing; if it fails, the folder is kept
        // as typed. The ++i has to come before all() is called below.
        const std::filesystem::path absolute = std::filesystem::absolute(argv[++i], ec);
        std::string folder = ec ? std::string(argv[i]) : absolute.string();
        script.replies.push_back(ChooseFolder{std::move(folder), all()});
    } else if (a == "--cancel") {
        script.replies.push_back(Cancel{});
    } else {
        return ArgRead::NotMine;
    }
    return ArgRead::Read;
}

void print_progress(const events::SaveProgressEvent& event) {
    std::cout << "progress " << event.done << " " << event.total << " ";
    if (event.current)
        std::cout << event.current->value;
    else
        std::cout << "-";
    std::cout << "\n";
}

void print_ask(const save::flow::NeedsDecision& ask) {
    std::cout << "ask " << kind_name(ask.kind) << " " << ask.file_name;
    if (ask.keep_both_name) std::cout << " keep_both=" << *ask.keep_both_name;
    std::cout << "\n";
}

int run_save(const Engine& engine, ids::JobId job, const SaveScript& script, dorvex_core::i18n::Lang lang) {
    std::size_t next = 0;
    Outcome outcome = engine.save(job);
    for (;;) {
        if (outcome.is_err()) {
            print_error(outcome.error(), lang);
            return 1;
        }
        // `o`, and the pointers and references taken from it, point into `outcome` and hold until
        // it is assigned at the end of the loop.
        const SaveOutcome& o = outcome.value();
        if (const auto* saved = std::get_if<save::flow::Saved>(&o)) {
            std::cout << "saved " << saved->path << "\n";
            return 0;
        }
        if (const auto* failed = std::get_if<save::flow::Failed>(&o)) {
            std::cout << "failed " << failed->error.code << " " << failed->error.message << "\n";
            return 1;
        }
        if (const auto* finished = std::get_if<save::flow::Finished>(&o)) {
            for (const files::FileResult& r : finished->summary.files)
                if (const auto* s = std::get_if<files::FileOutcome::Saved>(&r.outcome.value))
                    std::cout << "saved " << s->path << "\n";
            // The saved paths are already printed by now, so an error here follows them and turns
            // the exit code to 1.
            auto text = engine.summary_text(job);
            if (text.is_err()) {
                print_error(text.error(), lang);
                return 1;
            }
            std::cout << text.value();
            // One failed file decides the code: 9 saved and 1 failed gives 1.
            return finished->summary.failed > 0 ? 1 : 0;
        }
        // std::get throws if the outcome holds another type, so the three checks above must come
        // first.
        const auto& ask = std::get<save::flow::NeedsDecision>(o);
        print_ask(ask);
        if (next == script.replies.size()) return 0;  // the question stays open
        std::optional<Outcome> answered = reply(engine, job, ask, script.replies[next++]);
        if (!answered) return 0;
        // The reply was made into an object of its own while `ask` was still in use; this
        // assignment ends the life of what `ask` refers to.
        outcome = std::move(*answered);
    }
}

}  // namespace dvx_convert
