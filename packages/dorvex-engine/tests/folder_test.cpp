// Folder order, plain files, withheld values and language changes.
#include "dorvex_engine/folder.hpp"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "dorvex_engine/diagnostics.hpp"
#include "dorvex_engine/engine.hpp"
#include "fixtures.hpp"

namespace dorvex_engine {
namespace {

using dorvex_core::i18n::Lang;

files::JobFile named(std::uint32_t id, std::string path) {
    files::JobFile f;
    f.id = ids::FileId{id};
    f.path = std::move(path);
    return f;
}

TEST(FolderOrder, OwnFilesFirstThenFoldersThenNames) {
    std::vector<files::JobFile> files{named(1, "/P/a/x/1.md"),    named(2, "/P/b/2.md"),
                                      named(3, "/P/a/3.md"),      named(4, "/P/report 10.md"),
                                      named(5, "/P/report 9.md"), named(6, "/P/2019/Summer/s.md"),
                                      named(7, "/P/2019/y.md")};
    const folder::FolderNames names{
        {ids::FileId{1}, {"P", "a", "x"}}, {ids::FileId{2}, {"P", "b"}},
        {ids::FileId{3}, {"P", "a"}},      {ids::FileId{4}, {"P"}},
        {ids::FileId{5}, {"P"}},           {ids::FileId{6}, {"P", "2019", "Summer"}},
        {ids::FileId{7}, {"P", "2019"}}};
    std::stable_sort(files.begin(), files.end(), [&](const files::JobFile& a, const files::JobFile& b) {
        return folder::folder_order(names, a, b);
    });
    std::vector<std::uint32_t> order;
    for (const auto& f : files) order.push_back(f.id.value);
    // P's own files (9 before 10); then the files one folder down, 2019 before
    // a before b by name; then those deeper, since a folder that is the last
    // of one file's list goes before one that is not (b before a/x).
    EXPECT_EQ(order, (std::vector<std::uint32_t>{5, 4, 7, 3, 2, 6, 1}));
}

TEST(FolderOrder, PlainFilesAndWithheldValues) {
    fixtures::TempDir dir;
    const std::string file = dir.file("a.txt", "x");
    std::filesystem::create_symlink(file, dir.path() / "link");
    EXPECT_TRUE(folder::is_plain_file(file));
    EXPECT_FALSE(folder::is_plain_file((dir.path() / "link").string()));
    EXPECT_FALSE(folder::is_plain_file(dir.path().string()));
    EXPECT_FALSE(folder::is_plain_file((dir.path() / "gone").string()));

    auto digits = [](std::string_view v) { return std::all_of(v.begin(), v.end(), ::isdigit); };
    EXPECT_EQ(allowed_or_withheld(Lang::En, "123", digits), "123");
    EXPECT_EQ(allowed_or_withheld(Lang::En, "/home/me", digits), "(withheld)");
    EXPECT_EQ(allowed_or_withheld(Lang::Es, "/home/me", digits), "(omitido)");
}

TEST(Language, JobsFollowTheEngine) {
    const Engine engine(std::make_shared<EngineState>(EngineConfig{}, EngineSeams{}));
    const std::vector<std::uint8_t> png(fixtures::kPng.begin(), fixtures::kPng.end());
    const source::PasteTime at{1'772'839'800, 0, 3600};
    files::JobFile f;
    f.id = ids::FileId{1};
    f.state = files::Loaded{paste::pasted_image_source(source::Bytes(png), at).value()};
    Job job(std::vector<files::JobFile>{std::move(f)}, {}, false, Lang::En);
    job.paste = paste::PasteText{};
    job.selected = ids::FileId{1};
    const ids::JobId id = engine.insert_job(std::move(job));
    EXPECT_EQ(engine.set_language(Lang::Es), std::vector<ids::JobId>{id});
    EXPECT_TRUE(engine.set_language(Lang::Es).empty());
    engine.with_job(id, [](Job& j) {
        EXPECT_EQ(j.output.stem, "Imagen pegada 2026-03-07");
        EXPECT_EQ(j.rev, ids::Rev{1});
        EXPECT_EQ(j.files[0].name, "Texto pegado");
        return false;
    });
    // A job inserted later takes the engine's language.
    const ids::JobId later = engine.insert_job(Job({}, {}, false, Lang::En));
    engine.with_job(later, [](Job& j) {
        EXPECT_EQ(j.lang, Lang::Es);
        return false;
    });
}

}  // namespace
}  // namespace dorvex_engine
