// A finished or failed render, the facts of its source and the errors the
// user is shown, on the wire.
#include <bit>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_engine {
namespace {

using dorvex_core::describe::RecordBuilder;

// Compares the bits, not the values: 0.0 and -0.0 are equal under == yet differ here, and a NaN
// matches a NaN with the same bits, which == never allows. Two sizes that pass can therefore share
// one text.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The pages of a document mostly share one size: a run of equal pages is
// written once and copied.
void write_pages(wire::Writer& w, const std::vector<convert::PageInfo>& pages) {
    // One buffer holds the text of the current run's page and is copied for each page of the run.
    // For an empty vector the loop doesn't run and the result is an empty array.
    w.begin_array();
    std::string last;
    // Points at the page whose text is in the buffer, and is null until the first page is
    // formatted. It borrows from the vector, which isn't changed during the loop.
    const convert::PageInfo* prev = nullptr;
    for (const convert::PageInfo& p : pages) {
        // Only the page just before counts, not the sizes seen earlier. For sizes A, A, B, A the
        // numbers are formatted three times: for the first A, for B and for the last A. Width and
        // height must both match, so a landscape page after a portrait one of the same paper
        // starts a new run.
        if (!prev || !same_bits(prev->w_pt, p.w_pt) || !same_bits(prev->h_pt, p.h_pt)) {
            // The string is emptied before the nested writer gets it, so that it holds the object
            // of this one page and nothing of the run before.
            last.clear();
            wire::Writer one(last);
            one.write(p);
            prev = &p;
        }
        // Runs for each page, whether its text is new or reused, so the array has one entry per
        // page and an entry's position is the page's position.
        w.raw(last);
    }
    w.end_array();
}

}  // namespace

namespace events {

// The names and their order match the fields in describe_type for RenderedEvent below. The two
// lists are kept in step by hand: a field added to one needs its entry in the other, or the
// described type and the written text differ.
void write_json(wire::Writer& w, const RenderedEvent& e) {
    // The chain ends on a bare key because the page list goes through write_pages and not through
    // field(). The value has to follow its key at once, so nothing may be written between these
    // two statements.
    w.begin_object().field("job", e.job).field("doc", e.doc).field("rev", e.rev).key("pages");
    write_pages(w, e.pages);
    w.field("warnings", e.warnings)
        .field("source", e.source)
        .field("images", e.images)
        .field("title", e.title)
        .end_object();
}

// Job, doc and rev have the same names as in RenderedEvent, so a failure is matched to its
// revision in the same way as a success. The error is an object of its own inside this one.
void write_json(wire::Writer& w, const RenderFailedEvent& e) {
    w.begin_object()
        .field("job", e.job)
        .field("doc", e.doc)
        .field("rev", e.rev)
        .field("error", e.error)
        .end_object();
}

// The words appear twice: message and hint hold one language, while texts holds a list with a
// language on each entry. A reader can thus change language without waiting for a new event.
void write_json(wire::Writer& w, const ErrorView& e) {
    w.begin_object()
        .field("kind", e.kind)
        .field("code", e.code)
        .field("message", e.message)
        .field("detail", e.detail)
        .field("hint", e.hint)
        .field("turn_off", e.turn_off)
        .field("texts", e.texts)
        .end_object();
}

// The language travels with the words, so a reader can pick its entry by lang and needn't rely on
// a position in the list.
void write_json(wire::Writer& w, const ErrorText& t) {
    w.begin_object().field("lang", t.lang).field("message", t.message).field("hint", t.hint).end_object();
}

// The tag parameter has no name because its value is never read: its type alone selects this
// overload. The template argument of each field states the type on the wire, and the string must
// be the name that write_json uses.
wire::NamedType describe_type(wire::TypeTag<RenderedEvent>, wire::TypeCollection& c) {
    return RecordBuilder(c, "RenderedEvent", "dorvex_engine::events",
                         "A revision was rendered and is the newest; its pages can be requested.")
        .field<ids::JobId>("job", "The job that was rendered.")
        .field<std::uint32_t>("doc", "Which document of the job: a file's id, or 0 for the merged PDF.")
        .field<ids::Rev>("rev", "The revision that was rendered.")
        .field<std::vector<convert::PageInfo>>("pages",
                                               "The size of each page of the rendered PDF, in page order.")
        .field<std::vector<dorvex_core::warning_view::WarningView>>(
            "warnings", "The recoverable problems this render found.")
        .field<source::SourceFacts>(
            "source",
            "How the source was read: the kind it was read as, the detected encoding, "
            "the text style and the choices that Auto made.")
        .field<std::optional<convert::ImagesReduced>>(
            "images", "The total image size before and after Reduce for sharing, when that option is on.")
        .field<std::string>(
            "title",
            "The title derived for the document; the options panel's Title field shows it until "
            "the user types a title.")
        .build();
}

wire::NamedType describe_type(wire::TypeTag<RenderFailedEvent>, wire::TypeCollection& c) {
    return RecordBuilder(c, "RenderFailedEvent", "dorvex_engine::events",
                         "The newest revision couldn't be rendered.")
        .field<ids::JobId>("job")
        .field<std::uint32_t>("doc")
        .field<ids::Rev>("rev")
        .field<ErrorView>("error")
        .build();
}

// The kind is a plain string on the wire, so the compiler can't hold the classes listed in its
// text against the code; a new class has to be added to that text by hand.
wire::NamedType describe_type(wire::TypeTag<ErrorView>, wire::TypeCollection& c) {
    // The detail is always the English text: the field is a plain string.
    return RecordBuilder(
               c, "ErrorView", "dorvex_engine::events",
               "An error as the front end sees it, with the same fields as the application error of "
               "a failed command; `message` and `hint` are catalogue text; `hint` is always present "
               "(null when empty), so that the front end's type has a single shape.")
        .field<std::string>("kind",
                            "The error's broad class: io, invalid, unsupported, render, internal, busy or "
                            "cancelled.")
        .field<std::string>("code", "The error's code in the message catalogue, such as engine.render.")
        .field<std::string>("message", "The catalogue text of the code in the current interface language.")
        .field<std::string>("detail", "A technical detail in plain English.")
        .field<std::optional<std::string>>("hint",
                                           "The catalogue's hint for the code in the current language.")
        .field<error_standard::StandardSwitches>(
            "turn_off", "The PDF-standard switches that would fix the error; both false for any other error.")
        .field_default()
        .field<std::vector<ErrorText>>("texts",
                                       "The message and hint in every interface language, English first.")
        .build();
}

// The hint is optional here just as in ErrorView, so both places describe a missing hint in the
// same way.
wire::NamedType describe_type(wire::TypeTag<ErrorText>, wire::TypeCollection& c) {
    return RecordBuilder(c, "ErrorText", "dorvex_engine::events", "An error's words in one language.")
        .field<dorvex_core::i18n::Lang>("lang")
        .field<std::string>("message")
        .field<std::optional<std::string>>("hint")
        .build();
}

}  // namespace events

namespace convert {

// These two numbers are the whole text of a page, and they are what write_pages compares. A third
// member written here has to join that comparison, or a page could be given the copied value of
// the page before it.
void write_json(wire::Writer& w, const PageInfo& p) {
    w.begin_object().field("w_pt", p.w_pt).field("h_pt", p.h_pt).end_object();
}

// Both sizes are finished texts with their unit, so a reader shows them as they are; they aren't
// numbers to calculate with.
void write_json(wire::Writer& w, const ImagesReduced& i) {
    w.begin_object().field("before", i.before).field("after", i.after).end_object();
}

// The overload stands in the namespace of PageInfo, where lookup by argument finds it through
// TypeTag<PageInfo>. The other writers and descriptions here are grouped by namespace for the same
// lookup.
wire::NamedType describe_type(wire::TypeTag<PageInfo>, wire::TypeCollection& c) {
    return RecordBuilder(c, "PageInfo", "dorvex_engine::convert", "One page's size, in points.")
        .field<double>("w_pt", "Page width in points.")
        .field<double>("h_pt", "Page height in points.")
        .build();
}

wire::NamedType describe_type(wire::TypeTag<ImagesReduced>, wire::TypeCollection& c) {
    return RecordBuilder(c, "ImagesReduced", "dorvex_engine::convert",
                         "What Reduce for sharing did to a document's images, as the status line shows it.")
        .field<std::string>("before",
                            "Total size of the document's images before reduction, such as \"48 MB\".")
        .field<std::string>("after", "Total size after reduction, in the same form.")
        .build();
}

}  // namespace convert

namespace source {

// No field is chosen by kind here: whatever the facts hold is written. Which ones are set is
// decided where the facts are made, and for a merge in fold_facts.
void write_json(wire::Writer& w, const SourceFacts& f) {
    w.begin_object()
        .field("kind", f.kind)
        .field("detected_encoding", f.detected_encoding)
        .field("text_style", f.text_style)
        .field("pretty_json", f.pretty_json)
        .field("pretty_xml", f.pretty_xml)
        .field("table_delimiter", f.table_delimiter)
        .field("table_header", f.table_header)
        .field("data", f.data)
        .end_object();
}

// The delimiter is described as a string because JSON has no type for a single character.
wire::NamedType describe_type(wire::TypeTag<SourceFacts>, wire::TypeCollection& c) {
    return RecordBuilder(c, "SourceFacts", "dorvex_engine::source",
                         "What the front end shows about the document a render was made from.")
        .field<dorvex_core::SourceKind>("kind",
                                        "The kind the document was read as, after the option read_as.")
        .field<std::optional<std::string>>(
            "detected_encoding", "The encoding that automatic detection found; absent for pasted text.")
        .field<std::optional<dorvex_core::options::TextStyle>>("text_style",
                                                               "The style a Text document was set in.")
        .field<std::optional<bool>>("pretty_json",
                                    "Whether a JSON file is pretty-printed; absent for every other file.")
        .field<std::optional<bool>>("pretty_xml",
                                    "Whether an XML file is pretty-printed in Code view; absent for every "
                                    "other file.")
        .field<std::optional<std::string>>("table_delimiter",
                                           "A CSV or TSV file's delimiter, one character; absent for every "
                                           "other file.")
        .field<std::optional<bool>>("table_header",
                                    "Whether a CSV or TSV file's first row is its header; absent for every "
                                    "other file.")
        .field<std::optional<readable::DataFacts>>(
            "data", "For a data file: whether it has a Readable view, and the view shown.")
        .build();
}

}  // namespace source

namespace readable {

void write_json(wire::Writer& w, const DataFacts& f) {
    w.begin_object()
        .field("format", f.format)
        .field("readable", f.readable)
        .field("error_line", f.error_line)
        .field("view", f.view)
        .end_object();
}

// A missing error_line doesn't mean that the file has a Readable view, since text nested too
// deeply has no line either. A reader has to test readable for that.
wire::NamedType describe_type(wire::TypeTag<DataFacts>, wire::TypeCollection& c) {
    return RecordBuilder(c, "DataFacts", "dorvex_engine::readable",
                         "What the options panel shows about a data file's views.")
        .field<dorvex_core::code_langs::DataFormat>("format", "The data file's format.")
        .field<bool>("readable", "The file has a Readable view.")
        .field<std::optional<std::uint32_t>>(
            "error_line",
            "Where the text stops being valid, as a line number from 1; absent when the text is valid, and "
            "when it was refused only for being nested too deeply.")
        .field<dorvex_core::options::DataView>("view", "The view this render shows.")
        .build();
}

}  // namespace readable

namespace error_standard {

// The two flags are independent, and both can be true when both standards reported the problem.
void write_json(wire::Writer& w, const StandardSwitches& s) {
    w.begin_object().field("pdf_a", s.pdf_a).field("pdf_ua", s.pdf_ua).end_object();
}

wire::NamedType describe_type(wire::TypeTag<StandardSwitches>, wire::TypeCollection& c) {
    return RecordBuilder(
               c, "StandardSwitches", "dorvex_engine::error_standard",
               "The PDF-standard switches that the preview's error offers to turn off: the standards "
               "that reported the problem.")
        .field<bool>("pdf_a", "Archival (PDF/A-2b) reported the problem.")
        .field<bool>("pdf_ua", "Accessible, strict (PDF/UA-1) reported the problem.")
        .build();
}

}  // namespace error_standard

}  // namespace dorvex_engine
