#pragma once
// `read`: a whole file of the project as text, or as raw bytes.
#include <cstdint>
#include <variant>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::context {
class Context;
}
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

namespace morla_library::loading::read {

using foundations::Bytes;
using foundations::Str;
using foundations::Value;

// The one encoding `read` decodes ("utf8"). Reading raw bytes is the
// absence of an encoding (none in a document), not a value of this type.
enum class Encoding : std::uint8_t { Utf8 };

// Exactly the string "utf8"; the cast error listing it for anything else.
diag::HintedResult<Encoding> encoding_from_value(Value value);

using ReadOutput = std::variant<Str, Bytes>;

// The file named by `path` (resolved against the file of its span), decoded
// as UTF-8 when `decode` is set, else its bytes as the world gave them.
diag::SourceResult<ReadOutput> read_impl(engine::Engine& engine,
                                         const foundations::args::Spanned<foundations::path::PathOrStr>& path,
                                         bool decode);

// The call handler: `path`, then every named `encoding` ("utf8" or none,
// the last one counts).
diag::SourceResult<Value> read(engine::Engine& engine, const foundations::context::Context& context,
                               foundations::args::Args& args);

extern const foundations::native::NativeFuncRecord kRead;

}  // namespace morla_library::loading::read
