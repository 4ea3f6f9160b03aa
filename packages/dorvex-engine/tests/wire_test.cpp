// The engine's views as the front end receives them, byte for byte; the
// readers of its answers with their exact messages; the descriptions.
#include "dorvex_engine/wire.hpp"

#include <bit>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "job_files.hpp"

namespace dorvex_engine {
namespace {

using dorvex_core::SourceKind;
using dorvex_core::i18n::Lang;
using dorvex_core::json::to_json;

// The text is built once, on the first call, and then reused. It comes from the same to_json the
// tests exercise, so expectations that splice it in check where the options sit inside a view, not
// how the options themselves are spelled.
const std::string& default_options() {
    static const std::string json = to_json(dorvex_core::options::ConvertOptions{});
    return json;
}

// Like default_options, this pins the place of the scan options in a job's JSON and leaves their
// own members unchecked.
const std::string& default_scan() {
    static const std::string json = to_json(dorvex_core::scan::ScanOptions{});
    return json;
}

// A text that isn't JSON and a JSON value of the wrong form both come back as a plain string
// error, so a caller sees one message and not which of the two steps refused. The parsed value is
// gone when the function returns, so T has to own what it reads. Callers that dereference the
// result directly rely on the text being valid.
template <class T>
morla_utils::Result<T, std::string> read_text(std::string_view text) {
    auto parsed = dorvex_core::json::parse(text);
    if (parsed.is_err()) return morla_utils::err(std::move(parsed).error());
    return dorvex_core::json::read<T>(*parsed);
}

// The detail holds quotes and a tab, so each expectation that nests this error also checks
// escaping. The hint and the switches stay at their defaults and show up as null and two false
// members.
events::ErrorView render_error() {
    events::ErrorView e;
    e.kind = "render";
    e.code = "engine.render";
    e.message = "Couldn't make the PDF.";
    e.detail = "line 3: \"x\"\tnot a font";
    e.texts = {{Lang::En, "Couldn't make the PDF.", std::nullopt},
               {Lang::Es, "No se pudo crear el PDF.", std::nullopt}};
    return e;
}

// Has to match render_error() member by member, since the tests of other views splice this text in
// after "error" or "reason": change both together. In these raw literals \" and \t are two
// characters each, a backslash and a letter or quote, just as they are sent.
constexpr std::string_view RENDER_ERROR_JSON =
    R"({"kind":"render","code":"engine.render","message":"Couldn't make the PDF.",)"
    R"("detail":"line 3: \"x\"\tnot a font","hint":null,"turn_off":{"pdf_a":false,"pdf_ua":false},)"
    R"("texts":[{"lang":"en","message":"Couldn't make the PDF.","hint":null},)"
    R"({"lang":"es","message":"No se pudo crear el PDF.","hint":null}]})";

TEST(WireIds, BareNumbers) {
    // An id is written without an object around it.
    EXPECT_EQ(to_json(ids::JobId{7}), "7");
    EXPECT_EQ(to_json(ids::FileId{7}), "7");
    // The largest 32-bit value shows that the number is written unsigned; taken as signed it would
    // come out as -1.
    EXPECT_EQ(to_json(ids::Rev{4294967295u}), "4294967295");
    EXPECT_EQ(read_text<ids::JobId>("7")->value, 7u);
    // A number in quotes is not converted. The message names u32 and not FileId, because the id
    // reads as the number it wraps.
    EXPECT_EQ(read_text<ids::FileId>("\"7\"").error(), R"(invalid type: string "7", expected u32)");
}

TEST(WireErrorView, DetailHintSwitchesAndBothLanguages) {
    EXPECT_EQ(to_json(render_error()), RENDER_ERROR_JSON);
    // From an engine error: the English detail, texts in English then Spanish.
    const events::ErrorView made = events::ErrorView::from_error(EngineError::no_files(), Lang::Es);
    // The view was made for Spanish, yet its list of texts still starts with English. The searches
    // pin that order and the place of turn_off just before texts, and leave the wording of the
    // messages free.
    const std::string json = to_json(made);
    EXPECT_TRUE(json.starts_with(R"({"kind":")")) << json;
    EXPECT_NE(json.find(R"("turn_off":{"pdf_a":false,"pdf_ua":false},"texts":[{"lang":"en",)"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"(},{"lang":"es",)"), std::string::npos) << json;
    // An engine error has to bring a detail of its own, so the null form may not appear.
    EXPECT_EQ(json.find("\"detail\":null"), std::string::npos) << json;
}

TEST(WireErrorView, EscapesInTexts) {
    events::ErrorView e = render_error();
    // The literal is split because a hex escape swallows all hex digits that follow it: "\x1fb"
    // would be one escape, since b is a hex digit, and "\x7fc" likewise.
    e.message = std::string(
        "a\x1f"
        "b\x7f"
        "c\\d\n\u00e9\u2192");
    e.texts.clear();
    const std::string json = to_json(e);
    EXPECT_NE(json.find(R"("message":"a\u001fb)"
                        "\x7f"
                        R"(c\\d\n)"
                        "\u00e9\u2192\""),
              std::string::npos)
        << json;
    // An emptied list is written as [] and not as null. The closing brace in the needle also shows
    // that texts is the last member.
    EXPECT_NE(json.find(R"("texts":[]})"), std::string::npos) << json;
}

// Two equal pages followed by a different one take the writer through both a repeated size and a
// change of size.
events::RenderedEvent rendered_event() {
    events::RenderedEvent e;
    e.job = ids::JobId{3};
    e.doc = 2;
    e.rev = ids::Rev{5};
    e.pages = {{612, 792}, {612, 792}, {595.2756, 841.8898}};
    dorvex_core::warning_view::WarningView w;
    w.code = "tiny_text";
    // Given as page then chars, but expected as chars then page: the variables are written in the
    // order of their keys, not the order they were listed in.
    w.vars = {{"page", "2"}, {"chars", "14"}};
    e.warnings = {w};
    e.source.kind = SourceKind::Code;
    e.source.detected_encoding = "Windows-1252";
    e.source.pretty_json = true;
    // The values stand for format, readable, error_line and view, in that order; the expected JSON
    // below shows them under those names.
    e.source.data = readable::DataFacts{dorvex_core::code_langs::DataFormat::Json, false, 7,
                                        dorvex_core::options::DataView::Code};
    e.images = convert::ImagesReduced{"48 MB", "6 MB"};
    e.title = "Notes";
    return e;
}

TEST(WireRender, RenderedEvent) {
    // Whole sizes keep a decimal, so 612 is written as 612.0. Members without a value, such as the
    // warning's count or the table settings, are written as null and not left out, so the front
    // end finds the same keys in each event.
    EXPECT_EQ(
        to_json(rendered_event()),
        R"({"job":3,"doc":2,"rev":5,"pages":[{"w_pt":612.0,"h_pt":792.0},{"w_pt":612.0,"h_pt":792.0},)"
        R"({"w_pt":595.2756,"h_pt":841.8898}],)"
        R"("warnings":[{"code":"tiny_text","vars":{"chars":"14","page":"2"},"count":null}],)"
        R"("source":{"kind":"Code","detected_encoding":"Windows-1252","text_style":null,"pretty_json":true,)"
        R"("pretty_xml":null,"table_delimiter":null,"table_header":null,)"
        R"("data":{"format":"Json","readable":false,"error_line":7,"view":"Code"}},)"
        R"("images":{"before":"48 MB","after":"6 MB"},"title":"Notes"})");
    // The merged document of a pasted Markdown text without reduced images.
    events::RenderedEvent plain;
    // The kind of the source is not set here, so the expected "Markdown" is its default, and
    // MERGED_DOC is expected as 0.
    plain.job = ids::JobId{1};
    plain.doc = ids::MERGED_DOC;
    plain.rev = ids::Rev{1};
    plain.title = "Pasted 2026-12-27";
    EXPECT_EQ(to_json(plain),
              R"({"job":1,"doc":0,"rev":1,"pages":[],"warnings":[],)"
              R"("source":{"kind":"Markdown","detected_encoding":null,"text_style":null,)"
              R"("pretty_json":null,"pretty_xml":null,"table_delimiter":null,"table_header":null,)"
              R"("data":null},"images":null,"title":"Pasted 2026-12-27"})");
}

TEST(WireRender, PageSizesAsWritten) {
    // Equal runs are copied: zeros of either sign and non-finite sizes stay
    // as they are.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first two pages compare equal with ==, because 0.0 == -0.0, yet must be written
    // differently. The two NaN pages compare unequal to each other, yet must be written alike. A
    // test for equal runs that relied on == would copy the first page's text over the second and
    // lose the signs.
    events::RenderedEvent e;
    e.pages = {{0.0, -0.0}, {-0.0, 0.0}, {nan, 1e16}, {nan, 1e16}, {1.5e-7, 10.5}};
    const std::string json = to_json(e);
    // JSON has no form for NaN, so it becomes null. 1e16 and 1.5e-7 take the exponent form,
    // without a plus sign or an added ".0".
    EXPECT_NE(
        json.find(R"("pages":[{"w_pt":0.0,"h_pt":-0.0},{"w_pt":-0.0,"h_pt":0.0},{"w_pt":null,"h_pt":1e16},)"
                  R"({"w_pt":null,"h_pt":1e16},{"w_pt":1.5e-7,"h_pt":10.5}],)"),
        std::string::npos)
        << json;
}

TEST(WireRender, RenderFailedEvent) {
    // The values are given in wire order: job, doc, rev, error.
    const events::RenderFailedEvent e{ids::JobId{3}, 0, ids::Rev{9}, render_error()};
    EXPECT_EQ(to_json(e),
              std::string(R"({"job":3,"doc":0,"rev":9,"error":)") + std::string(RENDER_ERROR_JSON) + "}");
}

// The path is written out by hand and has to agree with folder and file_name, as nothing here
// joins them. The members left alone give null for blocked and separate and false for exists.
output::OutputView one_pdf_output() {
    output::OutputView v;
    v.name_input = "Notes";
    v.file_name = "Notes.pdf";
    v.folder = "/home/u";
    v.folder_name = "u";
    v.path = "/home/u/Notes.pdf";
    return v;
}

// Kept in step with one_pdf_output(): this text is compared on its own and again nested inside a
// TextUpdate.
constexpr std::string_view ONE_PDF_OUTPUT_JSON =
    R"({"name_input":"Notes","blocked":null,"file_name":"Notes.pdf","folder":"/home/u","folder_name":"u",)"
    R"("path":"/home/u/Notes.pdf","exists":false,"separate":null})";

TEST(WireOutput, OutputPasteAndLargeViews) {
    EXPECT_EQ(to_json(one_pdf_output()), ONE_PDF_OUTPUT_JSON);
    // The names and the folder stay empty here and are expected as "", unlike the unset optionals,
    // which are expected as null.
    output::OutputView separate;
    separate.blocked = dorvex_core::naming::sanitize::BlockReason::InvalidChar;
    separate.exists = true;
    // In order: count, folder, folder_name, mirror, mirror_name.
    separate.separate = output::SeparateView{3, std::nullopt, std::nullopt, false, "Notes (PDF)"};
    // The last piece needs the delimiter j, because "Notes (PDF)" contains a parenthesis followed
    // by a quote, which would end a plain raw literal too early.
    EXPECT_EQ(
        to_json(separate),
        R"({"name_input":"","blocked":"InvalidChar","file_name":"","folder":"","folder_name":"","path":"",)"
        R"("exists":true,"separate":{"count":3,"folder":null,"folder_name":null,"mirror":false,)"
        R"j("mirror_name":"Notes (PDF)"}})j");
    // Alternating values would reveal two neighbouring flags written under each other's names.
    EXPECT_EQ(to_json(paste::PasteInfo{true, false, true, false}),
              R"({"edited":true,"unsaved":false,"image":true,"image_too":false})");
    EXPECT_EQ(to_json(paste::TextUpdate{ids::Rev{4}, one_pdf_output()}),
              std::string(R"({"rev":4,"output":)") + std::string(ONE_PDF_OUTPUT_JSON) + "}");
    // The rows are optional: 20000 is written as a number here, and the next case expects null
    // when there are none.
    EXPECT_EQ(to_json(large::LargeQuestion{1, "48 MB", 900, 20000u}),
              R"({"files":1,"size":"48 MB","pages":900,"rows":20000})");
    EXPECT_EQ(to_json(large::LargeQuestion{2, "96 MB", 1800, std::nullopt}),
              R"({"files":2,"size":"96 MB","pages":1800,"rows":null})");
}

// A job of one folder: a row at the top and a row one folder down.
info::JobInfo folder_job_info() {
    // The files get the ids 1 and 2, which the expected rows repeat.
    Job job = job_files::job_of(
        {job_files::file(1, "/home/u/Notes/a.md"), job_files::file(2, "/home/u/Notes/sub/b.md")},
        files::JobMode::Separate);
    // The scan is optional in a job and has to be engaged before its roots can be set. Its options
    // stay at their defaults, which is why default_scan() matches further down.
    job.scan.emplace();
    job.scan->roots = {"/home/u/Notes"};
    // The list of folders decides what the row shows: an empty list gives a null folder, {"sub"}
    // gives "sub".
    job.files[0].place = files::FilePlace{0, {}};
    job.files[1].place = files::FilePlace{0, {"sub"}};
    // The output view is handed to build as it stands, so the expected JSON has empty names and
    // paths next to a filled separate.
    output::OutputView out;
    out.separate = output::SeparateView{2, std::nullopt, std::nullopt, false, "Notes (PDF)"};
    return info::JobInfo::build(ids::JobId{7}, job, out);
}

TEST(WireJob, FolderJobInfo) {
    // No file is selected, so selected is null and doc is 0. Each output_name is the file's name
    // with its extension swapped, a.md giving a.pdf. The scan shows its options and the kinds but
    // not its roots. The two pieces around "Notes (PDF)" use the delimiter j for the parenthesis
    // and quote inside them.
    const std::string expected =
        R"({"job":7,"mode":"Separate","files":[)"
        R"({"id":1,"name":"a.md","folder":null,"kind":"Markdown","pages":null,"data":null,"converts":true,)"
        R"("output_name":"a.pdf","renamed":false,"status":"Ready","reason":null},)"
        R"({"id":2,"name":"b.md","folder":"sub","kind":"Markdown","pages":null,"data":null,"converts":true,)"
        R"("output_name":"b.pdf","renamed":false,"status":"Ready","reason":null}],)"
        R"("selected":null,"doc":0,"file_name":"Notes","kind":"Markdown","options":)" +
        default_options() +
        R"(,"rev":0,"output":{"name_input":"","blocked":null,"file_name":"","folder":"","folder_name":"",)"
        R"("path":"","exists":false,"separate":{"count":2,"folder":null,"folder_name":null,"mirror":false,)"
        R"j("mirror_name":"Notes (PDF)"}},"auto_page_numbers":true,"rendered":null,"failed":null,"skipped":null,)j"
        R"("busy":false,"paste":null,"large":null,"scan":{"options":)" +
        default_scan() +
        R"(,"kinds":["Markdown","Text","Code","Table","Image","Pdf","Lyrics","Notebook","Ebook"]}})";
    EXPECT_EQ(to_json(folder_job_info()), expected);
}

// A job keeps its options' JSON: each change, down to a number's sign or
// a NaN's bits, writes it again; an unchanged job shares the one it has.
TEST(WireJob, OptionsJsonFollowsEveryChange) {
    Job job = job_files::job_of({job_files::file(1, "/home/u/a.md")});
    const double qnan = std::numeric_limits<double>::quiet_NaN();
    // Each value is a trap for a careless comparison with the one before it. 0.0 and -0.0 are
    // equal under == but written differently; the three NaNs differ in sign or in their lowest
    // bit; the pair of 11.0 changes nothing the second time.
    const double numbers[] = {0.0,  -0.0,  0.0,
                              qnan, -qnan, std::bit_cast<double>(std::bit_cast<std::uint64_t>(qnan) | 1),
                              11.0, 11.0};
    // The text in front of the options doesn't depend on them, so this one build serves as the
    // reference for that part in each round.
    const std::string base = to_json(info::JobInfo::build(ids::JobId{7}, job, {}));
    // One job is changed in place throughout, so text kept from an earlier round would show up
    // here. Going from 0.0 to -0.0, for example, a stale text would still say 0.0 where the fresh
    // one says -0.0.
    for (const double n : numbers)
        for (const int field : {0, 1, 2}) {
            auto& o = job.options;
            if (field == 0) o.body_size_pt = n;
            if (field == 1) o.page_size = dorvex_core::page::PageSize::custom(612, n);
            if (field == 2) o.margins = dorvex_core::page::Margins::custom(72, 72, n, 72);
            // Written straight from the options, without passing through the job, so this is the
            // reference the job's kept text is held against.
            const std::string fresh = to_json(o);
            const std::string written = to_json(info::JobInfo::build(ids::JobId{7}, job, {}));
            // The key with its quotes and colon is 10 characters long, so at points to the first
            // character of the options' own object.
            const auto at = written.find(R"("options":)") + 10;
            EXPECT_EQ(written.substr(at, fresh.size()), fresh) << n << " in field " << field;
            EXPECT_EQ(written.substr(0, at), base.substr(0, at));
        }
    const info::JobInfo a = info::JobInfo::build(ids::JobId{7}, job, {});
    const info::JobInfo b = info::JobInfo::build(ids::JobId{7}, job, {});
    // With no change between the two builds, both views hold the very same text, not two equal
    // copies.
    EXPECT_TRUE(a.options.ptr_eq(b.options));
    // The loop above changes numbers; this covers a string member, changed after a text has been
    // kept and shared.
    job.options.title = "Report";
    EXPECT_NE(to_json(info::JobInfo::build(ids::JobId{7}, job, {})).find(R"("title":"Report")"),
              std::string::npos);
}

TEST(WireJob, OptionsSetPasteResultAndProgress) {
    // The view's own JSON is the yardstick: nested under "info" or "job" it has to be the same,
    // byte for byte.
    const info::JobInfo info = folder_job_info();
    const std::string info_json = to_json(info);
    EXPECT_EQ(to_json(readable::OptionsSet{ids::Rev{3}, std::nullopt}), R"({"rev":3,"info":null})");
    EXPECT_EQ(to_json(readable::OptionsSet{ids::Rev{3}, info}), R"({"rev":3,"info":)" + info_json + "}");
    // An alternative without data is written as its status alone; the one with data puts its
    // members next to the status in the same object.
    EXPECT_EQ(to_json(paste::PasteResult{paste::PasteResult::ConfirmReplace{}}),
              R"({"status":"ConfirmReplace"})");
    EXPECT_EQ(to_json(paste::PasteResult{paste::PasteResult::Replaced{info}}),
              R"({"status":"Replaced","job":)" + info_json + "}");
    using P = intake::scan::IntakeProgress;
    // The three counts are found, done and total, and each stage writes just its own: scanning
    // gives found, opening gives done and total. The zeros passed for the others never reach the
    // wire.
    EXPECT_EQ(to_json(P{P::Stage::Scanning, 12, 0, 0}), R"({"phase":"Scanning","found":12})");
    EXPECT_EQ(to_json(P{P::Stage::Opening, 0, 3, 40}), R"({"phase":"Opening","done":3,"total":40})");
}

TEST(WireJob, SkippedFileRow) {
    // The kind is left unset and is expected as null, while pages and data are written even though
    // the row was skipped: the status doesn't suppress them.
    files::FileView f;
    f.id = ids::FileId{4};
    f.name = "x.docx";
    f.output_name = "x.pdf";
    f.status = files::FileStatus::Skipped;
    f.reason = render_error();
    f.pages = 3;
    f.data = dorvex_core::code_langs::DataFormat::JsonLines;
    EXPECT_EQ(to_json(f),
              R"({"id":4,"name":"x.docx","folder":null,"kind":null,"pages":3,"data":"JsonLines",)"
              R"("converts":false,"output_name":"x.pdf","renamed":false,"status":"Skipped","reason":)" +
                  std::string(RENDER_ERROR_JSON) + "}");
}

TEST(WireSave, EachOutcome) {
    using namespace save::flow;
    // The status comes first and the members of the alternative follow in the same object, with no
    // level between them.
    EXPECT_EQ(to_json(SaveOutcome{Saved{"a.pdf", "/d/a.pdf"}}),
              R"({"status":"Saved","file_name":"a.pdf","path":"/d/a.pdf"})");
    // A collision carries a free name to keep both files under. In the next case, a file that
    // can't be written, there is none and the member is null.
    EXPECT_EQ(
        to_json(SaveOutcome{
            NeedsDecision{DecisionKind::Collision, "a.pdf", "/d", "d", "a (1).pdf", std::nullopt}}),
        R"({"status":"NeedsDecision","kind":"Collision","file_name":"a.pdf","folder":"/d","folder_name":"d",)"
        R"("keep_both_name":"a (1).pdf","batch":null})");
    // BatchAsk holds done, total and remaining. The 0 for remaining is written as given, although
    // 5 - 2 would be 3: the writer doesn't work it out.
    EXPECT_EQ(
        to_json(SaveOutcome{
            NeedsDecision{DecisionKind::Unwritable, "a.pdf", "/d", "d", std::nullopt, BatchAsk{2, 5, 0}}}),
        R"({"status":"NeedsDecision","kind":"Unwritable","file_name":"a.pdf","folder":"/d","folder_name":"d",)"
        R"("keep_both_name":null,"batch":{"done":2,"total":5,"remaining":0}})");
    EXPECT_EQ(to_json(SaveOutcome{Failed{render_error()}}),
              R"({"status":"Failed","error":)" + std::string(RENDER_ERROR_JSON) + "}");

    // The counts are set by hand and agree with the list below: 1 + 1 + 2 + 1 makes its five
    // files.
    files::BatchSummary summary;
    summary.saved = 1;
    summary.failed = 1;
    summary.skipped = 2;
    summary.not_saved = 1;
    summary.cancelled = true;
    using O = files::FileOutcome;
    // Skipped appears twice, once without a reason and once with an error, because the two are
    // written differently: null or the whole error view.
    summary.files = {{ids::FileId{1}, "a.md", O{O::Saved{"a.pdf", "/d/a.pdf"}}},
                     {ids::FileId{2}, "b.md", O{O::Failed{render_error()}}},
                     {ids::FileId{3}, "c.md", O{O::Skipped{std::nullopt}}},
                     {ids::FileId{4}, "d.docx", O{O::Skipped{render_error()}}},
                     {ids::FileId{5}, "e.md", O{O::NotSaved{}}}};
    const std::string e(RENDER_ERROR_JSON);
    // The word status appears on two levels: once for the whole save and once inside each file's
    // outcome.
    EXPECT_EQ(
        to_json(SaveOutcome{Finished{summary}}),
        R"({"status":"Finished","summary":{"saved":1,"failed":1,"skipped":2,"not_saved":1,"cancelled":true,)"
        R"("files":[{"id":1,"name":"a.md","outcome":{"status":"Saved","file_name":"a.pdf","path":"/d/a.pdf"}},)"
        R"({"id":2,"name":"b.md","outcome":{"status":"Failed","error":)" +
            e +
            R"(}},{"id":3,"name":"c.md","outcome":{"status":"Skipped","reason":null}},)"
            R"({"id":4,"name":"d.docx","outcome":{"status":"Skipped","reason":)" +
            e + R"(}},{"id":5,"name":"e.md","outcome":{"status":"NotSaved"}}]}})");
    // A summary of nothing still has all its members, with zeros and an empty list in place of
    // null.
    EXPECT_EQ(
        to_json(SaveOutcome{Finished{}}),
        R"({"status":"Finished","summary":{"saved":0,"failed":0,"skipped":0,"not_saved":0,"cancelled":false,)"
        R"("files":[]}})");
}

TEST(WireSave, ProgressEvents) {
    // While a file is being saved, current names it, and file is null because no finished row
    // comes with this event.
    events::SaveProgressEvent e{ids::JobId{2}, 1, 3, ids::FileId{5}, std::nullopt};
    EXPECT_EQ(to_json(e), R"({"job":2,"done":1,"total":3,"current":5,"file":null})");
    files::FileView row;
    row.id = ids::FileId{5};
    row.name = "e.md";
    row.kind = SourceKind::Markdown;
    row.converts = true;
    row.output_name = "e.pdf";
    row.status = files::FileStatus::Saved;
    // The last one: nothing is being saved any more.
    events::SaveProgressEvent last{ids::JobId{2}, 3, 3, std::nullopt, row};
    EXPECT_EQ(to_json(last), R"({"job":2,"done":3,"total":3,"current":null,"file":{"id":5,"name":"e.md",)"
                             R"("folder":null,"kind":"Markdown","pages":null,"data":null,"converts":true,)"
                             R"("output_name":"e.pdf","renamed":false,"status":"Saved","reason":null}})");
}

TEST(WireReaders, EnumArguments) {
    // The names are matched exactly, case included: "Merge" is read, "merge" is refused.
    EXPECT_EQ(*read_text<files::JobMode>(R"("Merge")"), files::JobMode::Merge);
    EXPECT_EQ(read_text<files::JobMode>(R"("merge")").error(),
              "unknown variant `merge`, expected one of `Single`, `Separate`, `Merge`");
    EXPECT_EQ(*read_text<settings::UiLanguage>(R"("Es")"), settings::UiLanguage::Es);
    EXPECT_EQ(read_text<settings::UiLanguage>(R"("es")").error(),
              "unknown variant `es`, expected one of `System`, `En`, `Es`");
    EXPECT_EQ(*read_text<save::flow::SaveDecision>(R"("KeepBoth")"), save::flow::SaveDecision::KeepBoth);
    // With two variants the message says "expected A or B"; with three, as above, it says
    // "expected one of". The front end's text depends on both forms.
    EXPECT_EQ(read_text<save::flow::SaveDecision>(R"("Cancel")").error(),
              "unknown variant `Cancel`, expected `KeepBoth` or `Replace`");
    // The type is checked before the name, so a boolean gets a message about types and no list of
    // variants.
    EXPECT_EQ(read_text<save::flow::SaveDecision>("true").error(),
              "invalid type: boolean `true`, expected string or map");
}

TEST(WireReaders, BatchAnswer) {
    const batch::BatchAnswer read =
        *read_text<batch::BatchAnswer>(R"({"choice":"Replace","apply_to_all":true})");
    // The parentheses around the braces keep the macro from taking the comma inside them as the
    // start of another argument.
    EXPECT_EQ(read, (batch::BatchAnswer{batch::BatchChoice::Replace, true}));
    // An extra member is ignored.
    EXPECT_EQ(*read_text<batch::BatchAnswer>(R"({"x":[1],"choice":"Skip","apply_to_all":false,"z":null})"),
              (batch::BatchAnswer{batch::BatchChoice::Skip, false}));
    // The array form: choice, then apply_to_all.
    EXPECT_EQ(*read_text<batch::BatchAnswer>(R"(["KeepBoth",true])"),
              (batch::BatchAnswer{batch::BatchChoice::KeepBoth, true}));
    struct Case {
        const char* json;
        const char* message;
    };
    // For {} the first missing field in declared order is reported, choice, and not both. A short
    // array and a long one have different messages. A repeated member is refused even though both
    // of its values are valid by themselves.
    const Case cases[] = {
        {R"({"choice":"Skip"})", "missing field `apply_to_all`"},
        {R"({"apply_to_all":true})", "missing field `choice`"},
        {R"({})", "missing field `choice`"},
        {R"({"choice":"skip","apply_to_all":true})",
         "unknown variant `skip`, expected one of `Skip`, `KeepBoth`, `Replace`"},
        {R"({"choice":"Skip","apply_to_all":1})", "invalid type: integer `1`, expected a boolean"},
        {R"(["Skip"])", "invalid length 1, expected struct BatchAnswer with 2 elements"},
        {R"(["Skip",true,1])", "invalid length 3, expected fewer elements in array"},
        {R"("Skip")", "invalid type: string \"Skip\", expected struct BatchAnswer"},
        {R"({"choice":"Skip","choice":"Replace","apply_to_all":true})", "duplicate field `choice`"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_text<batch::BatchAnswer>(c.json).error(), c.message) << c.json;
}

TEST(WireSettings, Written) {
    settings::Settings s;
    const std::string options = default_options();
    std::string out;
    // The writer adds to the caller's string, so out is cleared before each later document, and
    // each document gets a writer of its own.
    dorvex_core::json::Writer w(out);
    ASSERT_TRUE(settings::write_settings(w, s).is_ok());
    // Used twice: for the settings written alone, and at the end of the test for the same settings
    // nested in a view.
    const std::string defaults_json =
        R"({"schema_version":1,"defaults":)" + options +
        R"(,"use_region_paper_size":false,"after_save":"ShowConfirmation","keep_original_extension":false,)"
        R"("keep_running":false,"last_paste_folder":null,"right_click":"NotAsked","ui_language":"System",)"
        R"("language_chosen":false})";
    EXPECT_EQ(out, defaults_json);

    // Quotes are allowed in a folder's name on Linux and have to be escaped in the JSON.
    s.last_paste_folder = std::filesystem::path("/home/u/Pasted \"1\"");
    s.ui_language = settings::UiLanguage::Es;
    settings::store::SettingsView view{s, settings::SettingsNotice::Recovered,
                                       dorvex_core::page::PageSize(dorvex_core::page::PageSize::A4)};
    out.clear();
    dorvex_core::json::Writer w2(out);
    ASSERT_TRUE(settings::write_settings_view(w2, view).is_ok());
    EXPECT_NE(
        out.find(
            R"("last_paste_folder":"/home/u/Pasted \"1\"","right_click":"NotAsked","ui_language":"Es",)"),
        std::string::npos)
        << out;
    EXPECT_TRUE(out.starts_with(R"({"settings":{"schema_version":1,)")) << out;
    // The notice and the paper size of the region follow the settings and are not part of them.
    EXPECT_TRUE(out.ends_with(R"("language_chosen":false},"notice":"Recovered","region_page_size":"A4"})"))
        << out;

    view.notice.reset();
    // Back to the built-in settings, so that the nested object has to equal the text written
    // without a view.
    view.settings = settings::Settings{};
    out.clear();
    dorvex_core::json::Writer w3(out);
    ASSERT_TRUE(settings::write_settings_view(w3, view).is_ok());
    EXPECT_EQ(out, R"({"settings":)" + defaults_json + R"(,"notice":null,"region_page_size":"A4"})");
}

TEST(WireSettings, PasteFolderThatIsNotUtf8) {
    settings::Settings s;
    // The byte 0xff never occurs in valid UTF-8, so this path can't be put into a JSON string.
    s.last_paste_folder = std::filesystem::path("/home/\xff");
    // The bracket stands for text written earlier. After the failure it has to be all that is
    // left, so a caller never finds half of a settings object in its string.
    std::string out = "[";
    dorvex_core::json::Writer w(out);
    const auto written = settings::write_settings(w, s);
    ASSERT_TRUE(written.is_err());
    EXPECT_EQ(written.error(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(out, "[");
}

TEST(WireSettings, Read) {
    // Empty: the built-in settings.
    EXPECT_EQ(*read_text<settings::Settings>("{}"), settings::Settings{});
    // A member Settings doesn't have is read as if it were not there.
    const settings::Settings s = *read_text<settings::Settings>(
        R"({"theme":"dark","keep_running":true,"last_paste_folder":"/p","right_click":"Enabled",)"
        R"("defaults":{"tab_width":8},"ui_language":"Es","zz":{"a":[1,2]}})");
    // Built from the defaults, so the comparison also proves that members missing from the text,
    // including the other options under "defaults", keep their built-in values.
    settings::Settings expected;
    expected.keep_running = true;
    expected.last_paste_folder = std::filesystem::path("/p");
    expected.right_click = settings::RightClick::Enabled;
    expected.defaults.tab_width = 8;
    expected.ui_language = settings::UiLanguage::Es;
    EXPECT_EQ(s, expected);
    // An explicit null is accepted and means no folder, the same as leaving the member out.
    EXPECT_FALSE(read_text<settings::Settings>(R"({"last_paste_folder":null})")->last_paste_folder);

    struct Case {
        const char* json;
        const char* message;
    };
    // An unknown member is ignored at the top level but refused inside "defaults". An array is
    // refused here, although BatchAnswer accepts one. The -1 is an integer, so its type is right
    // and its range is not: hence "invalid value" and not "invalid type".
    const Case cases[] = {
        {R"({"ui_language":"es"})", "unknown variant `es`, expected one of `System`, `En`, `Es`"},
        {R"({"keep_running":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
        {R"({"defaults":{"tab":4}})", nullptr},
        {R"({"keep_running":true,"keep_running":false})", "duplicate field `keep_running`"},
        {R"([])", "invalid type: sequence, expected struct Settings"},
        {R"({"schema_version":-1})", "invalid value: integer `-1`, expected u32"},
    };
    for (const Case& c : cases) {
        const auto r = read_text<settings::Settings>(c.json);
        ASSERT_TRUE(r.is_err()) << c.json;
        // A null message marks the case whose real message goes on to list the option names; just
        // its beginning is compared.
        if (c.message)
            EXPECT_EQ(r.error(), c.message) << c.json;
        else
            EXPECT_TRUE(r.error().starts_with("unknown field `tab`, expected one of `page_size`"))
                << r.error();
    }
}

TEST(WireDescriptions, EachTypeOnceWithItsForm) {
    // Referencing a type also brings in the types it is made of, which is why later lookups find
    // types that are never referenced here by name.
    dorvex_core::describe::TypeCollection c;
    c.reference<info::JobInfo>();
    c.reference<save::flow::SaveOutcome>();
    c.reference<events::SaveProgressEvent>();
    c.reference<batch::BatchAnswer>();
    c.reference<save::flow::SaveDecision>();
    c.reference<settings::store::SettingsView>();
    c.reference<paste::PasteResult>();
    c.reference<paste::TextUpdate>();
    c.reference<readable::OptionsSet>();
    c.reference<intake::scan::IntakeProgress>();
    // Referenced again: nothing new.
    const std::size_t count = c.types().size();
    c.reference<info::JobInfo>();
    // FileView is already there as part of JobInfo, so asking for it directly must not add it a
    // second time.
    c.reference<files::FileView>();
    EXPECT_EQ(c.types().size(), count);
    // Module and name together identify a type, so the same name in two modules would not count as
    // a repeat.
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& t : c.types())
        EXPECT_TRUE(seen.emplace(t.module, t.name).second) << t.module << "::" << t.name;

    using dorvex_core::describe::Definition;
    const auto* job_id = c.find("dorvex_engine::ids", "JobId");
    ASSERT_TRUE(job_id);
    EXPECT_EQ(job_id->definition.shape, Definition::Shape::Tuple);
    // This is what tells a reader of the description that an id is a bare number on the wire, as
    // the first test shows it.
    EXPECT_TRUE(job_id->definition.attributes.transparent);
    ASSERT_EQ(job_id->definition.unnamed.size(), 1u);
    EXPECT_EQ(job_id->definition.unnamed[0].bits, 32);
    ASSERT_TRUE(c.find("dorvex_engine::ids", "FileId"));
    ASSERT_TRUE(c.find("dorvex_engine::ids", "Rev"));
    EXPECT_EQ(c.find("dorvex_engine::ids", "FileId")->definition.attributes,
              c.find("dorvex_engine::ids", "Rev")->definition.attributes);

    const auto* info = c.find("dorvex_engine::info", "JobInfo");
    ASSERT_TRUE(info);
    std::vector<std::string> keys;
    // The order of the keys matters: it is the order in which the members stand in the JSON of
    // FolderJobInfo, so a new member of JobInfo needs its place in both.
    for (const auto& f : info->definition.fields) keys.push_back(f.wire_name);
    EXPECT_EQ(keys, (std::vector<std::string>{"job", "mode", "files", "selected", "doc", "file_name", "kind",
                                              "options", "rev", "output", "auto_page_numbers", "rendered",
                                              "failed", "skipped", "busy", "paste", "large", "scan"}));
    // The tag is the member that says which alternative follows. It is "status" for all of these
    // but the progress, which uses "phase", as the written forms above do.
    for (const auto& [module, name, tag] :
         {std::tuple{"dorvex_engine::save::flow", "SaveOutcome", "status"},
          std::tuple{"dorvex_engine::files", "FileOutcome", "status"},
          std::tuple{"dorvex_engine::paste", "PasteResult", "status"},
          std::tuple{"dorvex_engine::intake::scan", "IntakeProgress", "phase"}}) {
        const auto* t = c.find(module, name);
        ASSERT_TRUE(t) << name;
        EXPECT_EQ(t->definition.attributes.tag, tag) << name;
    }
    const auto* error_view = c.find("dorvex_engine::events", "ErrorView");
    ASSERT_TRUE(error_view);
    // Checks both directions at once: turn_off must be marked as having a default, and no other
    // member of the error view may be.
    for (const auto& f : error_view->definition.fields) EXPECT_EQ(f.default_, f.name == "turn_off") << f.name;
    // Matches the reader, which takes {} as the built-in settings.
    EXPECT_TRUE(c.find("dorvex_engine::settings", "Settings")->definition.attributes.default_);
    // Listed under the module dorvex_engine::settings, although the C++ type lives in
    // settings::store.
    EXPECT_TRUE(c.find("dorvex_engine::settings", "SettingsView"));
    EXPECT_TRUE(c.find("dorvex_engine::batch", "BatchChoice"));
    EXPECT_TRUE(c.find("dorvex_engine::files", "BatchSummary"));
    EXPECT_TRUE(c.find("dorvex_core::options", "ConvertOptions"));
}

}  // namespace
}  // namespace dorvex_engine
