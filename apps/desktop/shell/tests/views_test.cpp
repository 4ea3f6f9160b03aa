// The desktop's own views as the page reads them: exact JSON, and the
// descriptions' wire names.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/close_guard.hpp"
#include "dorvex_desktop_lib/commands/save.hpp"
#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_desktop_lib/info.hpp"
#include "dorvex_desktop_lib/intake.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/right_click.hpp"
#include "dorvex_desktop_lib/save_actions.hpp"
#include "dorvex_desktop_lib/scan_progress.hpp"
#include "dorvex_engine/wire.hpp"

namespace {

using dorvex_core::i18n::Lang;
using dorvex_core::json::to_json;
using dorvex_desktop_lib::error::AppError;
using dorvex_desktop_lib::error::ErrorText;
using dorvex_desktop_lib::error::ErrorView;
using dorvex_engine::settings::UiLanguage;
namespace flow = dorvex_engine::save::flow;

// An error with a detail but no hint, in both languages. The reason stays in English inside the
// Spanish text.
AppError not_saved_yet() {
    AppError e;
    e.kind = "io";
    e.code = "shell.open_failed";
    e.message = "The PDF couldn't be opened: nothing has been saved yet";
    e.detail = "nothing has been saved yet";
    e.texts = {ErrorText{Lang::En, "The PDF couldn't be opened: nothing has been saved yet", std::nullopt},
               ErrorText{Lang::Es, "No se pudo abrir el PDF: nothing has been saved yet", std::nullopt}};
    return e;
}

TEST(IntakeView, WindowWithoutJobOrError) {
    dorvex_desktop_lib::intake::IntakeView v;
    v.window = "home";
    // A missing job or error is written as null and its key stays, so the page can rely on all
    // four keys.
    EXPECT_EQ(to_json(v), R"({"window":"home","job":null,"error":null,"opening":false})");
}

TEST(IntakeView, FailedArrivalCarriesTheWholeError) {
    dorvex_desktop_lib::intake::IntakeView v;
    v.window = "job-3";
    v.error = not_saved_yet();
    // Clearing the detail on the view's own copy leaves both optional members empty, so one string
    // checks that each is written as null. The two texts come from their own writer, so only their
    // place in the list is checked.
    v.error->detail.reset();
    v.opening = true;
    EXPECT_EQ(
        to_json(v),
        R"({"window":"job-3","job":null,"error":{"kind":"io","code":"shell.open_failed",)"
        R"("message":"The PDF couldn't be opened: nothing has been saved yet","detail":null,"hint":null,)"
        R"("texts":[)" +
            to_json(v.error->texts[0]) + "," + to_json(v.error->texts[1]) + R"(]},"opening":true})");
}

TEST(IntakeView, JobIsTheJobInfoObject) {
    dorvex_desktop_lib::intake::IntakeView v;
    v.window = "job-1";
    // A default job with only its id set is enough: the expected text uses the job's own writer,
    // so the test shows that the job is nested as it is, with nothing added around it.
    v.job.emplace();
    v.job->job = dorvex_engine::ids::JobId{1};
    EXPECT_EQ(to_json(v),
              R"({"window":"job-1","job":)" + to_json(*v.job) + R"(,"error":null,"opening":false})");
}

TEST(AppError, FromViewKeepsSixFieldsAndDropsTheSwitches) {
    ErrorView view;
    view.kind = "unsupported";
    view.code = "engine.unsupported";
    view.message = "m";
    view.detail = "d";
    view.hint = "h";
    // A switch is turned on so that there is something to lose; the search for turn_off below then
    // shows that it didn't reach the JSON.
    view.turn_off.pdf_a = true;
    view.texts = {ErrorText{Lang::En, "m", "h"}, ErrorText{Lang::Es, "m-es", "h-es"}};
    const AppError e = AppError::from_view(view);
    EXPECT_EQ(e.kind, view.kind);
    EXPECT_EQ(e.code, view.code);
    EXPECT_EQ(e.message, view.message);
    EXPECT_EQ(e.detail, std::optional<std::string>("d"));
    EXPECT_EQ(e.hint, std::optional<std::string>("h"));
    EXPECT_EQ(e.texts, view.texts);
    const std::string json = to_json(e);
    EXPECT_EQ(json.find("turn_off"), std::string::npos) << json;
    // rfind at position 0 compares only the beginning, which fixes the order of the keys up to
    // texts and leaves the writing of the entries aside.
    EXPECT_EQ(
        json.rfind(
            R"({"kind":"unsupported","code":"engine.unsupported","message":"m","detail":"d","hint":"h","texts":[)",
            0),
        0u)
        << json;
}

TEST(LanguageView, SettingByNameLanguagesAsCodes) {
    using dorvex_desktop_lib::language::LanguageView;
    // Español chosen on an English system; never chosen on a Spanish one.
    EXPECT_EQ(to_json(LanguageView{UiLanguage::Es, Lang::Es, true, Lang::En, false}),
              R"({"setting":"Es","lang":"es","chosen":true,"system":"en","pseudo":false})");
    // The setting System is a name of its own, not a language: lang holds what the system resolved
    // to, and chosen stays false.
    EXPECT_EQ(to_json(LanguageView{UiLanguage::System, Lang::Es, false, Lang::Es, false}),
              R"({"setting":"System","lang":"es","chosen":false,"system":"es","pseudo":false})");
}

TEST(AppInfo, KeysInLowerCamelCase) {
    dorvex_desktop_lib::info::AppInfo info;
    info.engine = {"dorvex-engine", "1.8.3", "linux", "x86_64"};
    info.app_version = "1.8.3";
    info.shell_version = "0.1.0";
    info.os_name = std::string(dorvex_desktop_lib::info::os_name());
    info.os_version = "12";
    // The name comes from the build's own platform, so this expectation and the "linux" in the
    // JSON hold only on Linux.
    EXPECT_EQ(info.os_name, "linux");
    // canKeepRunning is never set above, so false is its default.
    EXPECT_EQ(to_json(info), R"({"engine":{"name":"dorvex-engine","version":"1.8.3","targetOs":"linux",)"
                             R"("targetArch":"x86_64"},"appVersion":"1.8.3","shellVersion":"0.1.0",)"
                             R"("osName":"linux","osVersion":"12","canKeepRunning":false})");

    // The description is a second source of the wire names, apart from the JSON writer. Asking for
    // a reference registers the type, which can then be found by its namespace and name.
    dorvex_core::describe::TypeCollection types;
    (void)types.reference<dorvex_desktop_lib::info::AppInfo>();
    const auto* described = types.find("dorvex_desktop_lib::info", "AppInfo");
    ASSERT_NE(described, nullptr);
    std::string wire;
    for (const auto& f : described->definition.fields) wire += f.wire_name + " ";
    // Each name is followed by a space, the last one too. The order must match the keys in the
    // JSON above, or the description and the data would disagree.
    EXPECT_EQ(wire, "engine appVersion shellVersion osName osVersion canKeepRunning ");
}

TEST(RightClickView, OffHasNullPlacement) {
    using namespace dorvex_desktop_lib::right_click;
    // With nothing to place, the placement is written as null and the extensions as an empty list;
    // neither key is dropped.
    RightClickView off{false, Mechanism::None, false, false, {}, std::nullopt};
    EXPECT_EQ(to_json(off), R"({"supported":false,"mechanism":"None","ask_consent":false,"enabled":false,)"
                            R"("extensions":[],"placement":null})");
    RightClickView on{true, Mechanism::Registry, false, true, {".md", ".txt"}, Placement::MoreOptions};
    EXPECT_EQ(to_json(on), R"({"supported":true,"mechanism":"Registry","ask_consent":false,"enabled":true,)"
                           R"("extensions":[".md",".txt"],"placement":"MoreOptions"})");
}

TEST(SmallEnums, WrittenAsBareNamesAndReadByName) {
    using dorvex_desktop_lib::close_guard::CloseOutcome;
    using dorvex_desktop_lib::commands::save::FolderStart;
    EXPECT_EQ(to_json(CloseOutcome::AskDiscard), R"("AskDiscard")");
    // Only the parsing is unwrapped, so the text must be valid JSON. The result of the reading
    // itself is returned as it is, which lets the two checks below look at a value and at an
    // error.
    auto read = [](std::string_view text) {
        return dorvex_core::json::read<FolderStart>(dorvex_core::json::parse(text).value());
    };
    EXPECT_EQ(read(R"("Documents")").value(), FolderStart::Documents);
    // Names are matched with their case: "documents" is refused although "Documents" is accepted,
    // and the error lists the accepted names.
    EXPECT_EQ(read(R"("documents")").error(),
              "unknown variant `documents`, expected `Current` or `Documents`");
}

TEST(ScanProgressView, WindowThenProgress) {
    dorvex_desktop_lib::scan_progress::ScanProgressView v;
    v.window = "job-2";
    // The member is called stage but its JSON key is phase, with the enum written by name. The
    // page depends on the key, so renaming the member must not change it.
    v.progress.stage = dorvex_engine::intake::scan::IntakeProgress::Stage::Opening;
    v.progress.done = 40;
    v.progress.total = 132;
    EXPECT_EQ(to_json(v), R"({"window":"job-2","progress":{"phase":"Opening","done":40,"total":132}})");
}

}  // namespace
