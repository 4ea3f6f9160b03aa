#include "chinese.hpp"

#include <memory>

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include "morla_utils/panic.hpp"

namespace runeset::detail {
namespace {

// The spelling rules write each group of four digits well, but across the
// myriad units they drop the 零 of an inner gap (1亿0001万 would read 一亿一万)
// and fall back to Western digits from 10^18 on. So the rules spell the
// groups and the units, and the groups are joined here.
constexpr int kUnits = 4;  // 万 10^4, 亿 10^8, 兆 10^12, 京 10^16
constexpr std::uint64_t kMyriad = 10'000;

class Speller {
public:
    Speller(bool upper, bool traditional) {
        UErrorCode status = U_ZERO_ERROR;
        format_ = std::make_unique<icu::RuleBasedNumberFormat>(
            icu::URBNF_SPELLOUT, icu::Locale(traditional ? "zh_Hant" : "zh"), status);
        if (U_FAILURE(status)) panic_unavailable();
        // The cardinal sets write zero as 零 in both scripts, as the
        // financial set does; the numbering set would mix in 〇.
        format_->setDefaultRuleSet(upper ? u"%spellout-cardinal-financial" : u"%spellout-cardinal", status);
        if (U_FAILURE(status)) panic_unavailable();
        zero_ = spell(0);
        one_ = spell(1);
        std::uint64_t power = 1;
        for (int i = 0; i < kUnits; ++i) {
            power *= kMyriad;
            // "一万" → "万"
            icu::UnicodeString s = spell(power);
            units_[i] = icu::UnicodeString(s, one_.length());
        }
    }

    icu::UnicodeString numeral(std::uint64_t n) const {
        if (n < kMyriad) return spell(n);
        std::uint64_t groups[kUnits + 1];
        int top = 0;
        for (std::uint64_t m = n; m > 0; m /= kMyriad) groups[top++] = m % kMyriad;
        icu::UnicodeString out;
        bool gap = false;  // a zero digit since the last written group
        for (int i = top - 1; i >= 0; --i) {
            const std::uint64_t g = groups[i];
            if (g == 0) {
                gap = true;
                continue;
            }
            if (i != top - 1) {
                if (gap || g < 1000) out.append(zero_);
                // Inside a number, ten is written "one ten".
                if (g >= 10 && g < 20) out.append(one_);
            }
            out.append(spell(g));
            if (i > 0) out.append(units_[i - 1]);
            gap = false;
        }
        return out;
    }

private:
    icu::UnicodeString spell(std::uint64_t n) const {
        icu::UnicodeString out;
        icu::FieldPosition pos;
        format_->format(static_cast<std::int64_t>(n), out, pos);
        return out;
    }
    [[noreturn]] static void panic_unavailable() {
        morla_utils::panic("the rules for Chinese numerals are missing from the Unicode data");
    }

    std::unique_ptr<icu::RuleBasedNumberFormat> format_;
    icu::UnicodeString zero_, one_;
    icu::UnicodeString units_[kUnits];
};

// Parsing the rules is costly and a formatter is not safe to share between
// threads, so each thread makes its own on first use.
const Speller& speller(bool upper, bool traditional) {
    thread_local std::unique_ptr<Speller> slots[4];
    auto& slot = slots[(upper ? 2 : 0) + (traditional ? 1 : 0)];
    if (!slot) slot = std::make_unique<Speller>(upper, traditional);
    return *slot;
}

}  // namespace

std::string chinese_numeral(std::uint64_t n, bool upper, bool traditional) {
    std::string utf8;
    speller(upper, traditional).numeral(n).toUTF8String(utf8);
    return utf8;
}

}  // namespace runeset::detail
