#pragma once
// What every emitter returns, the finished document, and the two-line
// prelude with the options dictionary that frames every converted document.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/warning.hpp"
#include "dorvex_emit/mrl/fragment.hpp"
#include "morla_library/foundations/collections/bytes.hpp"

namespace dorvex_emit {

using morla_library::foundations::bytes::Bytes;

// Image totals before and after reduction.
struct ImagesReduced {
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    friend bool operator==(const ImagesReduced&, const ImagesReduced&) = default;
};

// A file the body refers to, served under /inputs/.
struct InputFile {
    std::string path;            // "/inputs/<n>.<ext>"
    std::string_view extension;  // static text: "png", "jpg", ...
    Bytes bytes;
};

struct EmittedBody {
    std::optional<ImagesReduced> images;
    mrl::Fragment body;
    std::vector<InputFile> inputs;
    std::string plain;
    std::string title;
    std::vector<dorvex_core::Warning> warnings;
    dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
    dorvex_core::SourceKind kind = dorvex_core::SourceKind::Markdown;
};

struct Document {
    std::optional<ImagesReduced> images;
    std::string text;
    std::vector<InputFile> inputs;
    std::string plain;
    std::string title;
    std::vector<dorvex_core::Warning> warnings;
    std::vector<mrl::Mark> marks;
};

// The import line and the show rule, then the body (its marks moved past
// them). `file_name` is what a {file} token shows.
Document assemble_document(EmittedBody body, const dorvex_core::options::ConvertOptions& options,
                           std::optional<std::string_view> file_name);

// The options dictionary of the show rule.
mrl::Fragment write_opts(const dorvex_core::options::ConvertOptions& options, dorvex_core::SourceKind kind,
                         std::string_view title, std::optional<std::string_view> file_name,
                         dorvex_core::i18n::Lang lang);

// The prelude's lines: the import, then "#show: dvx-doc.with(opts: " +
// the dictionary + ")", each ended by a line feed.
void write_prelude(mrl::Fragment& out, const mrl::Fragment& opts);

}  // namespace dorvex_emit
