// The Output section, a paste job's state and the large-file question on
// the wire.
#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_engine {
namespace {

using dorvex_core::describe::RecordBuilder;

}  // namespace

namespace output {

// Forwards to the overload below, so that the JSON is the same whether or not a caller asks for
// the position of `exists`.
void write_json(wire::Writer& w, const OutputView& v) { write_json(w, v, nullptr); }

// `exists_at` may be null. Otherwise it receives the place in the writer's output where the value
// of `exists` starts, which `info_json` keeps with its text.
void write_json(wire::Writer& w, const OutputView& v, std::size_t* exists_at) {
    w.begin_object()
        .field("name_input", v.name_input)
        .field("blocked", v.blocked)
        .field("file_name", v.file_name)
        .field("folder", v.folder)
        .field("folder_name", v.folder_name)
        .field("path", v.path)
        .key("exists");
    // This has to run after the key and before the value. If 412 bytes are in the buffer at this
    // point, 412 is stored and the next byte written has that index. Taken any earlier, the
    // position would point at or before the key.
    if (exists_at) *exists_at = w.out().size();
    // The value is written directly, not through `field`, because `field` would write key and
    // value in one go and leave no moment to take the position in between.
    w.boolean(v.exists).field("separate", v.separate).end_object();
}

// Writes the members as they are. That `folder` and `folder_name` are set or empty together isn't
// checked here, so the code that fills the view has to keep to it.
void write_json(wire::Writer& w, const SeparateView& v) {
    w.begin_object()
        .field("count", v.count)
        .field("folder", v.folder)
        .field("folder_name", v.folder_name)
        .field("mirror", v.mirror)
        .field("mirror_name", v.mirror_name)
        .end_object();
}

// `exists` is described like any other bool, since recording its position leaves no trace in the
// JSON. The promise that `path` ends with `file_name` is likewise kept by whoever fills the view:
// the writer sends both strings as given.
wire::NamedType describe_type(wire::TypeTag<OutputView>, wire::TypeCollection& c) {
    return RecordBuilder(c, "OutputView", "dorvex_engine::output",
                         "The Output section's content. Every path in it is for display only.")
        .field<std::string>("name_input",
                            "What the name field shows: the name as typed, blocked characters removed.")
        .field<std::optional<dorvex_core::naming::sanitize::BlockReason>>(
            "blocked", "Set when the last edit of the name lost characters, saying why.")
        .field<std::string>("file_name", "The name that will be saved, with .pdf.")
        .field<std::string>("folder", "The target folder's full path.")
        .field<std::string>("folder_name", "The target folder's own name.")
        .field<std::string>("path",
                            "The folder's path followed by `file_name`; it always ends with `file_name`.")
        .field<bool>("exists", "A file with this name is there already.")
        .field<std::optional<SeparateView>>(
            "separate", "In Separate mode, the folder line shown instead of the one name.")
        .build();
}

// `mirror` has three states: absent for a job without folders, otherwise true or false. It is
// therefore an optional bool, and a reader must not take absent for a choice of false in a job
// with folders.
wire::NamedType describe_type(wire::TypeTag<SeparateView>, wire::TypeCollection& c) {
    return RecordBuilder(
               c, "SeparateView", "dorvex_engine::output",
               "Separate mode's output: how many PDFs, and the one folder they all go to (none: each "
               "PDF next to its source file, or mirrored).")
        .field<std::uint32_t>("count", "How many PDFs will be written.")
        .field<std::optional<std::string>>("folder",
                                           "The full path of the one folder that all the PDFs go to.")
        .field<std::optional<std::string>>("folder_name",
                                           "That folder's own name; absent together with `folder`.")
        .field<std::optional<bool>>("mirror", "For a job with folders: whether Mirror is chosen.")
        .field<std::optional<std::string>>("mirror_name",
                                           "The name of Mirror's folder for a job of one folder.")
        .build();
}

}  // namespace output

namespace paste {

// `edited` and `unsaved` are independent, as they compare the text with different things. Text
// that was changed after pasting and then saved has `edited` true and `unsaved` false.
void write_json(wire::Writer& w, const PasteInfo& p) {
    w.begin_object()
        .field("edited", p.edited)
        .field("unsaved", p.unsaved)
        .field("image", p.image)
        .field("image_too", p.image_too)
        .end_object();
}

// `output` uses the two-argument writer, so no position of `exists` is recorded for this reply.
void write_json(wire::Writer& w, const TextUpdate& u) {
    w.begin_object().field("rev", u.rev).field("output", u.output).end_object();
}

wire::NamedType describe_type(wire::TypeTag<PasteInfo>, wire::TypeCollection& c) {
    return RecordBuilder(c, "PasteInfo", "dorvex_engine::paste",
                         "A paste job's state as the front end sees it.")
        .field<bool>("edited", "The text differs from what was pasted: a new Paste asks first.")
        .field<bool>("unsaved", "The text differs from what was last saved: closing the window asks first.")
        .field<bool>("image", "The paste is an image: there is no text to show or edit.")
        .field<bool>("image_too", "Text was pasted while an image was on the clipboard too.")
        .build();
}

// Both fields are always present, so an edit's reply carries the complete Output section and not
// only a changed name.
wire::NamedType describe_type(wire::TypeTag<TextUpdate>, wire::TypeCollection& c) {
    return RecordBuilder(c, "TextUpdate", "dorvex_engine::paste",
                         "The result of an edit to a paste job's text: the revision that renders it, and the "
                         "Output section, whose name follows the text's first heading.")
        .field<ids::Rev>("rev")
        .field<output::OutputView>("output")
        .build();
}

}  // namespace paste

namespace large {

// `size` is sent as ready-made text, while the other figures are numbers that the front end can
// format or compare itself.
void write_json(wire::Writer& w, const LargeQuestion& q) {
    w.begin_object()
        .field("files", q.files)
        .field("size", q.size)
        .field("pages", q.pages)
        .field("rows", q.rows)
        .end_object();
}

// `rows` is optional because it applies to a single table only. With one table of 90000 rows
// waiting, `files` is 1 and `rows` is 90000; with several files waiting, `rows` is unset and the
// wording rests on the other fields.
wire::NamedType describe_type(wire::TypeTag<LargeQuestion>, wire::TypeCollection& c) {
    return RecordBuilder(c, "LargeQuestion", "dorvex_engine::large",
                         "The question to ask before large files are rendered, worded by the front end from "
                         "these fields.")
        .field<std::uint32_t>("files", "How many files wait.")
        .field<std::string>("size", "Their total size, such as \"48 MB\".")
        .field<std::uint32_t>("pages", "About how many pages they make.")
        .field<std::optional<std::uint32_t>>("rows", "Set when one table waits: its row count.")
        .build();
}

}  // namespace large

}  // namespace dorvex_engine
