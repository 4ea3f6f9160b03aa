// A SaveResult of each outcome, written as the save commands answer it.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/save_actions.hpp"
#include "dorvex_engine/wire.hpp"

namespace {

using dorvex_core::json::to_json;
using dorvex_desktop_lib::save_actions::SaveResult;
namespace flow = dorvex_engine::save::flow;
namespace files = dorvex_engine::files;

// One fixed error serves as both the input of the Failed case and, through to_json, its expected
// text, so that case checks where the error sits, not how an error itself is written.
dorvex_engine::events::ErrorView failure() {
    dorvex_engine::events::ErrorView e;
    e.kind = "io";
    e.code = "save.failed";
    e.message = "m";
    e.detail = "d";
    e.texts = {{dorvex_core::i18n::Lang::En, "m", std::nullopt},
               {dorvex_core::i18n::Lang::Es, "m", std::nullopt}};
    return e;
}

// The members after `outcome`, as their own writers put them.
std::string rest(const SaveResult& r) {
    // The text starts with a comma because it continues after the outcome, and it ends with the
    // brace that closes the whole object. Output and files come from their own writers, so a
    // comparison built on this checks only the keys, their order and the close_window literal.
    return R"(,"output":)" + to_json(r.output) + R"(,"files":)" + to_json(r.files) + R"(,"close_window":)" +
           (r.close_window ? "true" : "false") + "}";
}

TEST(SaveResult, EachOutcome) {
    const auto error = failure();
    // The counts are set by hand to agree with the two files below: one saved, one not saved. The
    // failed and skipped counts stay at their defaults, and the expected JSON still shows both as
    // 0.
    files::BatchSummary summary;
    summary.saved = 1;
    summary.not_saved = 1;
    summary.cancelled = true;
    summary.files = {files::FileResult{dorvex_engine::ids::FileId{1}, "a.md",
                                       files::FileOutcome{files::FileOutcome::Saved{"a.pdf", "/tmp/a.pdf"}}},
                     files::FileResult{dorvex_engine::ids::FileId{2}, "b.md",
                                       files::FileOutcome{files::FileOutcome::NotSaved{}}}};
    // Each json is the text of the outcome alone; the loop wraps it in the outcome key and lets
    // rest() add the other members.
    const struct {
        flow::SaveOutcome outcome;
        std::string json;
    } cases[] = {
        {flow::Saved{"notes.pdf", "/home/u/notes.pdf"},
         R"({"status":"Saved","file_name":"notes.pdf","path":"/home/u/notes.pdf"})"},
        {flow::NeedsDecision{flow::DecisionKind::Collision, "notes.pdf", "/home/u", "u", "notes (1).pdf",
                             std::nullopt},
         R"({"status":"NeedsDecision","kind":"Collision","file_name":"notes.pdf","folder":"/home/u",)"
         R"("folder_name":"u","keep_both_name":"notes (1).pdf","batch":null})"},
        // No Keep Both for an unwritable folder; the key stays.
        {flow::NeedsDecision{flow::DecisionKind::Unwritable, "notes.pdf", "/ro", "ro", std::nullopt,
                             flow::BatchAsk{2, 5, 0}},
         R"({"status":"NeedsDecision","kind":"Unwritable","file_name":"notes.pdf","folder":"/ro",)"
         R"("folder_name":"ro","keep_both_name":null,"batch":{"done":2,"total":5,"remaining":0}})"},
        {flow::Failed{error}, R"({"status":"Failed","error":)" + to_json(error) + "}"},
        {flow::Finished{summary},
         R"({"status":"Finished","summary":{"saved":1,"failed":0,"skipped":0,"not_saved":1,"cancelled":true,)"
         R"("files":[{"id":1,"name":"a.md","outcome":{"status":"Saved","file_name":"a.pdf","path":"/tmp/a.pdf"}},)"
         R"({"id":2,"name":"b.md","outcome":{"status":"NotSaved"}}]}})"},
    };
    for (const auto& c : cases) {
        SaveResult r{c.outcome, {}, {}, false};
        // The case's own JSON is printed on a mismatch, since the loop would otherwise not tell
        // which row failed.
        EXPECT_EQ(to_json(r), R"({"outcome":)" + c.json + rest(r)) << c.json;
    }
}

TEST(SaveResult, FilesAndCloseWindow) {
    SaveResult r{flow::Saved{"a.pdf", "/a.pdf"}, {}, {}, true};
    const std::string none = to_json(r);
    // This is a literal, not a call to rest(), so it pins that an empty list is written as []
    // rather than left out, and that close_window is the last member.
    EXPECT_NE(none.find(R"(,"files":[],"close_window":true})"), std::string::npos) << none;
    r.files.emplace_back();
    r.files.emplace_back();
    EXPECT_EQ(to_json(r), R"({"outcome":{"status":"Saved","file_name":"a.pdf","path":"/a.pdf"})" + rest(r));
    // The line above takes the files from the same writer on both sides and would still match if
    // that writer dropped the entries. This literal shows that the list opens with an object.
    EXPECT_NE(to_json(r).find(R"(,"files":[{)"), std::string::npos);
}

}  // namespace
