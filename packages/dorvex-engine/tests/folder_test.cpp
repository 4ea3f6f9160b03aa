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

TEST(FolderOrder, FilesBeforeSubfoldersAtEveryLevel) {
    // Keys as sort_files makes them: root, subfolders, file name.
    std::vector<folder::SortKey> keys{
        {{"P", "a", "x", "1.md"}, "/P/a/x/1.md"}, {{"P", "b", "2.md"}, "/P/b/2.md"},
        {{"P", "a", "3.md"}, "/P/a/3.md"},        {{"P", "report 10.md"}, "/P/report 10.md"},
        {{"P", "report 9.md"}, "/P/report 9.md"}, {{"P", "2019", "Summer", "s.md"}, "/P/2019/Summer/s.md"},
        {{"P", "2019", "y.md"}, "/P/2019/y.md"},  {{"loose.md"}, "/elsewhere/loose.md"}};
    std::stable_sort(keys.begin(), keys.end(), folder::folder_order);
    std::vector<std::string_view> order;
    for (const auto& k : keys) order.push_back(k.path);
    // A loose file first; then P's own files (9 before 10); then each
    // subfolder whole in natural order, its own files before its subfolders
    // (so a/x comes before b).
    EXPECT_EQ(order, (std::vector<std::string_view>{"/elsewhere/loose.md", "/P/report 9.md",
                                                    "/P/report 10.md", "/P/2019/y.md", "/P/2019/Summer/s.md",
                                                    "/P/a/3.md", "/P/a/x/1.md", "/P/b/2.md"}));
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
        // A pasted picture goes by its paste name, not as pasted text.
        EXPECT_EQ(j.files[0].name, "Imagen pegada 2026-03-07");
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
