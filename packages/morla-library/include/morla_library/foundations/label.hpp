#pragma once
// Label: an interned name (<intro>), compared and hashed as its handle.
#include <string_view>

#include "morla_library/foundations/value.hpp"
#include "morla_utils/pico.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

namespace morla_library::foundations::label {

inline Label label_from_str(std::string_view name) { return morla_utils::pico::pico_intern(name); }

static_assert(sizeof(Label) == 8);

// The constructor `label(..)` (`Label::construct`): any non-empty string,
// including names the label syntax cannot write.
extern const native::NativeFuncRecord kConstruct;
// For the type record.
const native::NativeFuncRecord* constructor_record();

}  // namespace morla_library::foundations::label
