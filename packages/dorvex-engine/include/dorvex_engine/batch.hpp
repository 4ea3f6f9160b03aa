#pragma once
// The record a running batch save keeps in its job.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/output.hpp"
#include "dorvex_engine/source.hpp"

namespace dorvex_engine::batch {

struct BatchItem {
    ids::FileId id;
    std::string name;
    output::OutputName output;
    source::SharedSource source;
    bool mirrored = false;
};

// The question a batch waits on is added with the save flow's decisions.
struct BatchState {
    dorvex_core::options::ConvertOptions options;
    std::vector<BatchItem> items;
    std::vector<files::FileResult> file_results;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::size_t index = 0;
    ids::Rev rev;
    dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
};

}  // namespace dorvex_engine::batch
