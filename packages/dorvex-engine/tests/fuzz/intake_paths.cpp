// Any list of paths (one a line; a line starting with '#' is a pause of that
// many tenths of a second): classify_paths takes each path once by its key
// and never touches more than it was given; the gatherer takes each path
// once per selection, hands out every path it took, and its ids are never 0.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dorvex_engine/intake.hpp"

namespace {

using namespace dorvex_engine::intake;

// Answers from the path's text alone, so no input reaches the file system.
class NoFileSystem final : public scan::FileSystem {
public:
    bool is_walkable_folder(std::string_view path) const override { return !path.empty() && path.back() == '/'; }
};

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::vector<std::string>> arrivals(1);
    std::vector<int> pauses{0};
    std::size_t at = 0;
    while (at <= input.size() && arrivals.size() < 64) {
        const std::size_t nl = std::min(input.find('\n', at), input.size());
        const std::string_view line = input.substr(at, nl - at);
        at = nl + 1;
        if (!line.empty() && line[0] == '#') {
            arrivals.emplace_back();
            pauses.push_back(line.size() > 1 ? (line[1] & 15) : 1);
        } else {
            arrivals.back().emplace_back(line);
        }
    }

    static const NoFileSystem fs;
    std::vector<std::string> all;
    for (const auto& a : arrivals) all.insert(all.end(), a.begin(), a.end());
    const scan::PathSplit split = scan::classify_paths(all, fs);
    std::unordered_set<std::string> keys;
    for (const auto* list : {&split.folders, &split.files})
        for (const std::string& p : *list) check(keys.insert(scan::path_key(p)).second);
    for (const std::string& p : all) check(keys.contains(scan::path_key(p)));
    check(scan::path_key(scan::path_key(all.empty() ? "" : all[0])) == scan::path_key(all.empty() ? "" : all[0]));

    Gatherer g;
    g.next_id = 4'294'967'290u;
    Selection::Time now{};
    std::unordered_set<std::string> taken;  // of the open selection
    std::size_t handed = 0, expected = 0;
    auto collect = [&](std::vector<ArrivalBatch> batches) {
        for (const ArrivalBatch& b : batches) {
            check(b.id != 0 && (b.kind == 1 || b.kind == 2) && !b.paths.empty());
            handed += b.paths.size();
        }
        if (!g.selection) taken.clear();
    };
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        now += std::chrono::milliseconds(100 * pauses[i]);
        collect(hand_out_due(g, now));
        const Selection::Added added = Selection::add(g, now, arrivals[i]);
        check(!added.started || added.id != 0);
        for (const std::string& p : arrivals[i]) expected += taken.insert(p).second;
        if (g.selection) check(g.selection->keys.size() == taken.size());
    }
    while (const auto due = next_due(g)) collect(hand_out_due(g, *due));
    check(handed == expected);
    return 0;
}
