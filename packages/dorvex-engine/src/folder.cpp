// Folder order and plain files.
#include "dorvex_engine/folder.hpp"

#include <sys/stat.h>

#include "dorvex_core/naming.hpp"
#include "dorvex_engine/diagnostics.hpp"
#include "dorvex_engine/source.hpp"

namespace dorvex_engine::folder {

bool compare_names(std::string_view a, std::string_view b) {
    if (const auto c = dorvex_core::naming::natural_cmp(source::file_name(a), source::file_name(b)); c != 0)
        return c < 0;
    if (const auto c = dorvex_core::naming::natural_cmp(a, b); c != 0) return c < 0;
    return a < b;
}

bool folder_order(const SortKey& a, const SortKey& b) {
    const std::vector<std::string>&A = a.parts, &B = b.parts;
    const std::size_t m = A.size(), k = B.size();
    for (std::size_t i = 0; i < m && i < k; ++i) {
        if (A[i] == B[i]) continue;
        // A file name (a key's last element) goes before a folder name.
        const bool last_a = i + 1 == m, last_b = i + 1 == k;
        if (last_a != last_b) return last_a;
        if (const auto c = dorvex_core::naming::natural_cmp(A[i], B[i]); c != 0) return c < 0;
        return compare_names(a.path, b.path);
    }
    if (m != k) return m < k;
    return compare_names(a.path, b.path);
}

bool is_plain_file(std::string_view path) {
    struct stat st;
    const std::string p = dorvex_core::naming::long_path(path);
    return ::lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
}

}  // namespace dorvex_engine::folder

namespace dorvex_engine {

std::string allowed_or_withheld(dorvex_core::i18n::Lang lang, std::string_view value,
                                const std::function<bool(std::string_view)>& accepts) {
    if (accepts(value)) return std::string(value);
    return dorvex_core::i18n::t(lang, "diagnostics.withheld");
}

}  // namespace dorvex_engine
