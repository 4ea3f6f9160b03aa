// The command catalogue: its 52 entries in order, where each runs, what it
// answers, its argument keys, and the types it registers.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_desktop_lib/commands.hpp"

namespace {

using dorvex_core::describe::Type;
using dorvex_core::describe::TypeCollection;
using dorvex_desktop_lib::commands::collect_commands;
using dorvex_desktop_lib::commands::CommandDescription;

// Each test has `collect_commands` fill a fresh TypeCollection and checks the returned list
// against tables written out by hand. `names_where` picks out the names that meet a condition and
// `named_in` gathers the types a signature mentions; both keep the list's order, so the
// comparisons check order as well as content. A command that is added, moved or given another
// signature therefore needs the matching tables changed here, often in several tests.
std::vector<std::string> names_where(const std::vector<CommandDescription>& list,
                                     bool (*pred)(const CommandDescription&)) {
    std::vector<std::string> out;
    for (const auto& c : list)
        if (pred(c)) out.push_back(c.name);
    return out;
}

// The named types a type expression names itself (through nullable and list).
void named_in(const Type& t, std::vector<std::string>& out) {
    // Stops at the name and doesn't look into that type's own fields, so types reached through
    // fields stay out of `out`. The search before adding keeps each name once, at the place of its
    // first mention.
    if (t.kind == Type::Kind::Named) {
        if (std::find(out.begin(), out.end(), t.name) == out.end()) out.push_back(t.name);
        return;
    }
    // The wrapped type of a list or nullable is in `args`. A list of nullable Id goes List,
    // Nullable, Named and adds `Id`; a plain value such as a bool adds nothing.
    for (const auto& a : t.args) named_in(a, out);
}

TEST(Catalogue, HoldsTheCommandsInOrder) {
    TypeCollection types;
    const auto list = collect_commands(types);
    // The order counts beyond this test: the argument test below takes `job_reorder` by its
    // position in the list.
    const std::vector<std::string> expected = {"app_info",
                                               "job_open",
                                               "job_set_options",
                                               "job_info",
                                               "job_answer_large",
                                               "job_close",
                                               "job_add_files",
                                               "job_remove_file",
                                               "job_select_file",
                                               "job_set_mode",
                                               "job_reorder",
                                               "job_sort_by_name",
                                               "job_set_file_output_name",
                                               "job_use_source_folders",
                                               "job_set_scan",
                                               "job_set_mirror",
                                               "job_save",
                                               "job_save_with",
                                               "job_save_answer",
                                               "job_save_cancel",
                                               "job_save_choose_folder",
                                               "job_set_output_name",
                                               "job_choose_folder",
                                               "job_open_pdf",
                                               "job_reveal_pdf",
                                               "dialog_open_files",
                                               "intake_current",
                                               "intake_cancel_scan",
                                               "options_check",
                                               "settings_get",
                                               "settings_set",
                                               "settings_save_defaults",
                                               "settings_dismiss_notice",
                                               "language_get",
                                               "language_set",
                                               "clipboard_paste",
                                               "job_paste",
                                               "job_paste_image",
                                               "job_update_text",
                                               "job_paste_text",
                                               "job_copy_summary",
                                               "window_close",
                                               "take_splash",
                                               "right_click_status",
                                               "right_click_set",
                                               "right_click_open_settings",
                                               "about_open_website",
                                               "about_licences",
                                               "crash_last",
                                               "crash_dismiss",
                                               "diagnostics_copy",
                                               "diagnostics_open_logs"};
    // Comes before the names, so that a missing or extra command is reported as a plain count and
    // not as two long lists that differ.
    ASSERT_EQ(list.size(), 52u);
    std::vector<std::string> names;
    for (const auto& c : list) names.push_back(c.name);
    EXPECT_EQ(names, expected);
    for (const auto& c : list) EXPECT_FALSE(c.deprecated) << c.name;
}

TEST(Catalogue, CountsFollowTheTable) {
    TypeCollection types;
    const auto list = collect_commands(types);
    // `names_where` takes a plain function pointer, so these lambdas can't capture anything. The
    // names stand in catalogue order. Neighbours can differ: `job_paste` is async and
    // `job_paste_text` is not.
    EXPECT_EQ(
        names_where(list, [](const CommandDescription& c) { return c.async; }),
        (std::vector<std::string>{"job_open",          "job_add_files",          "job_set_scan",
                                  "job_save",          "job_save_with",          "job_save_answer",
                                  "job_save_cancel",   "job_save_choose_folder", "job_set_output_name",
                                  "job_choose_folder", "job_open_pdf",           "job_reveal_pdf",
                                  "dialog_open_files", "settings_set",           "settings_save_defaults",
                                  "language_set",      "clipboard_paste",        "job_paste",
                                  "job_paste_image",   "job_update_text",        "job_copy_summary",
                                  "right_click_set"}));
    // The 47 here and the five names below make up the 52 commands, so a command that gains or
    // loses its error changes both checks.
    EXPECT_EQ(names_where(list, [](const CommandDescription& c) { return c.result.fallible(); }).size(), 47u);
    EXPECT_EQ(names_where(list, [](const CommandDescription& c) { return !c.result.fallible(); }),
              (std::vector<std::string>{"intake_cancel_scan", "take_splash", "about_licences", "crash_last",
                                        "crash_dismiss"}));
    // Lists the commands without a description, so giving one of them a text means removing its
    // name here.
    EXPECT_EQ(names_where(list, [](const CommandDescription& c) { return c.description.empty(); }),
              (std::vector<std::string>{"job_info", "job_close", "job_remove_file", "job_select_file",
                                        "job_set_mode", "job_reorder", "job_sort_by_name", "settings_get"}));
    // Every error is the one AppError.
    for (const auto& c : list) {
        // `error` is dereferenced below, which needs a value in it; the commands that can't fail
        // have to be skipped first.
        if (!c.result.fallible()) continue;
        EXPECT_EQ(c.result.error->kind, Type::Kind::Named) << c.name;
        EXPECT_EQ(c.result.error->name, "AppError") << c.name;
        EXPECT_EQ(c.result.error->module, "dorvex_desktop_lib::error") << c.name;
    }
}

TEST(Catalogue, RepliesOfNothingAndOfPlainValues) {
    TypeCollection types;
    const auto list = collect_commands(types);
    // The return type is written out because a lambda would otherwise return a copy. `cancel` and
    // `files` below refer to parts of the found entry and would dangle once that copy was gone; as
    // it is, they point into `list`, which lives to the end of the test.
    auto find = [&](std::string_view name) -> const CommandDescription& {
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.name == name; });
        EXPECT_NE(it, list.end()) << name;
        return *it;
    };
    // null, never failing; null or an error; a value or null, or an error.
    EXPECT_FALSE(find("crash_dismiss").result.value.has_value());
    EXPECT_FALSE(find("crash_dismiss").result.fallible());
    EXPECT_FALSE(find("job_open_pdf").result.value.has_value());
    EXPECT_TRUE(find("job_open_pdf").result.fallible());
    const auto& cancel = *find("job_save_cancel").result.value;
    // The kind is settled before `args` is read, because a type that wraps nothing may have no
    // first argument, and `at` would throw. The wrapped type is the one that carries the name.
    ASSERT_EQ(cancel.kind, Type::Kind::Nullable);
    EXPECT_EQ(cancel.args.at(0).name, "SaveResult");
    EXPECT_EQ(find("take_splash").result.value->kind, Type::Kind::Bool);
    EXPECT_EQ(find("about_licences").result.value->kind, Type::Kind::Text);
    // The list itself has no name to compare; its element type is the first entry of `args`, here
    // plain text.
    const auto& files = *find("dialog_open_files").result.value;
    ASSERT_EQ(files.kind, Type::Kind::List);
    EXPECT_EQ(files.args.at(0).kind, Type::Kind::Text);
}

TEST(Catalogue, ArgumentsGoUnderLowerCamelCaseKeys) {
    TypeCollection types;
    const auto list = collect_commands(types);
    std::vector<std::string> renamed;
    for (const auto& c : list) {
        for (const auto& a : c.arguments) {
            // Records just the arguments whose key differs from the declared name. `job` is the
            // same in both and is passed over, while `apply_to_all` goes out as `applyToAll`. A
            // new argument with an underscore in its name will show up here and needs a row in the
            // table below.
            if (a.wire_key() != a.name) renamed.push_back(c.name + " " + a.name + " " + a.wire_key());
        }
    }
    EXPECT_EQ(renamed, (std::vector<std::string>{"job_save_choose_folder apply_to_all applyToAll",
                                                 "job_paste replace_edits replaceEdits",
                                                 "job_paste_image replace_edits replaceEdits"}));
    // Position 10, counted from zero, is `job_reorder` in the expected order above. A command put
    // in before it shifts this to another entry.
    const auto& reorder = list.at(10);
    // Has to end the test on failure, as both arguments are read by index right after.
    ASSERT_EQ(reorder.arguments.size(), 2u);
    EXPECT_EQ(reorder.arguments[0].type.name, "JobId");
    EXPECT_EQ(reorder.arguments[1].type.kind, Type::Kind::List);
    EXPECT_EQ(reorder.arguments[1].type.args.at(0).name, "FileId");
}

TEST(Catalogue, NamesTwentyFiveTypesDirectlyEachRegisteredOnce) {
    TypeCollection types;
    const auto list = collect_commands(types);
    std::vector<std::string> direct;
    for (const auto& c : list) {
        // The order of these three steps decides the order of the table below: arguments, then the
        // value, then the error. `app_info` comes first and so puts AppInfo ahead of AppError, and
        // AppError isn't added again for later commands.
        for (const auto& a : c.arguments) named_in(a.type, direct);
        if (c.result.value) named_in(*c.result.value, direct);
        if (c.result.error) named_in(*c.result.error, direct);
    }
    EXPECT_EQ(direct, (std::vector<std::string>{
                          "AppInfo",      "AppError",    "JobInfo",      "JobId",        "ConvertOptions",
                          "OptionsSet",   "FileId",      "JobMode",      "ScanOptions",  "SaveResult",
                          "SaveDecision", "BatchAnswer", "OutputView",   "FolderStart",  "IntakeView",
                          "Unit",         "OptionIssue", "SettingsView", "Settings",     "LanguageView",
                          "UiLanguage",   "PasteResult", "TextUpdate",   "CloseOutcome", "RightClickView"}));

    // Every type once, whatever the number of mentions; `header` and
    // `footer` lead to one HeaderFooter.
    std::set<std::pair<std::string, std::string>> seen;
    // Module and name together make the key, so this check alone would let two modules each have a
    // type of the same name. `emplace` reports false in `second` when the pair is already there.
    for (const auto& t : types.types()) {
        EXPECT_TRUE(seen.emplace(t.module, t.name).second) << t.module << "::" << t.name;
    }
    for (const auto& name : direct) {
        // Counts by name alone, which is stricter than the check above: a namesake in another
        // module makes it two. A type that a command mentions but that was never registered makes
        // it zero, and that fails as well.
        EXPECT_EQ(std::count_if(types.types().begin(), types.types().end(),
                                [&](const auto& t) { return t.name == name; }),
                  1)
            << name;
    }
    // HeaderFooter isn't in `direct`, as no command names it in its signature. It gets into the
    // collection through the fields of another type, so this also shows that registering follows
    // fields.
    EXPECT_EQ(std::count_if(types.types().begin(), types.types().end(),
                            [](const auto& t) { return t.name == "HeaderFooter"; }),
              1);

    // A second pass over the same collection registers nothing more.
    const auto before = types.types().size();
    (void)collect_commands(types);
    // Collecting has to be repeatable because a collection can be shared: the bindings test passes
    // the same one to `collect_commands` and `collect_events`, and types already in it must not be
    // added again.
    EXPECT_EQ(types.types().size(), before);
}

}  // namespace
