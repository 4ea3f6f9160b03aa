#pragma once
// The asset: a file with a path and raw data, written as is into a bundle.
// Other targets cannot show it.
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/pdf/pdf.hpp"

namespace morla_library::model::asset {

using foundations::content::Content;
namespace el = foundations::element;

// A string or a symbol as its UTF-8 bytes, or bytes as they are; anything
// else fails naming "str" and "bytes".
struct AssetDataCast {
    using Output = foundations::bytes::Bytes;
    static diag::HintedResult<Output> cast(foundations::Value&& v);
    static bool admits(const foundations::Value& v) noexcept;
    static foundations::cast::AcceptedTypes input();
};

struct AssetElem {
    foundations::Str path;
    foundations::bytes::Bytes data;

    static constexpr el::ElementInfo kInfo{.name = "asset",
                                           .title = "Asset",
                                           .docs = "A file that is emitted as is into a bundle.",
                                           .source_path = "model/asset",
                                           .type_name = "AssetElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&AssetElem::path, foundations::args::StrCast>{
            "path", "The path in the bundle at which the asset is placed; interior slashes create folders."},
        el::Required<&AssetElem::data, AssetDataCast>{"data", "The raw data of the file."},
    };
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept;
};

}  // namespace morla_library::model::asset

MORLA_DECLARE_ELEMENT(morla_library::model::asset::AssetElem)
