#pragma once
// Numeral systems: one number written in one system form. The caller checks
// that the number is representable (no zero where the form has none, inside
// a fixed table); the formatter treats anything else as a broken invariant.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "morla_utils/result.hpp"

namespace runeset {

enum class NumeralForm : std::uint8_t {
    Positional,
    Bijective,
    Additive,
    Repeated,
    FixedFromZero,
    FixedFromOne,
    Chinese,
};

// One symbol of an additive system. Values descend; a last entry of value 0
// is the text for zero.
struct AdditiveSymbol {
    std::string_view text;
    std::uint64_t value;
};

struct SinkError {};

// Where a numeral is written. A sink must bound what it accepts: the
// repeated and additive forms write a symbol as often as the number says,
// and stop at the first refused write.
class TextSink {
public:
    // False when the sink refuses the text.
    virtual bool write_str(std::string_view text) = 0;

protected:
    ~TextSink() = default;
};

// Appends to a string, refusing to grow it past `max_bytes`.
class StringSink final : public TextSink {
public:
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{1} << 16;

    explicit StringSink(std::string& out, std::size_t max_bytes = kDefaultMaxBytes) noexcept
        : out_(out), max_bytes_(max_bytes) {}
    bool write_str(std::string_view text) override;

private:
    std::string& out_;
    std::size_t max_bytes_;
};

// A number together with the system to write it in. Symbol tables are
// borrowed (the numbering tables are static) and must outlive the value.
class NumeralSystem {
public:
    static NumeralSystem positional(std::span<const std::string_view> digits, std::uint64_t n) noexcept {
        return NumeralSystem(NumeralForm::Positional, digits, n);
    }
    static NumeralSystem bijective(std::span<const std::string_view> symbols, std::uint64_t n) noexcept {
        return NumeralSystem(NumeralForm::Bijective, symbols, n);
    }
    static NumeralSystem additive(std::span<const AdditiveSymbol> symbols, std::uint64_t n) noexcept {
        NumeralSystem s(NumeralForm::Additive, {}, n);
        s.additive_ = symbols;
        return s;
    }
    static NumeralSystem repeated(std::span<const std::string_view> symbols, std::uint64_t n) noexcept {
        return NumeralSystem(NumeralForm::Repeated, symbols, n);
    }
    static NumeralSystem fixed_from_zero(std::span<const std::string_view> table, std::uint64_t n) noexcept {
        return NumeralSystem(NumeralForm::FixedFromZero, table, n);
    }
    static NumeralSystem fixed_from_one(std::span<const std::string_view> table, std::uint64_t n) noexcept {
        return NumeralSystem(NumeralForm::FixedFromOne, table, n);
    }
    // `upper`: the financial digits; `traditional`: the traditional forms.
    static NumeralSystem chinese(bool upper, bool traditional, std::uint64_t n) noexcept {
        NumeralSystem s(NumeralForm::Chinese, {}, n);
        s.upper_ = upper;
        s.traditional_ = traditional;
        return s;
    }

    NumeralForm form() const noexcept { return form_; }
    std::uint64_t number() const noexcept { return n_; }

    // Writes the number; fails only when the sink refuses a write.
    morla_utils::Result<void, SinkError> display(TextSink& sink) const;

private:
    NumeralSystem(NumeralForm form, std::span<const std::string_view> symbols, std::uint64_t n) noexcept
        : form_(form), n_(n), symbols_(symbols) {}

    NumeralForm form_;
    bool upper_ = false;
    bool traditional_ = false;
    std::uint64_t n_;
    std::span<const std::string_view> symbols_;
    std::span<const AdditiveSymbol> additive_;
};

}  // namespace runeset
