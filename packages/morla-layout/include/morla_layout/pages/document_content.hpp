#pragma once
// The content of a document being laid out, which a compile that runs once
// may let go: once a pass finds the pages' bodies it realised before still
// good, realisation does not ask for the content again unless a later pass
// must realise anew, and only then is it made again.
#include <functional>
#include <optional>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_utils/hash.hpp"

namespace morla_layout::pages {

class DocumentContent {
public:
    using Remake =
        std::function<morla_library::diag::SourceResult<morla_library::foundations::content::Content>()>;

    // Content that is kept: without a way to make it again, it is never let
    // go.
    explicit DocumentContent(morla_library::foundations::content::Content content, Remake remake = {});

    // The content's hash, which keys the layout of the document.
    const morla_utils::Hash128& hash() const noexcept { return hash_; }
    // The content, made again if it was let go. Made again, it is the same
    // document but need not hash alike (closures hash by the identity of
    // what they capture): the key stays the first content's.
    morla_library::diag::SourceResult<morla_library::foundations::content::Content> get();
    // Lets the content go where it can be made again.
    void let_go() noexcept;
    bool held() const noexcept { return content_.has_value(); }

private:
    std::optional<morla_library::foundations::content::Content> content_;
    Remake remake_;
    morla_utils::Hash128 hash_;
};

}  // namespace morla_layout::pages
