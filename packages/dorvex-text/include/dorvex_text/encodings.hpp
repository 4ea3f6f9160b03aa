#pragma once
// The encodings text can be decoded from: the labels a user may choose, the
// UTF-32 forms found by their marks and the detector's answers, each with the
// converter that decodes it. `DecodedText::encoding` is always one of these
// names, so it lives as long as the program.
#include <span>
#include <string_view>

namespace dorvex_text {

struct Encoding {
    std::string_view name;       // the name shown and stored ("windows-1252")
    std::string_view converter;  // the converter's own name
    bool choosable;              // one of the labels a user may pick
};

// Every encoding: the choosable labels first, in picker order.
std::span<const Encoding> encodings() noexcept;

// The choosable encoding whose label is exactly `label` (case-sensitive).
const Encoding* encoding_for_label(std::string_view label) noexcept;

// The encoding the detector means by `answer` (its upper-case names); none
// for an answer that is not an encoding of its own (ASCII, UTF-8, ...).
const Encoding* encoding_for_detector(std::string_view answer) noexcept;

// The encoding named `name` (a name of `encodings()`), or none.
const Encoding* encoding_named(std::string_view name) noexcept;

}  // namespace dorvex_text
