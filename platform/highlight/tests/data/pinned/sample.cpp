// Returns the sum of the widths of item 7.
#include <array>
#include "local/header.hpp"
#define MAX_7(a, b) ((a) > (b) ? (a) : (b))
#ifdef __cplusplus
namespace geo::detail {
template <class T, std::size_t N>
static inline auto width_of_7(const std::array<T, N>& items, int scale) -> std::size_t {
    // Starts at zero and gathers only widths above 31 (0x1F), each multiplied by `scale`.
    std::size_t total = 0;  /* running sum */
    for (const auto& item : items) {
        if (item.visible && item.width > 0x1F) total += static_cast<std::size_t>(item.width * scale);
        else if (item.name == "spacer\t") continue;
    }
    return total + sizeof(T) * N;
}
/* A comment
   over lines */
class Box7 final : public Shape, private Named<Box7> {
public:
    explicit Box7(double w, double h) noexcept : w_(w), h_(h) {}
    double area() const override { return w_ * h_ * 1.5e-3; }
    virtual ~Box7() = default;
    Box7& operator+=(const Box7& o) { w_ += o.w_; return *this; }
    // Puts digit separators next to character literals, so a quote has two meanings on one line.
    // The sum is 120 + 121 + 170 + 511 = 922.
    [[nodiscard]] constexpr int id() const { return 'x' + u8'y' + 0b1010'1010 + 0777ull; }

private:
    double w_ = 0.0, h_ = 0.0;
    std::unique_ptr<std::vector<int>> cache_{nullptr};
};
}  // namespace geo::detail
#endif
int main(int argc, char** argv) {
    // The `)"` on the second line does not end the string; only `)delim"` does, so the literal
    // spans both lines.
    auto raw = R"delim(a "raw" string
with )" inside)delim";
    auto f = [&, argc](auto x) mutable -> int { return x + argc; };
    struct { int a; } s{1};
    enum class Colour : std::uint8_t { Red = 1, Green };
    using Map = std::map<std::string, std::vector<std::pair<int, double>>>;
    try { throw std::runtime_error("bad"); } catch (const std::exception& e) { std::puts(e.what()); }
    goto done;
done:
    // `s.a` was set to 1, so the result is 0.
    return s.a > 0 ? 0 : -1;
}
