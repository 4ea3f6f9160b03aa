// The readers of outside text in the numeric cores: datetime patterns (with
// the formatter), TOML date-time texts and exact decimal texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_utils/panic.hpp"

using morla_library::foundations::Datetime;
using morla_library::foundations::Decimal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const Datetime values[] = {*Datetime::from_ymd(-9999, 1, 1),
                                      *Datetime::from_hms(23, 59, 59, 999'999'999),
                                      *Datetime::from_ymd_hms(9999, 12, 31, 12, 0, 0)};
    for (const Datetime& v : values) (void)v.display(text);
    (void)Datetime::parse_toml(text);
    if (auto d = Decimal::parse(text)) {
        // The plain text reads back to the same encoding.
        auto back = Decimal::parse(d->plain_text());
        if (!back || back->raw_lo() != d->raw_lo() || back->raw_hi() != d->raw_hi() ||
            back->raw_flags() != d->raw_flags())
            morla_utils::panic("decimal text does not read back");
        (void)d->checked_div(Decimal::from_i64(7));
        (void)d->to_f64();
    }
    return 0;
}
