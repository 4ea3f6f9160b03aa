#pragma once
// The render path's records and steps: a source converted by its kind into
// Morla source, a document typeset (with the math fallback) and exported.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/warning.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/image/register.hpp"
#include "dorvex_engine/errors.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/source.hpp"
#include "dorvex_render/world.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/result.hpp"
#include "platform_pdf/blob.hpp"

namespace dorvex_engine {

// Fixed when the engine starts.
struct TypesetSettings {
    std::optional<dorvex_render::FixedDate> fixed_date;
    bool system_fonts = true;
    bool deterministic = false;
};

}  // namespace dorvex_engine

namespace dorvex_engine::readable {

// What a data file was shown as.
struct DataFacts {
    using View = dorvex_core::options::DataView;
    dorvex_core::code_langs::DataFormat format = dorvex_core::code_langs::DataFormat::Json;
    bool readable = false;
    std::optional<std::uint32_t> error_line;
    View view = View::Code;
    friend bool operator==(const DataFacts&, const DataFacts&) = default;
};

}  // namespace dorvex_engine::readable

namespace dorvex_engine::source {

// What the front end shows about how a source was read.
struct SourceFacts {
    SourceKind kind = SourceKind::Markdown;
    std::optional<std::string> detected_encoding;
    std::optional<dorvex_core::options::TextStyle> text_style;
    std::optional<bool> pretty_json;
    std::optional<bool> pretty_xml;
    std::optional<std::string> table_delimiter;
    std::optional<bool> table_header;
    std::optional<readable::DataFacts> data;
    friend bool operator==(const SourceFacts&, const SourceFacts&) = default;
};

// The file name of a file's path (invalid sequences replaced), or
// "Pasted text" in the language for pasted content.
std::string source_display_name(const LoadedSource& source, dorvex_core::i18n::Lang lang);
// The stem of a file's name, or the pasted document's title.
std::string source_title(const LoadedSource& source, dorvex_core::i18n::Lang lang);
// The file name of a file, or the pasted document's title; empty when
// neither exists.
std::string source_file_name(const LoadedSource& source, dorvex_core::i18n::Lang lang);

}  // namespace dorvex_engine::source

namespace dorvex_engine::images {

// The one operation the render path has of the scaled-image cache.
struct ScaledImageKey {
    std::uint64_t image = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const ScaledImageKey&, const ScaledImageKey&) = default;
};
struct ScaledImage {
    source::Bytes bytes;
    std::uint8_t format = 0;
};
using ScaledValue = std::optional<ScaledImage>;

class ImageCacheHandle {
public:
    virtual ~ImageCacheHandle() = default;
    virtual ScaledValue get_or_make(const ScaledImageKey& key, const std::function<ScaledValue()>& make) = 0;
};

// Makes the value every time: the warm-up's cache.
class UncachedImages final : public ImageCacheHandle {
public:
    ScaledValue get_or_make(const ScaledImageKey&, const std::function<ScaledValue()>& make) override {
        return make();
    }
};

// The cache as the image documents' reducer: a copy is kept by the image's
// id and its size, failures too.
class CachedReducer final : public dorvex_emit::image::ImageReducer {
public:
    explicit CachedReducer(ImageCacheHandle& cache) : cache_(cache) {}
    std::optional<dorvex_emit::image::ReducedCopy> reduce(
        const dorvex_emit::image::ReduceRequest& request,
        const std::function<std::optional<dorvex_emit::image::ReducedCopy>()>& make) override;

private:
    ImageCacheHandle& cache_;
};

}  // namespace dorvex_engine::images

namespace dorvex_engine::convert {

using dorvex_core::i18n::Lang;

// The detail of a render that a panic or an exception stopped.
inline constexpr std::string_view TYPESETTER_STOPPED = "the typesetter stopped unexpectedly";

struct PageInfo {
    double w_pt = 0;
    double h_pt = 0;
    friend bool operator==(const PageInfo&, const PageInfo&) = default;
};

struct ImagesReduced {
    std::string before;
    std::string after;
    friend bool operator==(const ImagesReduced&, const ImagesReduced&) = default;
};

struct ConvertContext {
    std::uint64_t first_input = 0;
    std::uint32_t file_number = 0;
    Lang lang = Lang::En;
};

// A table, image or PDF file inside a merged document.
struct MergeEntry {
    std::string name;
    std::vector<std::string> opens;
    std::uint64_t depth = 0;
};

struct Converted {
    dorvex_emit::EmittedBody output;
    std::vector<dorvex_core::Warning> warnings;
    source::SourceFacts facts;
};

using ConvertResult = morla_utils::Result<Converted, EngineError>;

ConvertResult convert_source(const source::LoadedSource& source,
                             const dorvex_core::options::ConvertOptions& options,
                             const ConvertContext& context, const std::optional<MergeEntry>& entry,
                             images::ImageCacheHandle& images);

struct TypesetInput {
    dorvex_emit::Document document;
    std::vector<dorvex_core::Warning> warnings;
    source::SourceFacts facts;
    bool pdf_a = false;
    bool pdf_ua = false;
    Lang lang = Lang::En;
    source::SourceKind kind = source::SourceKind::Markdown;
};

morla_utils::Result<TypesetInput, EngineError> convert_document(
    const source::LoadedSource& source, const dorvex_core::options::ConvertOptions& options, Lang lang,
    images::ImageCacheHandle& images);

struct RenderedDoc : morla_utils::RefCounted {
    std::vector<PageInfo> pages;
    std::vector<dorvex_core::Warning> warnings;
    std::string title;
    source::SourceFacts facts;
    std::optional<ImagesReduced> images;
    morla_utils::Arc<platform_pdf::Blob> pdf;
    ids::Rev rev;
};

// Compiles (at most three passes), checks the pages and exports. Never
// panics outward.
morla_utils::Result<RenderedDoc, EngineError> typeset_document(TypesetInput input,
                                                               const TypesetSettings& settings);

// Sizes for people: "1 KB", "1.0 MB", "10 MB".
std::string format_size(std::uint64_t bytes, Lang lang);

// The documents of a render.
struct MergedSources {
    std::vector<source::SharedSource> sources;
    std::string name;
    std::vector<std::vector<std::string>> folders;  // ignored unless one list per file
};
using RenderDoc = std::variant<source::SharedSource, MergedSources>;

struct RenderRequest {
    dorvex_core::options::ConvertOptions options;
    RenderDoc sources;
    ids::DocId doc = ids::DocId::merged();
    ids::Rev rev;
    Lang lang = Lang::En;
};

}  // namespace dorvex_engine::convert
