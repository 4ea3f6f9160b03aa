// The metadata element.
#include "morla_library/introspection/metadata.hpp"

MORLA_DEFINE_ELEMENT(morla_library::introspection::metadata::MetadataElem)
