// The save flow on the wire: each step's outcome, a batch's summary and
// progress, and the answers to the flow's questions.
#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_engine {
namespace {

using dorvex_core::describe::EnumBuilder;
using dorvex_core::describe::RecordBuilder;
using dorvex_core::describe::unit_enum;

// Joins several lambdas into one callable for std::visit. The using line brings each base's call
// operator into one overload set; without it a call would be ambiguous between the bases.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the braces at the call deduce the lambdas' types, which have no names that could be written
// as template arguments.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

namespace save::flow {

// The object is opened before the visit and closed after it, so each branch adds only its own
// fields next to status. A Failed outcome, for example, becomes {"status":"Failed","error":{...}},
// with no further object around the error.
void write_json(wire::Writer& w, const SaveOutcome& outcome) {
    w.begin_object();
    // None of the lambdas is generic, so a new alternative of SaveOutcome without its own branch
    // here doesn't compile. The same new alternative also needs an entry in describe_type below,
    // which the compiler doesn't ask for.
    std::visit(Overloaded{
                   [&](const Saved& s) {
                       w.field("status", "Saved").field("file_name", s.file_name).field("path", s.path);
                   },
                   [&](const NeedsDecision& d) {
                       // The status strings are the variant names given to EnumBuilder below,
                       // letter for letter. A reader tells the outcomes apart by this string
                       // alone, so renaming one means changing both places.
                       w.field("status", "NeedsDecision")
                           .field("kind", d.kind)
                           .field("file_name", d.file_name)
                           .field("folder", d.folder)
                           .field("folder_name", d.folder_name)
                           .field("keep_both_name", d.keep_both_name)
                           .field("batch", d.batch);
                   },
                   [&](const Failed& f) { w.field("status", "Failed").field("error", f.error); },
                   [&](const Finished& f) { w.field("status", "Finished").field("summary", f.summary); },
               },
               outcome);
    w.end_object();
}

// While the third file of five is being asked about, done is 2 and total is 5. At most two files
// come after it, so remaining is between 0 and 2.
void write_json(wire::Writer& w, const BatchAsk& a) {
    w.begin_object()
        .field("done", a.done)
        .field("total", a.total)
        .field("remaining", a.remaining)
        .end_object();
}

// Each variant lists the fields that its branch in write_json writes, and the tag names the member
// that holds the variant. The tag here and the key written first in each branch must be the same
// word.
wire::NamedType describe_type(wire::TypeTag<SaveOutcome>, wire::TypeCollection& c) {
    return EnumBuilder(c, "SaveOutcome", "dorvex_engine::save::flow", "What a save step ended in.")
        .fields("Saved", "The PDF is written; `path` is for display only.",
                {c.field<std::string>("file_name"), c.field<std::string>("path")})
        .fields("NeedsDecision",
                "The person must choose before the flow goes on; the answer goes to job_save_with (a batch's "
                "to job_save_answer).",
                {c.field<DecisionKind>("kind"), c.field<std::string>("file_name"),
                 c.field<std::string>("folder", "The target folder's full display path, and its own name."),
                 c.field<std::string>("folder_name"),
                 c.field<std::optional<std::string>>(
                     "keep_both_name", "What Keep Both would save the new PDF as; absent for Unwritable."),
                 c.field<std::optional<BatchAsk>>("batch", "Present while several files are saved.")})
        .fields("Failed", "Nothing was written and nothing was left behind.",
                {c.field<events::ErrorView>("error")})
        .fields("Finished", "A batch save ended; the summary holds every file's outcome.",
                {c.field<files::BatchSummary>("summary")})
        .tag("status")
        .build();
}

// The texts carry no enumerator names: their position ties them to the values. A value put in the
// middle of DecisionKind needs its text at the same place in this list, or the texts after it
// describe the wrong question.
wire::NamedType describe_type(wire::TypeTag<DecisionKind>, wire::TypeCollection& c) {
    return unit_enum<DecisionKind>(
        c, "DecisionKind", "dorvex_engine::save::flow", "The questions the save flow asks.",
        {"A file with the PDF's name exists in the target folder: Keep Both, Replace, or "
         "Cancel.",
         "The target folder can't be written: Choose Folder…, or Cancel.",
         "The file that is being replaced is open in another app: Try Again, Keep Both, "
         "or Cancel."});
}

wire::NamedType describe_type(wire::TypeTag<BatchAsk>, wire::TypeCollection& c) {
    return RecordBuilder(c, "BatchAsk", "dorvex_engine::save::flow",
                         "Where a batch save stands when it asks.")
        .field<std::uint32_t>("done", "Files handled before the file that the question is about, and in all.")
        .field<std::uint32_t>("total")
        .field<std::uint32_t>("remaining",
                              "Files after this one that \"Do this for all remaining files\" would cover.")
        .build();
}

// No texts for the single values are passed, only the one for the whole type.
wire::NamedType describe_type(wire::TypeTag<SaveDecision>, wire::TypeCollection& c) {
    return unit_enum<SaveDecision>(c, "SaveDecision", "dorvex_engine::save::flow",
                                   "An answer to a DecisionKind question; Cancel needs no call.");
}

}  // namespace save::flow

namespace files {

// Works as the writer of SaveOutcome does, but the variant sits in the member value of a struct,
// so the visit goes to outcome.value. NotSaved has no data and gives just {"status":"NotSaved"}.
void write_json(wire::Writer& w, const FileOutcome& outcome) {
    w.begin_object();
    std::visit(
        Overloaded{
            [&](const FileOutcome::Saved& s) {
                w.field("status", "Saved").field("file_name", s.file_name).field("path", s.path);
            },
            [&](const FileOutcome::Failed& f) { w.field("status", "Failed").field("error", f.error); },
            [&](const FileOutcome::Skipped& s) { w.field("status", "Skipped").field("reason", s.reason); },
            [&](const FileOutcome::NotSaved&) { w.field("status", "NotSaved"); },
        },
        outcome.value);
    w.end_object();
}

// The outcome is nested under its own key and not merged into this object, so its status and
// file_name can't collide with id and name.
void write_json(wire::Writer& w, const FileResult& r) {
    w.begin_object().field("id", r.id).field("name", r.name).field("outcome", r.outcome).end_object();
}

// The counts are written as the summary holds them and aren't counted again from files. Code that
// changes a file's outcome must therefore keep its count in step.
void write_json(wire::Writer& w, const BatchSummary& s) {
    w.begin_object()
        .field("saved", s.saved)
        .field("failed", s.failed)
        .field("skipped", s.skipped)
        .field("not_saved", s.not_saved)
        .field("cancelled", s.cancelled)
        .field("files", s.files)
        .end_object();
}

// Unlike the Saved of a single save, this one stands inside a list of files. The statuses Saved
// and Failed have the same fields in both types, while Skipped and NotSaved exist only here.
wire::NamedType describe_type(wire::TypeTag<FileOutcome>, wire::TypeCollection& c) {
    return EnumBuilder(c, "FileOutcome", "dorvex_engine::files", "How one file of a batch save ended.")
        .fields("Saved", "", {c.field<std::string>("file_name"), c.field<std::string>("path")})
        .fields("Failed", "", {c.field<events::ErrorView>("error")})
        .fields("Skipped",
                "Not converted: the file can't be converted and `reason` says why, or the person chose Skip "
                "and `reason` is absent.",
                {c.field<std::optional<events::ErrorView>>("reason")})
        .unit("NotSaved", "The batch was cancelled before it got to this file.")
        .tag("status")
        .build();
}

wire::NamedType describe_type(wire::TypeTag<FileResult>, wire::TypeCollection& c) {
    return RecordBuilder(c, "FileResult", "dorvex_engine::files")
        .field<ids::FileId>("id")
        .field<std::string>("name")
        .field<FileOutcome>("outcome")
        .build();
}

// Lists the four counts separately because no total is sent; a reader gets the number of files
// from the length of files.
wire::NamedType describe_type(wire::TypeTag<BatchSummary>, wire::TypeCollection& c) {
    return RecordBuilder(c, "BatchSummary", "dorvex_engine::files",
                         "The end of a batch save: the counts and every file's outcome, in list order.")
        .field<std::uint32_t>("saved")
        .field<std::uint32_t>("failed")
        .field<std::uint32_t>("skipped")
        .field<std::uint32_t>("not_saved")
        .field<bool>("cancelled")
        .field<std::vector<FileResult>>("files")
        .build();
}

}  // namespace files

namespace events {

// Both current and file are optional and say different things: current is the file being saved
// now, and file is the row that has just changed. They needn't name the same file.
void write_json(wire::Writer& w, const SaveProgressEvent& e) {
    w.begin_object()
        .field("job", e.job)
        .field("done", e.done)
        .field("total", e.total)
        .field("current", e.current)
        .field("file", e.file)
        .end_object();
}

wire::NamedType describe_type(wire::TypeTag<SaveProgressEvent>, wire::TypeCollection& c) {
    return RecordBuilder(c, "SaveProgressEvent", "dorvex_engine::events",
                         "A batch save moved on: `done` of `total` files handled, `current` being saved now "
                         "(none at the end), and the row that changed.")
        .field<ids::JobId>("job")
        .field<std::uint32_t>("done")
        .field<std::uint32_t>("total")
        .field<std::optional<ids::FileId>>("current")
        .field<std::optional<files::FileView>>("file")
        .build();
}

}  // namespace events

namespace batch {

// Accepts an answer as an object with named members or as an array in field order. A failed read
// can leave out partly filled, since choice is stored before apply_to_all is looked at, so a
// caller must not use it then.
void read_json(const wire::Value& v, BatchAnswer& out) {
    namespace json = dorvex_core::json;
    // The position in this array is the index that the lambda below receives, for both input
    // forms. The order is thus part of the array form: choice first, then apply_to_all.
    static constexpr std::array<std::string_view, 2> KEYS{"choice", "apply_to_all"};
    // Index 0 is choice and any other index is taken as apply_to_all. That holds while there are
    // two keys; a third needs its own branch.
    const auto field = [&](std::size_t i, const wire::Value& member) {
        if (i == 0)
            json::read_json(member, out.choice);
        else
            out.apply_to_all = json::read_bool(member);
    };
    // For the array form the count must be exactly two, and it is checked in two places: too few
    // inside the loop, too many after it.
    if (v.is_array()) {
        // Both, in field order.
        for (std::size_t i = 0; i < KEYS.size(); ++i) {
            // The check must come before v[i], and the code counts on invalid_length not
            // returning. An array with one element passes for i = 0 and is refused at i = 1; an
            // empty one is refused at once.
            if (i >= v.size()) json::invalid_length(v.size(), "struct BatchAnswer with 2 elements");
            field(i, v[i]);
        }
        // Reached only after both elements were read, so an array of three with a bad choice is
        // refused for the choice and not for its length.
        if (v.size() > KEYS.size()) json::invalid_length(v.size(), "fewer elements in array");
        return;
    }
    // As arrays have returned by now, this refuses numbers, strings, null and the other plain
    // values.
    if (!v.is_object()) json::invalid_type(v, "struct BatchAnswer");
    json::read_variant_fields(v, KEYS, field);
}

// The second value has no text, and the empty string keeps its place. Without it the third text
// would move to the second value.
wire::NamedType describe_type(wire::TypeTag<BatchChoice>, wire::TypeCollection& c) {
    return unit_enum<BatchChoice>(c, "BatchChoice", "dorvex_engine::batch",
                                  "An answer to a batch's question.",
                                  {"Leave this file unsaved and go on with the next.", "",
                                   "Replace the existing file (a collision), or try again (a file in use)."});
}

// Field order matters more here than in types that are only written: it has to agree with KEYS
// above, because the array form has no names.
wire::NamedType describe_type(wire::TypeTag<BatchAnswer>, wire::TypeCollection& c) {
    return RecordBuilder(c, "BatchAnswer", "dorvex_engine::batch")
        .field<BatchChoice>("choice")
        .field<bool>("apply_to_all",
                     "Do this for all remaining files: the same choice holds for the remaining files of the "
                     "batch that meet the same question; meant for collisions only.")
        .build();
}

}  // namespace batch

}  // namespace dorvex_engine
