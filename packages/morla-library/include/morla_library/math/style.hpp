#pragma once
// The alphabet and size functions of math: each styles its body with the
// math style state and makes no element of its own.
#include "morla_library/foundations/func/native.hpp"

namespace morla_library::math::style {

// `upright`, `italic`, `bold`, `serif`, `sans`, `scr`, `cal`, `frak`, `mono`,
// `bb`: one property each (letter slant, weight or alphabet).
extern const foundations::native::NativeFuncRecord kUpright, kItalic, kBold, kSerif, kSans, kScr, kCal, kFrak,
    kMono, kBb;
// `display`, `inline`, `script`, `sscript`: a math size and the cramped flag.
extern const foundations::native::NativeFuncRecord kDisplay, kInline, kScript, kSscript;

}  // namespace morla_library::math::style
