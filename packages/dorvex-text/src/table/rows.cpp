/*
 * Appends table cells to one shared text buffer and keeps each cell's end as a 32-bit offset from
 * the start of its row. A CSV record is read straight onto that buffer, then either closed with
 * end_row or cut off again.
 */
#include <algorithm>
#include <cstdint>

#include "dorvex_text/table.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_text::table {

std::size_t Rows::width() const noexcept {
    std::size_t w = 0;
    for (std::size_t r = 0; r < size(); ++r) w = std::max(w, cells(r));
    return w;
}

void Rows::push_cell(std::string_view text) {
    store_.text.append(text);
    const std::uint64_t end = store_.text.size() - rows_.back().text;
    if (end > UINT32_MAX) morla_utils::panic("a table row holds 4 GiB of text or more");
    ends_.push_back(static_cast<std::uint32_t>(end));
}

bool Rows::read_row(morla_utils::csv::Reader& reader, bool check_utf8, bool* kept) {
    const std::size_t start = store_.text.size();
    store_.ends.clear();
    if (!reader.next(store_)) return false;
    *kept = store_.text.size() - start <= UINT32_MAX;
    // Each cell on its own: a delimiter may cut a character in two.
    for (std::size_t i = 0, from = start; *kept && check_utf8 && i < store_.ends.size();
         from = store_.ends[i++])
        *kept =
            morla_utils::utf8::is_valid(std::string_view(store_.text).substr(from, store_.ends[i] - from));
    // A rejected record still answers true, since false means that the data has ended.
    if (!*kept) {
        store_.text.resize(start);
        return true;
    }
    // The reader's ends count from the start of the whole buffer: with `start` at 100, an end of
    // 105 is stored as 5.
    for (const std::size_t end : store_.ends) ends_.push_back(static_cast<std::uint32_t>(end - start));
    end_row();
    return true;
}

}  // namespace dorvex_text::table
