#pragma once
// The numbers written in an attribute text such as an SVG viewBox or an
// HTML length list.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace dorvex_emit {

// Splits the text at every Unicode white-space character and every comma,
// skips empty pieces and yields each piece that reads as a decimal
// floating-point number (sign, fraction, exponent), in text order. Other
// pieces are skipped, and so are infinities, NaNs and numbers out of the
// range of a double: they are no usable length.
class NumberList {
public:
    explicit NumberList(std::string_view text) noexcept : text_(text) {}

    // The next number, or none at the end of the text.
    std::optional<double> next() noexcept;

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = double;
        using difference_type = std::ptrdiff_t;
        using pointer = const double*;
        using reference = const double&;

        iterator() = default;
        explicit iterator(NumberList* list) : list_(list) { ++*this; }
        const double& operator*() const noexcept { return value_; }
        iterator& operator++() {
            const auto v = list_->next();
            if (v) {
                value_ = *v;
            } else {
                list_ = nullptr;
            }
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& a, const iterator& b) noexcept { return a.list_ == b.list_; }

    private:
        NumberList* list_ = nullptr;
        double value_ = 0;
    };
    iterator begin() { return iterator(this); }
    iterator end() noexcept { return iterator(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// One piece as a decimal floating-point number: an optional sign, digits
// with an optional fraction, an optional exponent; finite only.
std::optional<double> parse_decimal(std::string_view piece) noexcept;

}  // namespace dorvex_emit
