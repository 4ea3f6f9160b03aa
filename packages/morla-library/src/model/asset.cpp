// The asset element.
#include "morla_library/model/asset.hpp"

#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

// Builds an asset element from a path and its data. `construct` reads the path argument first,
// then takes `data` as a plain value with its span and passes it to `AssetDataCast`, which reduces
// bytes, strings and symbols to bytes.
MORLA_DEFINE_ELEMENT(morla_library::model::asset::AssetElem)

namespace morla_library::model::asset {

namespace fnd = foundations;
using fnd::Value;
using fnd::ValueKind;

diag::HintedResult<fnd::bytes::Bytes> AssetDataCast::cast(Value&& v) {
    switch (v.kind()) {
        case ValueKind::Bytes:
            return std::move(v.as_bytes());
        case ValueKind::Str:
            return fnd::bytes::Bytes::from_str(v.as_str());
        case ValueKind::Symbol:
            return fnd::bytes::Bytes::from_str(fnd::symbol::symbol_get(v.as_symbol()));
        default:
            return morla_utils::err(fnd::cast::expected_found_error(input(), v));
    }
}

// Must list the same kinds as the switch in `cast`, so that a value admitted here does not end in
// the type error there.
bool AssetDataCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Bytes) || v.is(ValueKind::Str) || v.is(ValueKind::Symbol);
}

fnd::cast::AcceptedTypes AssetDataCast::input() {
    return fnd::cast::accepted_types_union(fnd::cast::AcceptedTypes::of_type(fnd::ty::kStrType),
                                           fnd::cast::AcceptedTypes::of_type(fnd::ty::kBytesType));
}

diag::SourceResult<Content> AssetElem::construct(engine::Engine&, fnd::args::Args& args) {
    AssetElem e;
    MORLA_TRY_ASSIGN(morla_syntax::path::VirtualPath path, fnd::args::cast_required_arg_path_string(args));
    e.path = path.as_str();
    MORLA_TRY_ASSIGN(fnd::args::Spanned<Value> data, fnd::args::cast_required_arg_value(args, "data"));
    auto bytes = AssetDataCast::cast(std::move(data.v));
    // The cast error has no position of its own. It gets the span of the `data` argument, so the
    // message points at that value and not at the whole call.
    if (bytes.is_err())
        return morla_utils::err(diag::error_at_span_list_lib(data.span, std::move(bytes).error()));
    e.data = std::move(bytes).value();
    return fnd::content::content_new(std::move(e));
}

const void* AssetElem::capability(fnd::content::CapabilityId id) noexcept {
    return fnd::content::marker_capability<fnd::content::Locatable>(id);
}

}  // namespace morla_library::model::asset
