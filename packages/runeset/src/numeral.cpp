/*
 * Writes a number in one of several numeral systems to a sink that may refuse text.
 * NumeralSystem::display picks a writer by form; the positional and bijective writers work out a
 * length and share write_digits. A refused write stops the numeral and is returned as SinkError,
 * leaving earlier pieces in the sink, while an unrepresentable number or unusable table panics.
 */
#include "runeset/numeral.hpp"

#include <algorithm>

#include "chinese.hpp"
#include "morla_utils/panic.hpp"

namespace runeset {
namespace {

using morla_utils::err;
using morla_utils::panic;
using Written = morla_utils::Result<void, SinkError>;
using Symbols = std::span<const std::string_view>;

Written put(TextSink& sink, std::string_view text) {
    if (!sink.write_str(text)) return err(SinkError{});
    return morla_utils::ok;
}

// With one symbol the length loop of write_positional would never end for n above zero, and with
// none the division by the base would fail.
void require_base(Symbols symbols) {
    if (symbols.size() < 2) panic("a positional or bijective numeral system needs at least two symbols");
}

// Writes `n` in base `digits.size()` with exactly `len` digits (leading
// zeros as the first digit); `len` is at least the digit count of `n`.
Written write_digits(TextSink& sink, Symbols digits, std::uint64_t n, unsigned len) {
    const std::uint64_t base = digits.size();
    std::uint64_t p = 1;
    // Leaves p at base^(len - 1), the weight of the first digit. Both callers choose len so that
    // this fits in 64 bits.
    for (unsigned i = 1; i < len; ++i) p *= base;
    for (; len > 0; --len) {
        if (auto r = put(sink, digits[n / p]); !r) return r;
        n %= p;
        p /= base;
    }
    return morla_utils::ok;
}

Written write_positional(TextSink& sink, Symbols digits, std::uint64_t n) {
    require_base(digits);
    const std::uint64_t base = digits.size();
    unsigned len = 1;
    // Comparing with n / base keeps p * base from overflowing. For 305 in base 10 the limit is 30:
    // p runs 1, 10, 100 and len ends at 3. Zero keeps len 1 and prints the first digit.
    for (std::uint64_t p = 1; p <= n / base; p *= base) ++len;
    return write_digits(sink, digits, n, len);
}

Written write_bijective(TextSink& sink, Symbols symbols, std::uint64_t n) {
    require_base(symbols);
    if (n == 0) panic("zero has no bijective numeral");
    const std::uint64_t k = symbols.size();
    // Numerals of length L cover a block of k^L numbers after all shorter
    // ones; strip the shorter blocks and write what is left in L digits.
    unsigned len = 0;
    std::uint64_t block = 1;
    // With 26 letters, 28 loses the block of 1 and then the block of 26, leaving 1 with len 2;
    // written in base 26 that is symbols 0 and 1, "ab".
    while (n >= block) {
        n -= block;
        ++len;
        // Also keeps the multiplication below from overflowing.
        if (block > n / k) break;  // the next block is larger than what is left
        block *= k;
    }
    return write_digits(sink, symbols, n, len);
}

Written write_additive(TextSink& sink, std::span<const AdditiveSymbol> symbols, std::uint64_t n) {
    if (n == 0) {
        if (symbols.empty() || symbols.back().value != 0)
            panic("zero has no numeral in this additive system");
        return put(sink, symbols.back().text);
    }
    for (const AdditiveSymbol& s : symbols) {
        if (n == 0) break;
        // Skipping value 0 avoids a division by zero when the table ends with its zero entry.
        if (s.value == 0 || s.value > n) continue;
        // Greedy, hence the descending order: with values 10, 9, 5, 4, 1 the number 14 takes 10
        // once and then 4 once.
        for (std::uint64_t times = n / s.value; times > 0; --times) {
            if (auto r = put(sink, s.text); !r) return r;
        }
        n %= s.value;
    }
    return morla_utils::ok;
}

Written write_repeated(TextSink& sink, Symbols symbols, std::uint64_t n) {
    if (symbols.empty()) panic("a repeated numeral system needs at least one symbol");
    if (n == 0) panic("zero has no repeated-symbol numeral");
    const std::uint64_t k = symbols.size();
    // With three symbols, 5 picks index 4 % 3 = 1 and repeats it 4 / 3 + 1 = 2 times.
    const std::string_view symbol = symbols[(n - 1) % k];
    for (std::uint64_t times = (n - 1) / k + 1; times > 0; --times) {
        if (auto r = put(sink, symbol); !r) return r;
    }
    return morla_utils::ok;
}

Written write_fixed(TextSink& sink, Symbols table, std::uint64_t index) {
    if (index >= table.size()) panic("number beyond the end of a fixed numeral table");
    return put(sink, table[index]);
}

}  // namespace

bool StringSink::write_str(std::string_view text) {
    // The min keeps the subtraction from wrapping when the string is already past the limit. Text
    // is taken whole or not at all.
    if (text.size() > max_bytes_ - std::min(out_.size(), max_bytes_)) return false;
    out_.append(text);
    return true;
}

morla_utils::Result<void, SinkError> NumeralSystem::display(TextSink& sink) const {
    switch (form_) {
        case NumeralForm::Positional:
            return write_positional(sink, symbols_, n_);
        case NumeralForm::Bijective:
            return write_bijective(sink, symbols_, n_);
        case NumeralForm::Additive:
            return write_additive(sink, additive_, n_);
        case NumeralForm::Repeated:
            return write_repeated(sink, symbols_, n_);
        case NumeralForm::FixedFromZero:
            return write_fixed(sink, symbols_, n_);
        case NumeralForm::FixedFromOne:
            // Checked first, as n_ - 1 would wrap to the largest value.
            if (n_ == 0) panic("zero has no entry in a fixed numeral table counted from one");
            return write_fixed(sink, symbols_, n_ - 1);
        case NumeralForm::Chinese:
            // The numeral is built in full and passed on in one write, so a refusal leaves none of
            // it in the sink.
            return put(sink, detail::chinese_numeral(n_, upper_, traditional_));
    }
    panic("unknown numeral form");
}

}  // namespace runeset
