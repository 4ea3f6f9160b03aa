// The identifiers, the job and file views, an options change, a new Paste,
// the scan section and the intake's progress on the wire.
#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_engine {
namespace {

using dorvex_core::describe::EnumBuilder;
using dorvex_core::describe::RecordBuilder;
using dorvex_core::describe::TupleBuilder;
using dorvex_core::describe::unit_enum;

// JobId, FileId and Rev share one definition: a transparent u32.
wire::NamedType id_type(wire::TypeCollection& c, std::string name, std::string description) {
    // One u32 field marked transparent describes a bare number, which is what the id writers below
    // emit. A builder without `transparent()` would no longer match them. `name` and `description`
    // are taken by value and moved on, so neither may be read after this statement.
    return TupleBuilder(c, std::move(name), "dorvex_engine::ids", std::move(description))
        .field<std::uint32_t>()
        .transparent()
        .build();
}

}  // namespace

namespace ids {

// An id is written as a plain number with no object around it: a JobId with value 7 becomes `7`.
// This has to stay in step with the transparent definition that `id_type` builds.
void write_json(wire::Writer& w, JobId id) { w.unsigned_int(id.value); }
void write_json(wire::Writer& w, FileId id) { w.unsigned_int(id.value); }
void write_json(wire::Writer& w, Rev rev) { w.unsigned_int(rev.value); }
// JobId and FileId are also read back from the wire, through the same u32 reader; Rev has no
// reader beside them. The read assigns only `value`, so `out` has to be an existing object of the
// caller's.
void read_json(const wire::Value& v, JobId& out) { out.value = dorvex_core::json::read_u32(v); }
void read_json(const wire::Value& v, FileId& out) { out.value = dorvex_core::json::read_u32(v); }

wire::NamedType describe_type(wire::TypeTag<JobId>, wire::TypeCollection& c) {
    return id_type(c, "JobId", "One open document (a job). Unique while the application runs.");
}
wire::NamedType describe_type(wire::TypeTag<FileId>, wire::TypeCollection& c) {
    // Since 0 is taken, a field that may also mean the merged document can't be a FileId. That is
    // why JobInfo describes `doc` as a plain u32 but `selected` as an optional FileId.
    return id_type(c, "FileId",
                   "One file in a job's list. Stable while the job is open, whatever the order of the list. "
                   "Numbered from 1, because 0 is the wire id of the job's merged document.");
}
wire::NamedType describe_type(wire::TypeTag<Rev>, wire::TypeCollection& c) {
    return id_type(
        c, "Rev",
        "A job's revision. It goes up on every change of what the job's document shows, its options "
        "included. 0 outside a job.");
}

}  // namespace ids

namespace files {

// The keys are string literals that nothing here ties to the members or to the description below.
// A field added, renamed or dropped here needs the same change in `describe_type`, or the front
// end's type no longer fits the data.
void write_json(wire::Writer& w, const FileView& f) {
    w.begin_object()
        .field("id", f.id)
        .field("name", f.name)
        .field("folder", f.folder)
        .field("kind", f.kind)
        .field("pages", f.pages)
        .field("data", f.data)
        .field("converts", f.converts)
        .field("output_name", f.output_name)
        .field("renamed", f.renamed)
        .field("status", f.status)
        .field("reason", f.reason)
        .end_object();
}

// The field types are spelled out by hand and not deduced from FileView's members. When a member
// changes its type, for instance from a plain to an optional value, the template argument here has
// to change with it. The fields are listed in the order in which `write_json` emits them.
wire::NamedType describe_type(wire::TypeTag<FileView>, wire::TypeCollection& c) {
    return RecordBuilder(c, "FileView", "dorvex_engine::files", "One row of the file list.")
        .field<ids::FileId>("id")
        .field<std::string>("name", "The file's name as the list shows it.")
        .field<std::optional<std::string>>("folder",
                                           "In a job made from folders, the folders the file is listed "
                                           "under, between the scanned folder and "
                                           "the file; absent at the top of the scanned folder and for a file "
                                           "outside any folder. Consecutive "
                                           "rows with equal `folder` are grouped under one heading.")
        .field<std::optional<dorvex_core::SourceKind>>(
            "kind", "The file's input kind; absent when the file was skipped before its kind was known.")
        .field<std::optional<std::uint32_t>>("pages", "An added PDF's page count; absent for other files.")
        .field<std::optional<dorvex_core::code_langs::DataFormat>>(
            "data", "For a data file, its data format as judged from its extension; absent for other files.")
        .field<bool>(
            "converts",
            "The file becomes a PDF, or part of one, in the job's mode: false for a file that can't be "
            "converted, and for a PDF file in any mode but Merge.")
        .field<std::string>("output_name",
                            "The name of the PDF it is saved as in Separate mode, with \".pdf\".")
        .field<bool>("renamed", "The person renamed this output.")
        .field<FileStatus>("status", "The row's status chip.")
        .field<std::optional<events::ErrorView>>("reason",
                                                 "Why the file failed or was skipped; absent otherwise.")
        .build();
}

// The texts carry no status names, so they can only be matched by their place in the list. The one
// about `reason` is the fifth entry: a status inserted ahead of it needs an entry of its own, or
// the text ends up on the wrong status.
wire::NamedType describe_type(wire::TypeTag<FileStatus>, wire::TypeCollection& c) {
    return unit_enum<FileStatus>(
        c, "FileStatus", "dorvex_engine::files", "A row's status chip.",
        {"", "", "", "",
         "The file can't be converted, or the person skipped it while saving; the row's "
         "`reason` says why."});
}

// The three texts are matched by position as well, so reordering JobMode's values means reordering
// these lines.
wire::NamedType describe_type(wire::TypeTag<JobMode>, wire::TypeCollection& c) {
    return unit_enum<JobMode>(
        c, "JobMode", "dorvex_engine::files", "How a job turns its files into PDFs.",
        {"One file, one PDF.", "One PDF per file, each saved next to its original by default.",
         "One combined PDF, with a bookmark per file."});
}

}  // namespace files

namespace info {

namespace {

// Shared body of `write_json` and `info_json`, so that both give the same JSON for the same job.
// `exists_at` may be null; it isn't used here but handed to the Output section's writer, which
// fills it in. It adds nothing to the JSON itself.
void write_info(wire::Writer& w, const JobInfo& i, std::size_t* exists_at) {
    w.begin_object()
        .field("job", i.job)
        .field("mode", i.mode)
        .field("files", i.files)
        .field("selected", i.selected)
        .field("doc", i.doc)
        .field("file_name", i.file_name)
        .field("kind", i.kind)
        .key("options");
    // The key is already written, so exactly one value has to follow in either branch. The
    // description declares `options` as always present, so a job without options sends a default
    // ConvertOptions and not a null.
    if (i.options)
        w.write(*i.options);
    else
        w.write(dorvex_core::options::ConvertOptions{});
    // The chain stops at the key because the Output section needs its three-argument writer, which
    // takes `exists_at` and can't be reached through `field`. The value must come directly after
    // this key.
    w.field("rev", i.rev).key("output");
    // The position it stores counts from the start of the writer's whole buffer, not from the
    // start of the `output` object, because the same writer is used for both.
    output::write_json(w, i.output, exists_at);
    // The chain picks up again inside the object opened at the top, since the Output section's
    // writer closes only its own object.
    w.field("auto_page_numbers", i.auto_page_numbers)
        .field("rendered", i.rendered)
        .field("failed", i.failed)
        .field("skipped", i.skipped)
        .field("busy", i.busy)
        .field("paste", i.paste)
        .field("large", i.large)
        .field("scan", i.scan)
        .end_object();
}

}  // namespace

// Passing null skips recording the position of `exists`, for callers that need just the JSON.
void write_json(wire::Writer& w, const JobInfo& i) { write_info(w, i, nullptr); }

// Serializes the job once and keeps the text together with the place of the output's `exists`
// value. With both at hand, that one value can be found in `text` without parsing it. Its length
// varies, `true` being four bytes and `false` five, so whatever follows it shifts when the value
// changes.
InfoJson info_json(const JobInfo& info, std::optional<std::string> target) {
    InfoJson kept;
    // `target` is only stored beside the text; it has no influence on the JSON.
    kept.target = std::move(target);
    {
        // The writer appends to `kept.text`, which is still empty here, so a position in the
        // writer's output is also an index into `kept.text`. The inner block ends the writer's
        // life before `kept` is returned, so no writer refers to the string once the caller owns
        // it.
        wire::Writer w(kept.text);
        write_info(w, info, &kept.exists_at);
    }
    return kept;
}

// Has to list the same keys as `write_info`, including `options` and `output`, which are written
// there outside the `field` chain. The optional fields are those a job may lack; `options` isn't
// one of them, because the writer falls back to the defaults.
wire::NamedType describe_type(wire::TypeTag<JobInfo>, wire::TypeCollection& c) {
    return RecordBuilder(c, "JobInfo", "dorvex_engine::info",
                         "What the front end needs to show a job; `rendered` or `failed` holds the active "
                         "document's latest published outcome, so that a window that missed the render event "
                         "still catches up by asking for the job's info.")
        .field<ids::JobId>("job")
        .field<files::JobMode>("mode")
        .field<std::vector<files::FileView>>("files")
        .field<std::optional<ids::FileId>>("selected", "The file selected in the list; absent when none is.")
        .field<std::uint32_t>(
            "doc",
            "The document the preview shows: the selected file's id, or 0 for the merged PDF "
            "(MERGED_DOC).")
        .field<std::string>("file_name",
                            "The selected (or first) file's name, for the window title; for a job made from "
                            "one folder, the folder's name.")
        .field<dorvex_core::SourceKind>("kind", "The input kind of the selected (or first) file.")
        .field<dorvex_core::options::ConvertOptions>("options",
                                                     "The latest requested options; the defaults when the "
                                                     "job was opened.")
        .field<ids::Rev>("rev", "The latest requested revision.")
        .field<output::OutputView>("output", "Where Save writes: what the Output section shows.")
        .field<bool>("auto_page_numbers",
                     "What Auto of the option page_numbers means for this job: false when `kind` is Image.")
        .field<std::optional<events::RenderedEvent>>(
            "rendered", "The newest published successful render of the active document.")
        .field<std::optional<events::RenderFailedEvent>>(
            "failed", "The newest published failed render of the active document.")
        .field<std::optional<events::ErrorView>>(
            "skipped", "Present when the selected file can't be converted: why not. The preview says so.")
        .field<bool>("busy", "A batch save is running or waiting for an answer.")
        .field<std::optional<paste::PasteInfo>>("paste", "Present for a job made from pasted text.")
        .field<std::optional<large::LargeQuestion>>(
            "large",
            "Present while large files wait for the person's answer; nothing renders before it is given.")
        .field<std::optional<folder::ScanView>>(
            "scan", "Present for a job made from folders: the scan section shown above the list.")
        .build();
}

}  // namespace info

namespace readable {

// `info` goes through JobInfo's own writer, so when it is set the whole job is sent, not just the
// question.
void write_json(wire::Writer& w, const OptionsSet& s) {
    w.begin_object().field("rev", s.rev).field("info", s.info).end_object();
}

// The question itself is found in the `large` field of the nested JobInfo; this record has no
// separate field for it.
wire::NamedType describe_type(wire::TypeTag<OptionsSet>, wire::TypeCollection& c) {
    return RecordBuilder(
               c, "OptionsSet", "dorvex_engine::readable",
               "What an options change did: its revision, and the job's info when files wait for the "
               "large-file question (a Readable view can ask first), so that the front end can show "
               "the question.")
        .field<ids::Rev>("rev", "The revision that the change requested.")
        .field<std::optional<info::JobInfo>>(
            "info", "The job's info when the change leaves files waiting for the large-file question.")
        .build();
}

}  // namespace readable

namespace paste {

// Writes `{"status":"Replaced","job":…}` or `{"status":"ConfirmReplace"}`. The front end tells the
// two apart by `status`, so `job` appears only in the first.
void write_json(wire::Writer& w, const PasteResult& r) {
    w.begin_object();
    // `get_if` gives null when the variant holds something else, and everything but Replaced is
    // then written as ConfirmReplace. A further alternative would compile and go out under that
    // name unless it gets a branch here.
    if (const auto* replaced = std::get_if<PasteResult::Replaced>(&r.value))
        w.field("status", "Replaced").field("job", replaced->job);
    else
        w.field("status", "ConfirmReplace");
    w.end_object();
}

// The tag's name and both variant names have to equal the strings that `write_json` puts under
// `status`; the compiler doesn't compare them.
wire::NamedType describe_type(wire::TypeTag<PasteResult>, wire::TypeCollection& c) {
    return EnumBuilder(c, "PasteResult", "dorvex_engine::paste", "What Paste in a paste job did.")
        .fields("Replaced", "The clipboard's text replaced the job's; `job` is the job's new state.",
                {c.field<info::JobInfo>("job")})
        .unit("ConfirmReplace",
              "The text was edited: the front end must ask before replacing it. Nothing was read from the "
              "clipboard.")
        .tag("status")
        .build();
}

}  // namespace paste

namespace folder {

// `kinds` is written as the view holds it, with no sorting here. The order that the description
// promises has to be made by whoever fills the view.
void write_json(wire::Writer& w, const ScanView& s) {
    w.begin_object().field("options", s.options).field("kinds", s.kinds).end_object();
}

wire::NamedType describe_type(wire::TypeTag<ScanView>, wire::TypeCollection& c) {
    return RecordBuilder(c, "ScanView", "dorvex_engine::folder", "The scan section above the file list.")
        .field<dorvex_core::scan::ScanOptions>("options", "The job's scan options.")
        .field<std::vector<dorvex_core::SourceKind>>(
            "kinds", "The kinds offered a checkbox under File types, in the order of the kind table.")
        .build();
}

}  // namespace folder

namespace intake::scan {

// The progress value has members for both stages, but only those of the current stage are written.
// While scanning with 12 files found, the result is `{"phase":"Scanning","found":12}`, and `done`
// and `total` are left out.
void write_json(wire::Writer& w, const IntakeProgress& p) {
    w.begin_object();
    // The member is called `stage` but its key on the wire is `phase`, which the tag in the
    // description has to match. A stage other than Scanning is written as Opening, so a new stage
    // needs its own branch.
    if (p.stage == IntakeProgress::Stage::Scanning)
        w.field("phase", "Scanning").field("found", p.found);
    else
        w.field("phase", "Opening").field("done", p.done).field("total", p.total);
    w.end_object();
}

// Each variant lists just the counters that the writer sends for it, so the front end can't read
// `found` while files are being opened.
wire::NamedType describe_type(wire::TypeTag<IntakeProgress>, wire::TypeCollection& c) {
    return EnumBuilder(c, "IntakeProgress", "dorvex_engine::intake::scan",
                       "Where opening a selection stands, for the spinner.")
        .fields("Scanning", "Found {count} files…", {c.field<std::uint32_t>("found")})
        .fields("Opening", "Opening {done} of {total}…",
                {c.field<std::uint32_t>("done"), c.field<std::uint32_t>("total")})
        .tag("phase")
        .build();
}

}  // namespace intake::scan

}  // namespace dorvex_engine
