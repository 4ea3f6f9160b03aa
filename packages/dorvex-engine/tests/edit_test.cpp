// Editing a job, its output name and folder, its options and a paste job's
// content, through the engine as the commands call it.
#include <gtest/gtest.h>

#include "dorvex_engine/engine.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"

namespace dorvex_engine {
namespace {

using dorvex_core::SourceKind;
using dorvex_core::naming::sanitize::BlockReason;
using files::FileStatus;
using files::JobMode;
using ids::FileId;
using ids::JobId;
using ids::Rev;
using job_files::file;
using job_files::job_of;
using job_files::refused;

// Cases compare the key and not the message, so a change of wording does not break them. The copy
// also outlives the temporary result that most calls take the error from.
std::string code(const EngineError& e) { return std::string(events::error_code_key(e)); }

// Holds an engine with a single job, so each case works on its own state. The job goes through
// insert_job, and the id it returns is what the calls and the helpers below use.
struct Fixture {
    Engine engine = job_files::idle_engine();
    JobId id;

    explicit Fixture(Job job) { id = engine.insert_job(std::move(job)); }
    // Reads the job under the lock.
    template <class F>
    auto with(F f) const {
        // f runs while the lock is held, so it should only look at the job and not call the
        // engine. The plain auto return type drops references: what comes out is a copy that stays
        // valid after the unlock.
        std::lock_guard lock(engine.state().lock);
        return f(engine.state().jobs.at(id));
    }
    // Cases take this before and after a call; a higher value means that the change affects what
    // is rendered.
    Rev rev() const {
        return with([](const Job& j) { return j.rev; });
    }
    std::vector<std::uint32_t> order() const {
        return with([](const Job& j) {
            std::vector<std::uint32_t> out;
            for (const files::JobFile& f : j.files) out.push_back(f.id.value);
            return out;
        });
    }
};

Job four_docs(JobMode mode) {
    Job job = job_of({file(1, "/d/a.md"), file(2, "/d/b.md"), file(3, "/d/c.md"), file(4, "/d/d.md")}, mode);
    job.selected = FileId{1};
    // The revision is moved on once, so that "unchanged" is not tested against the starting value
    // alone.
    job.bump_rev();
    return job;
}

TEST(EditJob, RemoveFile) {
    {
        Fixture only(job_of({file(1, "/d/a.md")}));
        const Rev before = only.rev();
        // The last file cannot be removed, but an unknown id is reported as such even then, so the
        // id is looked up before the count is tested. Both refusals leave the list and the
        // revision alone.
        EXPECT_EQ(code(only.engine.remove_file(only.id, FileId{1}).error()), "engine.no_files");
        EXPECT_EQ(code(only.engine.remove_file(only.id, FileId{5}).error()), "engine.no_file");
        EXPECT_EQ(only.order(), (std::vector<std::uint32_t>{1}));
        EXPECT_EQ(only.rev(), before);
    }
    {
        // The selected third of four, the fourth refused: the selection moves back.
        Job job = job_of({file(1, "/d/a.md"), file(2, "/d/b.md"), file(3, "/d/c.md"), refused(4, "/d/d.md")},
                         JobMode::Separate);
        job.selected = FileId{3};
        Fixture f(std::move(job));
        const InfoResult info = f.engine.remove_file(f.id, FileId{3});
        ASSERT_TRUE(info.is_ok());
        EXPECT_EQ(info->selected, FileId{2});
        EXPECT_EQ(f.order(), (std::vector<std::uint32_t>{1, 2, 4}));
    }
    {
        // With two files reduced to one, the job falls back to Single, and the typed name and
        // chosen folder are dropped. The output is worked out again from what is left: /e/b.md
        // gives b.pdf in /e.
        Job job = job_of({file(1, "/d/a.md"), file(2, "/e/b.md")}, JobMode::Separate);
        job.name_typed = true;
        job.folder_chosen = true;
        job.output.set_name("Typed");
        Fixture f(std::move(job));
        const InfoResult info = f.engine.remove_file(f.id, FileId{1});
        ASSERT_TRUE(info.is_ok());
        EXPECT_EQ(info->mode, JobMode::Single);
        EXPECT_EQ(info->output.file_name, "b.pdf");
        EXPECT_EQ(info->output.folder, "/e");
        f.with([](const Job& j) {
            EXPECT_FALSE(j.name_typed);
            EXPECT_FALSE(j.folder_chosen);
            return 0;
        });
    }
}

TEST(EditJob, SetMode) {
    struct Case {
        const char* name;
        std::size_t files;
        JobMode from, to;
        const char* error;  // empty: accepted
        bool new_rev;
    };
    // Merge needs more than one file and Single exactly one. Asking for the current mode succeeds
    // but makes no revision, so a repeated click does not render again.
    const Case cases[] = {
        {"merge of one", 1, JobMode::Single, JobMode::Merge, "engine.mode", false},
        {"single of three", 3, JobMode::Separate, JobMode::Single, "engine.mode", false},
        {"the same mode", 3, JobMode::Separate, JobMode::Separate, "", false},
        {"separate to merge", 3, JobMode::Separate, JobMode::Merge, "", true},
    };
    for (const Case& c : cases) {
        std::vector<files::JobFile> list;
        for (std::size_t i = 1; i <= c.files; ++i)
            list.push_back(file(i, "/d/f" + std::to_string(i) + ".md"));
        Job job = job_of(std::move(list), c.from);
        job.selected = FileId{1};
        Fixture f(std::move(job));
        const Rev before = f.rev();
        const InfoResult info = f.engine.set_mode(f.id, c.to);
        // Looks at the first character: the empty string stands for a mode that is accepted.
        if (*c.error) {
            EXPECT_EQ(code(info.error()), c.error) << c.name;
        } else {
            ASSERT_TRUE(info.is_ok()) << c.name;
            EXPECT_EQ(info->mode, c.to) << c.name;
        }
        EXPECT_EQ(f.rev() != before, c.new_rev) << c.name;
    }
}

TEST(EditJob, Reorder) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> order;
    };
    // The new order must name each file exactly once. {1, 1, 2, 3} has the right length, so a test
    // of the length alone would let it through and lose file 4.
    const Case refused_orders[] = {
        {"an id twice", {1, 1, 2, 3}}, {"an unknown id", {1, 2, 3, 9}}, {"one missing", {1, 2, 3}}};
    for (const Case& c : refused_orders) {
        Fixture f(four_docs(JobMode::Merge));
        std::vector<FileId> order;
        for (const std::uint32_t id : c.order) order.push_back(FileId{id});
        EXPECT_EQ(code(f.engine.reorder(f.id, order).error()), "engine.no_file") << c.name;
        EXPECT_EQ(f.order(), (std::vector<std::uint32_t>{1, 2, 3, 4})) << c.name;
    }
    Fixture merge(four_docs(JobMode::Merge));
    const Rev before = merge.rev();
    ASSERT_TRUE(merge.engine.reorder(merge.id, {FileId{1}, FileId{2}, FileId{3}, FileId{4}}).is_ok());
    // The order did not change, so there is nothing to render, but the call still marks the job as
    // ordered by hand.
    EXPECT_EQ(merge.rev(), before);
    EXPECT_TRUE(merge.with([](const Job& j) { return j.ordered_by_hand; }));
    ASSERT_TRUE(merge.engine.reorder(merge.id, {FileId{4}, FileId{3}, FileId{2}, FileId{1}}).is_ok());
    EXPECT_EQ(merge.order(), (std::vector<std::uint32_t>{4, 3, 2, 1}));
    // In a merge the order of the files is the order of the document, so this one does need a new
    // revision.
    EXPECT_GT(merge.rev(), before);
    // Sorting back in Separate mode makes no revision.
    Fixture sep(four_docs(JobMode::Separate));
    ASSERT_TRUE(sep.engine.reorder(sep.id, {FileId{4}, FileId{3}, FileId{2}, FileId{1}}).is_ok());
    const Rev sep_rev = sep.rev();
    ASSERT_TRUE(sep.engine.sort_by_name(sep.id).is_ok());
    EXPECT_EQ(sep.order(), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(sep.rev(), sep_rev);
    // Sorting by name hands the order back to the engine and clears the mark. The names a to d
    // follow the ids, so the sorted list is 1, 2, 3, 4.
    EXPECT_FALSE(sep.with([](const Job& j) { return j.ordered_by_hand; }));
}

TEST(EditJob, BusyRefusesListChangesOnly) {
    Job job = four_docs(JobMode::Separate);
    // An empty batch is enough to make the job busy; no conversion runs in this case.
    job.batch.emplace();
    Fixture f(std::move(job));
    EXPECT_EQ(code(f.engine.remove_file(f.id, FileId{2}).error()), "engine.busy");
    EXPECT_EQ(code(f.engine.sort_by_name(f.id).error()), "engine.busy");
    EXPECT_EQ(code(f.engine.set_mode(f.id, JobMode::Merge).error()), "engine.busy");
    EXPECT_EQ(code(f.engine.set_file_output_name(f.id, FileId{1}, "x").error()), "engine.busy");
    EXPECT_EQ(code(f.engine.use_source_folders(f.id).error()), "engine.busy");
    EXPECT_EQ(code(f.engine.set_output_name(f.id, "x").error()), "engine.busy");
    // Selecting a file and answering the question about large files leave the list and the output
    // names alone, so they stay allowed during a batch. The answer is accepted even though no file
    // is held.
    EXPECT_TRUE(f.engine.select_file(f.id, FileId{2}).is_ok());
    EXPECT_TRUE(f.engine.answer_large(f.id, true).is_ok());
    EXPECT_TRUE(f.engine.job_info(f.id)->busy);
}

TEST(EditJob, FileOutputName) {
    struct Case {
        const char* typed;
        std::optional<std::string> kept;
    };
    const Case cases[] = {{"   ", std::nullopt}, {"a:b", "ab"}, {"  Report  ", "Report"}, {"", std::nullopt}};
    for (const Case& c : cases) {
        Fixture f(four_docs(JobMode::Separate));
        // A name is set first, so the blank inputs show that it is cleared and not merely that
        // none was ever there.
        ASSERT_TRUE(f.engine.set_file_output_name(f.id, FileId{2}, "Old").is_ok());
        const Rev before = f.rev();
        const InfoResult info = f.engine.set_file_output_name(f.id, FileId{2}, c.typed);
        ASSERT_TRUE(info.is_ok()) << c.typed;
        EXPECT_EQ(f.with([](const Job& j) { return j.files[1].output_name; }), c.kept) << c.typed;
        EXPECT_EQ(info->files[1].renamed, c.kept.has_value());
        // Without a typed name the view falls back to the source's own: /d/b.md gives b.pdf.
        EXPECT_EQ(info->files[1].output_name, c.kept.value_or("b") + ".pdf");
        // In Separate mode the output name is not part of the rendered pages, so no revision is
        // made.
        EXPECT_EQ(f.rev(), before);
    }
    Fixture f(four_docs(JobMode::Separate));
    EXPECT_EQ(code(f.engine.set_file_output_name(f.id, FileId{9}, "x").error()), "engine.no_file");
}

Job held_data_job(JobMode mode) {
    Job job = job_of(
        {file(1, "/d/a.md"), file(2, "/d/big.json", SourceKind::Code), file(3, "/d/p.pdf", SourceKind::Pdf)},
        mode);
    // The held file is also the selected one, so declining it has to move the selection as well.
    job.selected = FileId{2};
    job.held = {FileId{2}};
    return job;
}

TEST(EditJob, AnswerLarge) {
    Fixture declined(held_data_job(JobMode::Separate));
    InfoResult info = declined.engine.answer_large(declined.id, false);
    ASSERT_TRUE(info.is_ok());
    EXPECT_FALSE(info->large);
    // A declined file stays in the list with its reason, so the user can see why it has no PDF.
    EXPECT_EQ(info->files[1].status, FileStatus::Skipped);
    ASSERT_TRUE(info->files[1].reason);
    EXPECT_EQ(info->files[1].reason->code, "engine.large_declined");
    EXPECT_EQ(info->files[1].reason->message,
              "Not converted: you chose not to make a PDF of this large file.");
    // The file after it is already a PDF and is not chosen, so the selection goes back to the
    // first one.
    EXPECT_EQ(info->selected, FileId{1});

    Fixture merge(held_data_job(JobMode::Merge));
    const Rev before = merge.rev();
    ASSERT_TRUE(merge.engine.answer_large(merge.id, false).is_ok());
    // Declining takes the file out of the merged document, so that document has to be rendered
    // again.
    EXPECT_GT(merge.rev(), before);

    Fixture accepted(held_data_job(JobMode::Separate));
    info = accepted.engine.answer_large(accepted.id, true);
    ASSERT_TRUE(info.is_ok());
    EXPECT_FALSE(info->large);
    // The consent is kept on the file itself, which lets it outlast later changes of the options.
    EXPECT_TRUE(accepted.with([](const Job& j) { return j.files[1].large_confirmed; }));
}

TEST(EditJob, Options) {
    Fixture f(four_docs(JobMode::Separate));
    const Rev before = f.rev();
    dorvex_core::options::ConvertOptions same;
    // Default options equal those of the new job, so the call succeeds and returns the revision it
    // found.
    EXPECT_EQ(*f.engine.apply_options(f.id, same), before);
    dorvex_core::options::ConvertOptions bad;
    bad.body_size_pt = -4;
    // The job does not exist here, yet the error is about the options: they are checked before the
    // job is looked up. With valid options the same id gives engine.no_job.
    EXPECT_EQ(code(f.engine.apply_options(JobId{99}, bad).error()), "engine.options");
    EXPECT_EQ(code(f.engine.apply_options(JobId{99}, same).error()), "engine.no_job");
    dorvex_core::options::ConvertOptions header;
    header.header.left = "{page}";
    const auto set = f.engine.set_options(f.id, header);
    ASSERT_TRUE(set.is_ok());
    EXPECT_GT(set->rev, before);
    // The info comes along only when the change raises a question about large files; here the
    // revision is enough.
    EXPECT_FALSE(set->info);
    // Equal options keep the revision while a batch runs; others are refused.
    f.with([](const Job& j) { return const_cast<Job&>(j).batch.emplace(), 0; });
    EXPECT_EQ(*f.engine.apply_options(f.id, header), set->rev);
    dorvex_core::options::ConvertOptions bigger = header;
    bigger.body_size_pt = 12;
    EXPECT_EQ(code(f.engine.apply_options(f.id, bigger).error()), "engine.busy");
    // The refused change left nothing behind: the size is still the default.
    EXPECT_EQ(f.with([](const Job& j) { return j.options.body_size_pt; }), 11.0);
}

TEST(EditJob, OptionsThatHoldALargeFileAnswerWithInfo) {
    fixtures::TempDir dir;
    std::string json = "[\n";
    for (int i = 0; i < 200'001; ++i) json += "1,\n";
    // The last element has no comma, so the text stays valid JSON, with 200,002 numbers in it.
    json += "1]\n";
    Job job = job_of({file(1, "/d/a.md")});
    files::JobFile big = file(2, dir.file("big.json", json), SourceKind::Code);
    // std::get throws if the state is not Loaded, so this relies on file() giving a loaded file.
    // The source it came with is replaced by the long text, so that its size is measured from
    // that.
    std::get<files::Loaded>(big.state).source = job_files::loaded(SourceKind::Code, big.path, json);
    job.files.push_back(std::move(big));
    job.mode = JobMode::Separate;
    Fixture f(std::move(job));
    dorvex_core::options::ConvertOptions readable;
    readable.data_view = dorvex_core::options::DataView::Readable;
    const auto set = f.engine.set_options(f.id, readable);
    ASSERT_TRUE(set.is_ok());
    // Nothing was held before this call. The readable view makes the file large, and the answer
    // carries the info so that the caller can ask at once.
    ASSERT_TRUE(set->info);
    ASSERT_TRUE(set->info->large);
    EXPECT_EQ(set->info->large->files, 1u);
    EXPECT_EQ(set->info->files[1].data, dorvex_core::code_langs::DataFormat::Json);
    // Once accepted, the file is never held again.
    ASSERT_TRUE(f.engine.answer_large(f.id, true).is_ok());
    // Going back to the defaults and then to the readable view would raise the question again,
    // were it not for the confirmation kept on the file.
    ASSERT_TRUE(f.engine.set_options(f.id, {}).is_ok());
    const auto again = f.engine.set_options(f.id, readable);
    ASSERT_TRUE(again.is_ok());
    EXPECT_FALSE(again->info);
    EXPECT_FALSE(f.engine.job_info(f.id)->large);
}

TEST(EditJob, Mirror) {
    Fixture loose(four_docs(JobMode::Separate));
    // Mirroring repeats the tree of a scanned folder, so a job without a scan has nothing to
    // mirror and is refused.
    EXPECT_EQ(code(loose.engine.set_mirror(loose.id, true).error()), "engine.not_a_folder_job");
    Job job = four_docs(JobMode::Separate);
    job.scan.emplace();
    job.scan->roots = {"/d"};
    job.separate_folder = "/out";
    Fixture folder(std::move(job));
    const Rev before = folder.rev();
    const InfoResult info = folder.engine.set_mirror(folder.id, true);
    ASSERT_TRUE(info.is_ok());
    ASSERT_TRUE(info->output.separate);
    EXPECT_EQ(info->output.separate->mirror, true);
    // Mirror and a chosen folder exclude each other: turning the mirror on clears /out. Only the
    // place of the files changes, so the revision stays.
    EXPECT_FALSE(info->output.separate->folder);
    EXPECT_EQ(folder.rev(), before);
}

TEST(OutputName, Typing) {
    struct Case {
        std::string typed;
        std::string name_input;
        std::optional<BlockReason> blocked;
        std::string file_name;
    };
    // What is typed is cleaned rather than refused, and blocked tells what was taken away: a:b
    // loses its colon, and 201 characters are cut to 200. An empty input stays empty in the box
    // while the file name falls back to document.pdf, in both languages.
    const Case cases[] = {
        {"a:b", "ab", BlockReason::InvalidChar, "ab.pdf"},
        {std::string(201, 'x'), std::string(200, 'x'), BlockReason::TooLong, std::string(200, 'x') + ".pdf"},
        {"", "", std::nullopt, "document.pdf"},
    };
    for (const auto lang : {dorvex_core::i18n::Lang::En, dorvex_core::i18n::Lang::Es})
        for (const Case& c : cases) {
            Job job = job_of({file(1, "/d/a.md")});
            job.lang = lang;
            Fixture f(std::move(job));
            const auto view = f.engine.set_output_name(f.id, c.typed);
            ASSERT_TRUE(view.is_ok());
            EXPECT_EQ(view->name_input, c.name_input);
            EXPECT_EQ(view->blocked, c.blocked);
            EXPECT_EQ(view->file_name, c.file_name);
            EXPECT_TRUE(view->path.ends_with(view->file_name));
        }
}

TEST(OutputName, RenameRendersOnlyAMerge) {
    Fixture single(four_docs(JobMode::Single));
    const Rev s = single.rev();
    ASSERT_TRUE(single.engine.set_output_name(single.id, "New").is_ok());
    // Elsewhere the name only decides where the file is saved, so renaming must not cost a render.
    EXPECT_EQ(single.rev(), s);
    Fixture merge(four_docs(JobMode::Merge));
    const Rev m = merge.rev();
    ASSERT_TRUE(merge.engine.set_output_name(merge.id, "New").is_ok());
    EXPECT_GT(merge.rev(), m);
}

TEST(OutputName, SeparateView) {
    Job job = job_of(
        {file(1, "/d/a.md"), file(2, "/d/b.md"), file(3, "/d/c.md"), file(4, "/d/p.pdf", SourceKind::Pdf)},
        JobMode::Separate);
    Fixture loose(std::move(job));
    auto view = loose.engine.output_view(loose.id);
    ASSERT_TRUE(view->separate);
    // Four files are listed but the PDF is not counted, as it needs no conversion.
    EXPECT_EQ(view->separate->count, 3u);
    EXPECT_FALSE(view->separate->mirror);
    EXPECT_FALSE(view->separate->folder);
    EXPECT_EQ(view->file_name, "");
    view = loose.engine.set_output_folder(loose.id, "/home/u/Out");
    EXPECT_EQ(view->separate->folder, "/home/u/Out");
    EXPECT_EQ(view->separate->folder_name, "Out");

    struct Case {
        std::vector<std::string> roots;
        std::optional<std::string> mirror_name;
    };
    // One root gives the mirror folder its name, Notes becoming "Notes (PDF)". With two roots
    // there is no single name to show, so it is left out while mirroring stays on.
    const Case cases[] = {{{"/home/u/Notes"}, "Notes (PDF)"},
                          {{"/home/u/Notes", "/home/u/Other"}, std::nullopt}};
    for (const Case& c : cases) {
        Job folder = four_docs(JobMode::Separate);
        folder.scan.emplace();
        folder.scan->roots = c.roots;
        folder.scan->mirror = true;
        Fixture f(std::move(folder));
        view = f.engine.output_view(f.id);
        EXPECT_EQ(view->separate->mirror_name, c.mirror_name);
        EXPECT_EQ(view->separate->mirror, true);
        view = f.engine.set_output_folder(f.id, "/out");
        // Choosing a folder turns the mirror off. It reads false and not absent as above, because
        // the job still comes from a scan.
        EXPECT_EQ(view->separate->mirror, false);
    }
}

TEST(OutputName, ExistsAndHome) {
    fixtures::TempDir dir;
    // A folder, not a file, takes the name a.pdf; it counts as existing all the same.
    std::filesystem::create_directories(dir.path() / "a.pdf");
    // The temporary folder is passed as the home folder, which is why the view below shortens it
    // to a tilde.
    Engine engine = job_files::idle_engine(dir.path());
    const JobId id = engine.insert_job(job_of({file(1, (dir.path() / "a.md").string())}));
    ASSERT_TRUE(engine.with_job(id, [](Job& j) {
        j.refresh_output_name();
        return false;
    }));
    const auto view = engine.output_view(id);
    EXPECT_TRUE(view->exists);
    EXPECT_EQ(view->folder, "~");
    EXPECT_EQ(view->path, "~/a.pdf");
    EXPECT_EQ(code(engine.output_view(JobId{99}).error()), "engine.no_job");
}

TEST(ReplacePaste, NewContent) {
    Fixture files(four_docs(JobMode::Separate));
    const Rev before = files.rev();
    auto content = source::pasted_text_source("# New\n", {});
    // The job comes from files, so a paste must not replace it, even with the right revision. The
    // unchanged revision afterwards shows that it was refused before any edit.
    EXPECT_EQ(code(paste::replace_paste(files.engine, files.id, before, content, false).error()),
              "engine.not_pasted");
    EXPECT_EQ(files.rev(), before);
    EXPECT_EQ(code(paste::replace_paste(files.engine, JobId{99}, before, content, false).error()),
              "engine.no_job");

    Job job = job_of({files::JobFile{}});
    job.files[0].id = FileId{1};
    job.files[0].state = files::Loaded{source::pasted_text_source("# Old\n", {})};
    job.selected = FileId{1};
    // The paste remembers "# Old" while the loaded source says "# Old, edited", so the job starts
    // out as edited by hand. Replacing it has to reset both, or the edited flag checked below
    // would stay set.
    job.paste = paste::PasteText{"# Old\n", std::nullopt, false};
    job.files[0].state = files::Loaded{source::pasted_text_source("# Old, edited\n", {})};
    Fixture pasted(std::move(job));
    const Rev r = pasted.rev();
    const auto replaced = paste::replace_paste(pasted.engine, pasted.id, r, content, true);
    ASSERT_TRUE(replaced.is_ok());
    const auto* done = std::get_if<paste::PasteResult::Replaced>(&replaced->value);
    ASSERT_TRUE(done);
    const info::JobInfo* info = &done->job;
    // A replacement makes exactly one revision, however many fields it changes.
    EXPECT_EQ(info->rev, r.next());
    ASSERT_TRUE(info->paste);
    EXPECT_FALSE(info->paste->edited);
    EXPECT_TRUE(info->paste->image_too);
    // The name is taken again from the new heading, "# New", so it does not keep the one of the
    // old content.
    EXPECT_EQ(info->output.file_name, "New.pdf");
}

}  // namespace
}  // namespace dorvex_engine
