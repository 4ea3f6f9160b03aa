#pragma once
// Label: an interned name (<intro>), compared as its handle.
#include <cstdint>
#include <string_view>

#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/pico.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

namespace morla_library::foundations::label {

inline Label label_from_str(std::string_view name) { return morla_utils::pico::pico_intern(name); }

// A label into a hash: as its handle, but an interned one by its text, as
// its number follows the order in which texts were first interned, which
// pages laid out in parallel change from run to run.
inline void label_hash(Label label, morla_utils::Hasher& h) {
    using morla_utils::pico::PicoStr;
    const std::uint64_t raw = label.raw();
    if ((raw & PicoStr::kInlineBit) != 0 || raw < PicoStr::kFirstInterned) return h.write_u64(raw);
    h.write_u64(0);  // no handle is 0
    h.write_str(morla_utils::pico::pico_resolve(label).view());
}

static_assert(sizeof(Label) == 8);

// The constructor `label(..)` (`Label::construct`): any non-empty string,
// including names the label syntax cannot write.
extern const native::NativeFuncRecord kConstruct;
// For the type record.
const native::NativeFuncRecord* constructor_record();

}  // namespace morla_library::foundations::label
