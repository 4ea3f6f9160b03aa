// The notebook reader, model, output helpers, emitter and size estimate.
#include "dorvex_emit/formats/notebook.hpp"

#include <string>

#include <gtest/gtest.h>

namespace dorvex_emit::formats::notebook {
namespace {

// The check doesn't stop the test, so a failed parse returns an empty Notebook and the result's
// value is never taken from an error. The error detail is read just in the error case, for the
// failure message.
Notebook parse_ok(std::string_view text) {
    auto r = parse_notebook(text);
    EXPECT_TRUE(r.is_ok()) << (r.is_err() ? read_error_detail(r.error()) : "");
    return r.is_ok() ? std::move(r).value() : Notebook{};
}

// The mirror of parse_ok: an unexpected success yields a default ReadError, and the caller's own
// comparisons then run against that. The message is cut to 80 characters because some inputs are
// megabytes long.
ReadError parse_err(std::string_view text) {
    auto r = parse_notebook(text);
    EXPECT_TRUE(r.is_err()) << text.substr(0, 80);
    return r.is_err() ? r.error() : ReadError{};
}

// Gives n opening brackets and then n closing ones: 2 gives [[]], arrays two levels deep.
std::string nested(std::size_t n) { return std::string(n, '[') + std::string(n, ']'); }

TEST(NotebookReader, Limits) {
    {
        // The byte order mark overwrites three of the spaces, so the buffer stays exactly one byte
        // over the limit. The reported size must be that full length, which shows that the mark
        // counts towards it.
        std::string big(MAX_NOTEBOOK_BYTES + 1, ' ');
        big.replace(0, 3, "\xEF\xBB\xBF");
        const ReadError e = parse_err(big);
        EXPECT_EQ(e.kind, ReadError::NotebookTooLarge);
        EXPECT_EQ(e.size, MAX_NOTEBOOK_BYTES + 1);
        EXPECT_EQ(e.number, MAX_NOTEBOOK_BYTES);
    }
    // A file that holds just the byte order mark has no JSON in it and counts as damaged, not as
    // an empty notebook.
    EXPECT_EQ(parse_err("\xEF\xBB\xBF").kind, ReadError::NotebookDamaged);
    // The expected counts fit one plus the opening brackets, opening braces and commas outside
    // strings. Here one brace, one bracket and one comma give 3 + 1 = 4.
    EXPECT_EQ(prescan_values(R"({"a":[1,2]})"), 4u);
    // An escaped quote keeps the string open and an escaped backslash doesn't escape the quote
    // after it, so the brackets and commas inside the strings add nothing: one brace, plus one, is
    // 2.
    EXPECT_EQ(prescan_values(R"({"a\"{[,":"x,\\"})"), 2u);
    EXPECT_EQ(prescan_values(R"("\\\\",)"), 2u);
    // A string that never ends swallows the rest of the text, so just the leading bracket counts.
    EXPECT_EQ(prescan_values(R"(["unterminated,{)"), 2u);
    // The limit is inclusive: 5,000,000 commas count as 5,000,001 values and are refused before
    // the JSON is judged, while one comma fewer gives 5,000,000, gets past the count and fails as
    // bad JSON.
    EXPECT_EQ(parse_err(std::string(5'000'000, ',')).kind, ReadError::NotebookTooComplex);
    EXPECT_EQ(parse_err(std::string(4'999'999, ',')).kind, ReadError::NotebookDamaged);
    // 127 levels parse (then fail the shape); 128 are refused as damaged.
    EXPECT_EQ(parse_err(nested(127)).text, "the file isn't a JSON object");
    EXPECT_NE(parse_err(nested(128)).text, "the file isn't a JSON object");
}

TEST(NotebookReader, Shape) {
    // An empty detail means that the error's text isn't compared, as the loop below tests for it
    // first.
    struct Case {
        std::string_view text;
        ReadError::Kind kind;
        std::uint64_t number;
        std::string_view detail;
    };
    // An old format is reported with its number, and with 3 where worksheets are present but
    // nbformat is missing or a string. With nbformat 4 the worksheets still make it old, and the
    // number stays 4. The values 3.0 and -1 aren't taken as old versions, so those files fail for
    // lack of a cells array instead.
    const Case cases[] = {
        {"[1]", ReadError::NotebookDamaged, 0, "the file isn't a JSON object"},
        {"\"x\"", ReadError::NotebookDamaged, 0, "the file isn't a JSON object"},
        {R"({"cells":[]} x)", ReadError::NotebookDamaged, 0, ""},
        {R"({"nbformat":3,"cells":[]})", ReadError::NotebookOldFormat, 3, ""},
        {R"({"worksheets":[]})", ReadError::NotebookOldFormat, 3, ""},
        {R"({"nbformat":4,"worksheets":[]})", ReadError::NotebookOldFormat, 4, ""},
        {R"({"nbformat":"3","worksheets":[]})", ReadError::NotebookOldFormat, 3, ""},
        {R"({"nbformat":3.0,"cells":{}})", ReadError::NotebookDamaged, 0, "the file has no cells"},
        {R"({"nbformat":-1})", ReadError::NotebookDamaged, 0, "the file has no cells"},
    };
    for (const Case& c : cases) {
        const ReadError e = parse_err(c.text);
        EXPECT_EQ(e.kind, c.kind) << c.text;
        EXPECT_EQ(e.number, c.number) << c.text;
        if (!c.detail.empty()) EXPECT_EQ(e.text, c.detail) << c.text;
    }
    // A blank title counts as none, and a blank kernelspec language gives way to the trimmed
    // language_info name. White space after the closing brace is accepted, unlike the stray x in
    // the cases above.
    const Notebook nb = parse_ok(
        "{\"cells\":[], \"metadata\":{\"title\":\"  \", \"kernelspec\":{\"language\":\" \"},"
        "\"language_info\":{\"name\":\" python \"}}}\n\t ");
    EXPECT_TRUE(nb.cells.empty());
    EXPECT_FALSE(nb.title);
    EXPECT_EQ(nb.language, "python");
    // A kernelspec that isn't an object is passed over without failing the parse, and
    // language_info supplies the language.
    const Notebook nb2 =
        parse_ok(R"({"cells":[],"metadata":{"title":" T ","kernelspec":3,"language_info":{"name":"r"}}})");
    EXPECT_EQ(nb2.title, "T");
    EXPECT_EQ(nb2.language, "r");
}

TEST(NotebookModel, Cells) {
    // Ten entries go in and six come out. The string, the entry without a cell_type, the heading
    // and the capitalised Markdown are dropped, so type names are compared with case, and the
    // indexes below count the kept cells.
    const Notebook nb = parse_ok(R"({"cells":[
        "text", {"source":"x"}, {"cell_type":"heading","source":"h"}, {"cell_type":"Markdown"},
        {"cell_type":"markdown","source":["a\n","b"],"outputs":[1],
         "attachments":{"s":"str","n":{"image/png":1},"p":{"image/png":["QU","FB"],"x":2}}},
        {"cell_type":"code","execution_count":3,"source":["a",1,"b"],"outputs":{}},
        {"cell_type":"code","execution_count":3.0,"source":5,"attachments":{"p":{"a":"b"}}},
        {"cell_type":"code","execution_count":-1},
        {"cell_type":"code","execution_count":"3"},
        {"cell_type":"raw","source":null,"metadata":{"format":"text/latex"}}
    ]})");
    ASSERT_EQ(nb.cells.size(), 6u);
    const auto& md = std::get<NbMarkdown>(nb.cells[0]);
    // The pieces of a source array are joined with nothing between them; the line feed here comes
    // from the first piece.
    EXPECT_EQ(md.source, "a\nb");
    // Attachment s is dropped because its value isn't an object. Attachment n stays with an empty
    // map because its one entry is a number, and p joins its base64 pieces QU and FB.
    ASSERT_EQ(md.attachments.size(), 2u);
    EXPECT_TRUE(md.attachments.at("n").empty());
    EXPECT_EQ(md.attachments.at("p").at("image/png"), "QUFB");
    const auto& c1 = std::get<NbCode>(nb.cells[1]);
    EXPECT_EQ(c1.execution_count, 3u);
    // The number between the two strings is skipped, and an outputs value that isn't an array
    // reads as no outputs.
    EXPECT_EQ(c1.source, "ab");
    EXPECT_TRUE(c1.outputs.empty());
    // Cells 2 to 4 carry 3.0, -1 and the string "3". None is a non-negative JSON integer, so the
    // count stays unset instead of being converted.
    for (int i = 2; i <= 4; ++i) EXPECT_FALSE(std::get<NbCode>(nb.cells[i]).execution_count) << i;
    EXPECT_EQ(std::get<NbCode>(nb.cells[2]).source, "");
    EXPECT_EQ(std::get<NbRaw>(nb.cells[5]).metadata["format"], "text/latex");
}

TEST(NotebookModel, Outputs) {
    // Five of the seven entries survive: update_display_data and the bare 7 are dropped, which
    // makes outs[3] the display_data entry.
    const Notebook nb = parse_ok(R"({"cells":[{"cell_type":"code","outputs":[
        {"output_type":"stream","name":"stderr","text":["a","b"]},
        {"output_type":"stream","name":"STDERR"},
        {"output_type":"execute_result","execution_count":4},
        {"output_type":"update_display_data","data":{}}, 7,
        {"output_type":"display_data","data":{"text/plain":"x"},"metadata":[]},
        {"output_type":"error","ename":1,"evalue":"v","traceback":["t1",2,"t2"]}
    ]}]})");
    const auto& outs = std::get<NbCode>(nb.cells[0]).outputs;
    ASSERT_EQ(outs.size(), 5u);
    EXPECT_TRUE(std::get<NbStream>(outs[0]).is_stderr);
    EXPECT_EQ(std::get<NbStream>(outs[0]).text, "ab");
    // The stream name is matched with case, so STDERR isn't stderr, and a stream without text is
    // still kept.
    EXPECT_FALSE(std::get<NbStream>(outs[1]).is_stderr);
    EXPECT_TRUE(std::get<NbRich>(outs[2]).is_result);
    EXPECT_EQ(std::get<NbRich>(outs[2]).execution_count, 4u);
    EXPECT_TRUE(std::get<NbRich>(outs[2]).data.empty());
    EXPECT_FALSE(std::get<NbRich>(outs[3]).is_result);
    // The array given as metadata is replaced by an object, so later lookups by key can rely on
    // the type.
    EXPECT_TRUE(std::get<NbRich>(outs[3]).metadata.is_object());
    const auto& e = std::get<NbError>(outs[4]);
    // A field of the wrong type becomes empty and a wrong traceback entry is skipped; neither
    // costs the whole error output.
    EXPECT_EQ(e.ename, "");
    EXPECT_EQ(e.evalue, "v");
    EXPECT_EQ(e.traceback, (std::vector<std::string>{"t1", "t2"}));
}

TEST(NotebookOutputs, Lines) {
    struct Case {
        std::string_view text;
        std::uint32_t limit;
        std::string_view kept;
        std::uint64_t left;
    };
    // Line feeds at the end are dropped before lines are counted, so the first text has three
    // lines: a limit of 2 keeps two and leaves out one. A limit of 0 means no limit.
    const Case cases[] = {
        {"a\nb\nc\n\n", 2, "a\nb", 1},
        {"a\nb\nc\n\n", 3, "a\nb\nc", 0},
        {"a\nb\nc\n\n", 0, "a\nb\nc", 0},
        {"\n\n", 5, "", 0},
        {"x", 1, "x", 0},
    };
    for (const Case& c : cases) {
        const LimitedText l = limit_lines(c.text, c.limit);
        EXPECT_EQ(l.kept, c.kept) << c.text;
        EXPECT_EQ(l.left_out, c.left) << c.text;
    }
    std::string fifty, fiftyone;
    for (int i = 0; i < 50; ++i) fifty += "l\n";
    // The last line has no line feed but still counts, which makes 51 lines and one left out at a
    // limit of 50.
    fiftyone = fifty + "l";
    EXPECT_EQ(limit_lines(fiftyone, 50).left_out, 1u);
    EXPECT_EQ(limit_lines(fifty + "\n\n", 50).left_out, 0u);
    // The length runs up to the line feed that ends the last allowed line: the second one sits at
    // index 3. With a limit of 3 or 0 the whole four bytes count, since line feeds at the end
    // aren't trimmed here.
    EXPECT_EQ(limited_len("a\nb\n", 2), 3u);
    EXPECT_EQ(limited_len("a\nb\n", 3), 4u);
    EXPECT_EQ(limited_len("a\nb\n", 0), 4u);
    // A carriage return starts the line over, as on a terminal, so the last progress text wins.
    // One that has nothing after it on its line erases nothing: "x\r\r" stays x, and "\r\n"
    // becomes a plain line feed.
    EXPECT_EQ(fold_carriage_returns("10%\r50%\r100%\n"), "100%\n");
    EXPECT_EQ(fold_carriage_returns("a\r\n"), "a\n");
    EXPECT_EQ(fold_carriage_returns("x\r\r"), "x");
    EXPECT_EQ(fold_carriage_returns("\r"), "");
    EXPECT_EQ(fold_carriage_returns("a\rb\r\nc"), "b\nc");
    // The zero byte is appended as a character because a C string literal would end there. Each
    // colour sequence counts once as an escape sequence, and its escape byte isn't counted again
    // among the control characters.
    const CleanOutput c = clean_output(std::string("\x1b[31mred\x1b[0m") + '\0' + "!");
    EXPECT_EQ(c.text, "red!");
    EXPECT_EQ(c.escape_sequences, 2u);
    EXPECT_EQ(c.control_chars, 1u);
}

TEST(NotebookOutputs, Mimes) {
    // An array is joined from its strings alone, and a bare number yields no text at all rather
    // than "5".
    EXPECT_EQ(mime_text(Json::array({"a", 1, "b"})), "ab");
    EXPECT_FALSE(mime_text(Json(5)));
    // Three known types give three ids in ascending order, while image/gif has no id and gives an
    // empty list.
    EXPECT_EQ(present_mimes(Json{{"text/plain", ""}, {"image/png", ""}, {"text/html", ""}}),
              (std::vector<std::uint8_t>{1, 5, 7}));
    EXPECT_TRUE(present_mimes(Json{{"image/gif", ""}}).empty());
    // A widget with just a plain text fallback counts as interactive; a PNG beside it gives
    // something static to show, so it no longer does. HTML next to Plotly data doesn't have that
    // effect.
    EXPECT_TRUE(is_interactive(Json{{"application/vnd.jupyter.widget-view+json", {}}, {"text/plain", ""}}));
    EXPECT_FALSE(is_interactive(
        Json{{"application/vnd.jupyter.widget-view+json", {}}, {"text/plain", ""}, {"image/png", ""}}));
    EXPECT_TRUE(is_interactive(Json{{"application/vnd.bokehjs_load.v0+json", ""}}));
    EXPECT_TRUE(is_interactive(Json{{"application/vnd.plotly.v1+json", {}}, {"text/html", ""}}));
    EXPECT_FALSE(is_interactive(Json{{"text/html", ""}}));
}

TEST(NotebookOutputs, ImageSize) {
    const PixelSize nat{1000, 500};
    struct Case {
        Json meta;
        std::optional<PixelSize> natural;
        std::optional<PixelSize> want;
    };
    // A width alone scales the height by the natural ratio: 400 of 1000 gives 500 x 0.4 = 200.
    // Sizes above the natural one or below one pixel fall back to it. Metadata under the MIME type
    // wins over the outer level even when it is unusable, so "wide" doesn't let the outer 400
    // through. Without a natural size both sides must be given.
    const Case cases[] = {
        {Json{{"width", 400}}, nat, PixelSize{400, 200}},
        {Json{{"width", 2000}}, nat, nat},
        {Json{{"image/png", {{"width", 300}}}, {"width", 400}}, nat, PixelSize{300, 150}},
        {Json{{"width", 0.5}}, nat, nat},
        {Json{{"width", 400}, {"height", 300}}, std::nullopt, PixelSize{400, 300}},
        {Json{{"width", 400}}, std::nullopt, std::nullopt},
        {Json{{"image/png", {{"width", "wide"}}}, {"width", 400}}, nat, nat},
        {Json::object(), nat, nat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(output_image_size(c.meta, "image/png", c.natural), c.want) << c.meta;
}

TEST(NotebookOutputs, Tex) {
    // An unescaped percent sign starts a comment, which goes together with the space before it,
    // and blank lines vanish. An escaped percent sign stays.
    EXPECT_EQ(tex_lines("$$x % note\n\n\\%y\n"), (std::vector<std::string_view>{"$$x", "\\%y"}));
    // Two backslashes are one escaped backslash, so the percent sign after them does start a
    // comment.
    EXPECT_EQ(tex_lines("a\\\\% c\r\nb"), (std::vector<std::string_view>{"a\\\\", "b"}));
    struct Case {
        std::string_view text;
        std::optional<std::string> math;
    };
    // A text is a formula if a single pair of delimiters encloses it whole. Bare dollars have no
    // content, and an inner delimiter means more than one formula. The align environment is kept
    // with its begin and end because it sets up math itself, whereas matrix needs math around it.
    const Case cases[] = {
        {"$$x^2$$", "x^2"},
        {"\\[x\\]", "x"},
        {"\\(x\\)", "x"},
        {" $x$ ", "x"},
        {"$$", std::nullopt},
        {"$$$", std::nullopt},
        {"$a$b$", std::nullopt},
        {"\\(x\\) and \\(y\\)", std::nullopt},
        {"\\begin{matrix}a\\end{matrix}", std::nullopt},
        {"\\begin{align}a\\end{align}", "\\begin{align}a\\end{align}"},
    };
    for (const Case& c : cases) EXPECT_EQ(tex_math(c.text), c.math) << c.text;
}

// The name "report" is the title of last resort, which the title tests below rely on.
EmittedBody emit(const Notebook& nb, const dorvex_core::options::ConvertOptions& o = {}) {
    return emit_notebook(nb, markdown::MarkdownSource{"report", std::nullopt}, o, EmitContext{});
}

NbCode code_cell(std::optional<std::uint64_t> n, std::string src, std::vector<NbOutput> outs = {}) {
    return NbCode{n, std::move(src), std::move(outs), Json::object()};
}

NbOutput result(std::optional<std::uint64_t> n, Json data) {
    return NbRich{true, std::move(data), Json::object(), n};
}

TEST(NotebookEmitter, WidestLabel) {
    Notebook nb;
    // Labels are compared by length: "In [10]:" has eight characters and "In [9]:" has seven.
    nb.cells = {code_cell(9, "a"), code_cell(10, "b")};
    EXPECT_NE(emit(nb).body.text.find("widest: \"In [10]:\""), std::string::npos);
    // Output labels compete too: "Out [3]:" beats "In [9]:" by one character.
    nb.cells = {code_cell(9, "a", {result(3, Json{{"text/plain", "r"}})})};
    EXPECT_NE(emit(nb).body.text.find("widest: \"Out [3]:\""), std::string::npos);
    // With outputs hidden, the output label drops out. "In [9]:" is as long as the blank "In [
    // ]:", and the blank one stays on a tie.
    dorvex_core::options::ConvertOptions hide;
    hide.nb_outputs = dorvex_core::options::NbOutputs::Hide;
    EXPECT_NE(emit(nb, hide).body.text.find("widest: \"In [ ]:\""), std::string::npos);
    // A result without a count of its own takes its cell's, which gives "Out [7]:"; when the cell
    // has none either, the label is left blank.
    nb.cells = {code_cell(std::nullopt, "a", {result(std::nullopt, Json{{"text/plain", "r"}})}),
                code_cell(7, "b", {result(std::nullopt, Json{{"text/plain", "s"}})})};
    const std::string text = emit(nb).body.text;
    EXPECT_NE(text.find("prompt: \"Out [ ]:\""), std::string::npos);
    EXPECT_NE(text.find("prompt: \"Out [7]:\""), std::string::npos);
    dorvex_core::options::ConvertOptions off;
    off.nb_prompts = false;
    EXPECT_EQ(emit(nb, off).body.text.find("widest"), std::string::npos);
    EXPECT_EQ(emit(nb, off).body.text.find("prompt"), std::string::npos);
}

TEST(NotebookEmitter, TitlesLanguagesAndEmpty) {
    Notebook nb;
    // The blank title is set directly, past the reader's own trimming, so the emitter has to pass
    // over it itself. A second-level heading doesn't supply a title, a later first-level one does.
    nb.title = "  ";
    nb.cells = {NbMarkdown{"## two", {}, Json::object()}};
    EXPECT_EQ(emit(nb).title, "report");
    nb.cells = {NbMarkdown{"text\n\n# First", {}, Json::object()}};
    EXPECT_EQ(emit(nb).title, "First");
    // The name is trimmed, lowered and freed of its version digit. An unknown language gives none,
    // but a missing one is taken as Python.
    EXPECT_EQ(kernel_lang(" Python3 "), "python");
    EXPECT_EQ(kernel_lang("cobol"), std::nullopt);
    EXPECT_EQ(kernel_lang(std::nullopt), "python");
    // Cells with nothing but white space count as empty even when one has an execution count, so
    // the whole notebook gets the empty notice.
    nb.cells = {code_cell(1, "  \n\n"), NbRaw{"  \n", Json::object()}, NbMarkdown{" ", {}, Json::object()}};
    EXPECT_EQ(emit(nb).body.text, "#dvx-empty()");
}

TEST(NotebookEmitter, ControlCharactersCountedOnce) {
    Notebook nb;
    // The characters add up over the cell kinds: two in the Markdown, one in the code, one in the
    // stream and two in the raw cell make 6. The colour sequence in the stream isn't among them.
    nb.cells = {NbMarkdown{"a\x01\x02", {}, Json::object()},
                code_cell(1, "x\x03", {NbStream{false, "o\x04\x1b[31m"}}),
                NbRaw{"r\x05\x06", Json::object()}};
    const EmittedBody out = emit(nb);
    ASSERT_FALSE(out.warnings.empty());
    EXPECT_EQ(out.warnings.back(), dorvex_core::Warning(dorvex_core::Warning::ControlCharsRemoved{6, 0}));
}

TEST(NotebookEmitter, HiddenFlags) {
    // The form view and source_hidden both set the first flag, but of the two just source_hidden
    // sets the third. A remove-cell tag sets all three, and outputs_hidden must be a real boolean,
    // so 1 has no effect. Passing false as the second argument ignores the metadata.
    EXPECT_EQ(hidden_flags(Json{{"cellView", "form"}}, true), (CellHidden{true, false, false}));
    EXPECT_EQ(hidden_flags(Json{{"tags", {"remove-cell"}}}, true), (CellHidden{true, true, true}));
    EXPECT_EQ(hidden_flags(Json{{"jupyter", {{"source_hidden", true}}}}, true),
              (CellHidden{true, false, true}));
    EXPECT_EQ(hidden_flags(Json{{"jupyter", {{"outputs_hidden", 1}}}}, true), (CellHidden{}));
    EXPECT_EQ(hidden_flags(Json{{"tags", {"remove-output"}}}, true), (CellHidden{false, true, false}));
    EXPECT_EQ(hidden_flags(Json{{"tags", {"remove-cell"}}}, false), (CellHidden{}));
}

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Hostile HTML never reaches the parser's worst cases: each output is shown
// by its plain text.
TEST(NotebookEmitter, HostileHtmlShowsItsText) {
    // The first two nest 100,000 deep, since HTML ignores the slash in a div tag. The next two
    // close bold and div in the wrong order, which makes a parser rebuild formatting again and
    // again. The last is small and falls back because of its script.
    const std::string shapes[] = {
        repeat("<div>", 100'000),
        repeat("<div/>", 100'000),
        repeat("<div><b id=k></div>x", 20'000),
        repeat("<b id=k><div>x</b>", 20'000),
        "<p>fine</p><script>x()</script>",
    };
    for (const std::string& html : shapes) {
        Notebook nb;
        nb.cells = {
            code_cell(1, "x", {result(1, Json{{"text/html", html}, {"text/plain", "plain fallback"}})})};
        const std::string text = emit(nb).body.text;
        EXPECT_NE(text.find("#dvx-nb-output(\"plain fallback\", style: \"result\""), std::string::npos)
            << html.substr(0, 40);
    }
    // The counterpart: simple HTML is converted and preferred to the plain text "p", with bold
    // kept as strong.
    Notebook nb;
    nb.cells = {
        code_cell(1, "x", {result(1, Json{{"text/html", "<p>from <b>html</b></p>"}, {"text/plain", "p"}})})};
    const std::string text = emit(nb).body.text;
    EXPECT_NE(text.find("#block([#dvx-nb-label(prompt: \"Out [1]:\", widest: \"Out [1]:\")])\n\n#\"from\"#\" "
                        "\"#strong[#\"html\"]"),
              std::string::npos)
        << text;
}

TEST(NotebookEstimate, Sizes) {
    Notebook nb;
    EXPECT_EQ(estimate_size(nb, {}), 0u);
    // Each line takes four bytes, so the stream is 1,200 bytes long.
    std::string lines300;
    for (int i = 0; i < 300; ++i) lines300 += "abc\n";
    nb.cells = {
        NbMarkdown{"12345", {}, Json::object()}, NbRaw{"123", Json::object()},
        code_cell(
            1, "1234567",
            {NbStream{false, lines300},
             result(1, Json{{"text/plain", std::string(10, 'p')}, {"text/html", std::string(500, 'h')}}),
             result(2, Json{{"text/plain", 5}, {"image/png", "AAAA"}}),
             NbError{std::string(10, 'e'), "", {std::string(20, 't'), std::string(20, 't')}}})};
    // With both flags off just the Markdown and raw text count: 5 + 3 = 8.
    EXPECT_EQ(estimate_size(nb, {0, false, false}), 8u);
    // Code adds 7. The stream is cut at 200 lines without the last line feed, 799 bytes. The first
    // result counts its 500 bytes of HTML and not the plain text as well. The second has no usable
    // text, and its image adds 0. The error's 10 + 20 + 20 bytes come with one more, 51.
    EXPECT_EQ(estimate_size(nb, {200, true, true}), 8u + 7u + (200u * 4 - 1) + 500u + 0u + 51u);
    EXPECT_EQ(estimate_size(nb, {0, true, true}), 8u + 7u + 1200u + 500u + 0u + 51u);
    Notebook json;
    // A JSON output is sized by its serialized text, and the limit of 200 lines doesn't shorten
    // it.
    Json big = Json::array();
    for (int i = 0; i < 5000; ++i) big.push_back(i);
    json.cells = {code_cell(1, "", {result(1, Json{{"application/json", big}})})};
    EXPECT_EQ(estimate_size(json, {200, true, true}), big.dump().size());
}

}  // namespace
}  // namespace dorvex_emit::formats::notebook
