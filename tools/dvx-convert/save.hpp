#pragma once
// dvx-convert --job ... --save: the job saved as the Save button does, its
// questions answered from the command line in the order they come.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dorvex_engine/engine.hpp"

namespace dvx_convert {

struct Answer {
    dorvex_engine::batch::BatchAnswer answer;
};
struct ChooseFolder {
    std::string folder;
    bool all = false;
};
struct Cancel {};
using Reply = std::variant<Answer, ChooseFolder, Cancel>;

struct SaveScript {
    bool save = false;
    std::vector<Reply> replies;
};

enum class ArgRead { NotMine, Read, Bad };

// Reads the save option at argv[i] (and what belongs to it), moving `i` to
// its last word.
ArgRead read_arg(int argc, char** argv, int& i, SaveScript& script);

// "progress DONE TOTAL ID|-".
void print_progress(const dorvex_engine::events::SaveProgressEvent& event);

// "ask KIND FILE keep_both=NAME" (no keep_both for a folder that can't be
// written).
void print_ask(const dorvex_engine::save::flow::NeedsDecision& ask);

// Saves the job, prints what each step gave ("saved PATH", "ask ...",
// "failed CODE MESSAGE", "error CODE MESSAGE", a batch's summary text) and
// answers its questions; 1 when something failed, else 0.
int run_save(const dorvex_engine::Engine& engine, dorvex_engine::ids::JobId job, const SaveScript& script,
             dorvex_core::i18n::Lang lang);

}  // namespace dvx_convert
