#pragma once
// Jupyter notebooks (nbformat 4 and later): the guarded reader, the cell and
// output model, the output helpers, the emitter and the size estimate.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "dorvex_core/options.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/read_error.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit::formats::notebook {

using Json = nlohmann::json;

// The reader's limits.
inline constexpr std::uint64_t MAX_NOTEBOOK_BYTES = 268'435'456;
inline constexpr std::uint64_t MAX_NOTEBOOK_VALUES = 5'000'000;
inline constexpr int NOTEBOOK_MAX_DEPTH = 127;

struct NbStream {
    bool is_stderr = false;
    std::string text;
};
struct NbRich {
    bool is_result = false;
    Json data = Json::object();
    Json metadata = Json::object();
    std::optional<std::uint64_t> execution_count;
};
struct NbError {
    std::string ename;
    std::string evalue;
    std::vector<std::string> traceback;
};
using NbOutput = std::variant<NbStream, NbRich, NbError>;

struct NbMarkdown {
    std::string source;
    markdown::Attachments attachments;
    Json metadata = Json::object();
};
struct NbCode {
    std::optional<std::uint64_t> execution_count;
    std::string source;
    std::vector<NbOutput> outputs;
    Json metadata = Json::object();
};
struct NbRaw {
    std::string source;
    Json metadata = Json::object();
};
using NbCell = std::variant<NbMarkdown, NbCode, NbRaw>;

// Never changed once read; shared by the job and its renders.
struct Notebook {
    std::vector<NbCell> cells;
    std::optional<std::string> title;
    std::optional<std::string> language;
};

// ---- reader and model ----

// The pre-scan's count of the values the bytes may hold (braces, brackets and
// commas outside strings, plus one), stopping once it passes `limit`.
std::uint64_t prescan_values(std::string_view bytes, std::uint64_t limit = MAX_NOTEBOOK_VALUES);

morla_utils::Result<Notebook, ReadError> parse_notebook(std::string_view bytes);

// The trimmed text under outer.inner when it is a non-blank string.
std::optional<std::string> nested_text(const Json& object, std::string_view outer, std::string_view inner);
// Removes the key and gives its text: a string, or an array's strings joined.
std::string take_text(Json& object, std::string_view key);
std::vector<NbCell> notebook_cells(Json&& cells);
std::vector<NbOutput> notebook_outputs(Json&& outputs);

// ---- output helpers ----

struct CleanOutput {
    std::string text;
    std::uint64_t control_chars = 0;
    std::uint64_t escape_sequences = 0;
};
CleanOutput clean_output(std::string_view text);
std::string fold_carriage_returns(std::string_view text);

struct LimitedText {
    std::string_view kept;
    std::uint64_t left_out = 0;
};
LimitedText limit_lines(std::string_view text, std::uint32_t limit);
std::uint64_t limited_len(std::string_view text, std::uint32_t limit);

std::optional<std::string> mime_text(const Json& value);

// The MIME types shown, by priority.
inline constexpr std::array<std::string_view, 8> MIME_PRIORITY = {
    "image/svg+xml", "image/png", "image/jpeg",       "text/markdown",
    "text/latex",    "text/html", "application/json", "text/plain",
};
std::vector<std::uint8_t> present_mimes(const Json& data);
bool is_interactive(const Json& data);

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
std::optional<PixelSize> output_image_size(const Json& metadata, std::string_view mime,
                                           std::optional<PixelSize> natural);

std::vector<std::string_view> tex_lines(std::string_view text);
// The math inside a text/latex output, when it is plainly math.
std::optional<std::string> tex_math(std::string_view text);

// ---- emitter ----

std::string in_label(dorvex_core::i18n::Lang lang, std::optional<std::uint64_t> count);
std::string out_label(dorvex_core::i18n::Lang lang, std::optional<std::uint64_t> count);

struct CellHidden {
    bool hide_input = false;
    bool hide_outputs = false;
    bool hide_cell = false;
    friend bool operator==(const CellHidden&, const CellHidden&) = default;
};
CellHidden hidden_flags(const Json& metadata, bool respect_hidden);

// The raw blocks' language tag of a notebook language.
std::optional<std::string_view> kernel_lang(std::optional<std::string_view> language);

std::string notebook_title(const Notebook& notebook, std::string_view fallback);

// Never fails. `source.name` is the file's name without its extension.
EmittedBody emit_notebook(const Notebook& notebook, const markdown::MarkdownSource& source,
                          const dorvex_core::options::ConvertOptions& options, const EmitContext& context);

// ---- size estimate ----

struct NotebookSizeOptions {
    std::uint32_t max_output_lines = 200;
    bool show_code = true;
    bool show_outputs = true;
};
std::uint64_t estimate_size(const Notebook& notebook, const NotebookSizeOptions& options);

}  // namespace dorvex_emit::formats::notebook
