/*
 * Declares the constant tables that the casts and element functions share, whose entries refer to
 * one another by index.
 */
#pragma once
// The generated tables behind the typed attributes.
#include <cstddef>
#include <cstdint>

#include "morla_html/typed/attr_type.hpp"

namespace morla_html::typed::detail {

extern const AttrType kAttrTypes[];
extern const std::uint8_t kUnionMembers[];
extern const Keyword kKeywords[];
extern const CatalogueAttr kCatalogue[];
extern const TypedElementRow kTypedElements[];
// The number of entries at the front of `kCatalogue` that apply to every element.
extern const std::size_t kGlobalAttrCount;
extern const std::size_t kAttrTypeCount, kUnionMemberCount, kKeywordCount, kCatalogueCount,
    kTypedElementCount;

}  // namespace morla_html::typed::detail
