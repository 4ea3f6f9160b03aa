// The rules of the line segmenters, shared by the layout and by the
// build-time compiler that turns them into the binary form the layout loads.
#pragma once

#include <memory>
#include <optional>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/rbbi.h>
#include <unicode/unistr.h>

namespace morla_layout::inline_layout::segmenter_rules {

// The locale's line rules with the dictionary for complex scripts taken out,
// so that Thai and its neighbours break like letters; nothing when ICU has
// no line rules for the locale.
inline std::optional<icu::UnicodeString> line_rules(const icu::Locale& locale) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> base(icu::BreakIterator::createLineInstance(locale, err));
    const auto* rbbi = dynamic_cast<const icu::RuleBasedBreakIterator*>(base.get());
    if (U_FAILURE(err) || !rbbi) return std::nullopt;
    icu::UnicodeString rules = rbbi->getRules();
    rules.findAndReplace("$dictionary=[$SA];", "");
    return rules;
}

// The locales whose segmenters are compiled at build time, by the names
// the generated source gives their rules.
struct CompiledLocale {
    const char* locale;
    const char* name;
};
inline constexpr CompiledLocale kCompiledLocales[] = {{"", "root_line_rules"}, {"ja", "ja_line_rules"}};

}  // namespace morla_layout::inline_layout::segmenter_rules
