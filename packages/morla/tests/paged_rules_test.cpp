// The paged show rules through whole compiles: text styles reach the
// shaped text, headings grow, and the rules sit in the table's order.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla/document.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_layout/rules.hpp"
#include "morla_library/engine.hpp"
#include "morla_library/foundations/target.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/native_rules.hpp"
#include "morla_library/world.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"

namespace {

namespace lib = morla_library;
namespace diag = lib::diag;
using lib::layout::frame::Frame;
using lib::layout::frame::GroupItem;
using lib::layout::frame::TextItem;

class FontWorld final : public lib::world::World {
public:
    morla_utils::Result<morla_syntax::Source, lib::world::FileError> source(
        morla_syntax::path::PathId) const override {
        return morla_utils::err(lib::world::FileError{lib::world::FileError::Kind::NotSource, {}});
    }
    morla_utils::Result<lib::foundations::bytes::Bytes, lib::world::FileError> file(
        morla_syntax::path::PathId) const override {
        return morla_utils::err(lib::world::FileError{lib::world::FileError::Kind::NotFound, {}});
    }
    std::optional<lib::foundations::Datetime> today(
        std::optional<lib::foundations::Duration>) const override {
        return std::nullopt;
    }
    const lib::text::font::FontBook& book() const override {
        return morla_kit::fonts::embedded_font_set()->book();
    }
    std::optional<lib::text::font::FontData> font(std::size_t index) const override {
        return morla_kit::fonts::embedded_font_set()->font(index);
    }
};

struct TextRun {
    std::string text;
    const TextItem* item;
    double x_pt;
    double y_pt;
};

void collect(const Frame& frame, double x, double y, std::vector<TextRun>& out) {
    for (const auto& entry : frame.entries()) {
        const double at = x + entry.pos.x.to_pt();
        const double down = y + entry.pos.y.to_pt();
        if (const auto* g = entry.item.get_if<GroupItem>()) collect(g->frame, at, down, out);
        if (const auto* t = entry.item.get_if<TextItem>())
            out.push_back({std::string(t->text.view()), t, at, down});
    }
}

struct Compiled {
    morla_layout::pages::PagedDocument doc;
    diag::DiagnosticList warnings;
    std::vector<TextRun> runs;

    // The run that holds the word (a run may carry the spaces around it).
    const TextRun& find(std::string_view text) const {
        for (const TextRun& r : runs)
            if (r.text.find(text) != std::string::npos) return r;
        ADD_FAILURE() << "no text run " << text;
        return runs.front();
    }
    const TextItem& run(std::string_view text) const { return *find(text).item; }
};

Compiled compile_as_written(const std::string& text);

// In a face of static weights, so that a run's weight is its face's.
Compiled compile(const std::string& body) {
    return compile_as_written("#set text(font: \"JetBrains Mono\")\n" + body);
}

Compiled compile_as_written(const std::string& text) {
    const FontWorld world;
    auto id = morla_syntax::path::path_id_intern(morla_syntax::path::RootedPath{
        morla_syntax::path::PathRoot::project(), morla_syntax::path::vpath_new("/main.mrl").value()});
    const morla_syntax::Source source = morla_syntax::source::source_new(id.value(), text);
    diag::Sink sink;
    auto doc = morla::compile_document(world, source, sink);
    EXPECT_TRUE(doc.is_ok());
    Compiled c{std::move(doc).value(), diag::sink_into_warnings(std::move(sink)), {}};
    for (const auto& page : c.doc.pages) collect(page.frame, 0, 0, c.runs);
    return c;
}

TEST(PagedRules, TextStylesReachTheShapedText) {
    const Compiled c = compile("= Title\n\nplain *bold* _slanted_ #strong(delta: 0)[same]\n");
    EXPECT_TRUE(c.warnings.empty()) << c.warnings.front().message.to_string();
    const auto weight = [&](std::string_view t) { return c.run(t).font.info().variant.weight.to_number(); };
    EXPECT_EQ(weight("plain"), 400);
    EXPECT_EQ(weight("bold"), 700);
    EXPECT_EQ(weight("same"), 400);
    EXPECT_NE(c.run("slanted").font.info().variant.style, lib::text::font::FontStyle::Normal);
    EXPECT_GT(c.run("Title").size.to_pt(), c.run("plain").size.to_pt());
    EXPECT_EQ(weight("Title"), 700);
}

// Wrapped lines of a numbered heading start under its first word, unless
// the heading is not at the left edge or the indent is given.
TEST(PagedRules, NumberedHeadingsHangTheirWrappedLines) {
    const std::string words = " aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn last";
    struct Case {
        std::string setup;
        bool hangs;  // the second line starts under the first word, not the number
    };
    const Case cases[] = {
        {"", true},
        {"#set heading(hanging-indent: 0pt)\n", false},
    };
    for (const Case& k : cases) {
        const Compiled c = compile("#set heading(numbering: \"1\")\n" + k.setup + "= first" + words + "\n");
        EXPECT_TRUE(c.warnings.empty());
        const double first = c.find("first").x_pt;
        // The start of the second line.
        double last = 1e9;
        for (const TextRun& r : c.runs)
            if (r.y_pt > c.find("first").y_pt + 1 && r.y_pt < c.find("first").y_pt + 40)
                last = std::min(last, r.x_pt);
        const double number = c.find("1").x_pt;
        EXPECT_GT(first, number) << k.setup;
        if (k.hangs)
            EXPECT_NEAR(last, first, 0.01) << k.setup;
        else
            EXPECT_NEAR(last, number, 0.01) << k.setup;
        EXPECT_EQ(c.run("1").size, c.run("first").size);
    }
}

TEST(PagedRules, RegisteredInTableOrderAfterTheSharedRules) {
    const lib::native_rules::NativeRuleMap map = morla::system_routines().native_rules();
    std::vector<std::string> paged;
    for (const auto& e : map.entries())
        if (e.target == lib::foundations::target::Target::Paged) paged.emplace_back(e.elem->name);
    const std::vector<std::string> expected{"context",
                                            "counter-display",
                                            "counter-update",
                                            "state-update",
                                            "metadata",
                                            "document",
                                            "strong",
                                            "emph",
                                            "list",
                                            "enum",
                                            "terms",
                                            "heading",
                                            "sub",
                                            "super",
                                            "underline",
                                            "overline",
                                            "strike",
                                            "highlight",
                                            "smallcaps",
                                            "raw",
                                            "line",
                                            "align",
                                            "pad",
                                            "columns",
                                            "stack",
                                            "repeat",
                                            "hide",
                                            "layout",
                                            "attach",
                                            "artifact",
                                            "pdf-marker-tag"};
    EXPECT_EQ(paged, expected);
}

// Hidden text in a paragraph keeps its room on the line but is not drawn.
TEST(PagedRules, HiddenTextKeepsItsRoom) {
    // A fill of its own keeps the words a run of their own in both.
    const Compiled shown = compile("Shown #text(fill: red)[hidden words] again.\n");
    const Compiled hidden = compile("Shown #hide(text(fill: red)[hidden words]) again.\n");
    for (const TextRun& r : hidden.runs) EXPECT_EQ(r.text.find("hidden"), std::string::npos) << r.text;
    EXPECT_DOUBLE_EQ(hidden.find("again").x_pt, shown.find("again").x_pt);
}

}  // namespace
