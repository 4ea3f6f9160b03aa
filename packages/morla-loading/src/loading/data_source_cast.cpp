// The cast of data sources (a path, a string still to resolve, or bytes).
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/loading/loaders.hpp"

namespace morla_library::foundations::args {

HintedResult<DataInput> DataSourceCast::cast(Value&& v) {
    return loading::data_source_from_value(std::move(v));
}
bool DataSourceCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Bytes) ||
           path::value_as_path(v) != nullptr;
}
cast::AcceptedTypes DataSourceCast::input() { return loading::data_source_accepted(); }

}  // namespace morla_library::foundations::args
