// The numbered-list item element.
#include "morla_library/model/enum.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::enum_::EnumItem)
MORLA_DEFINE_ELEMENT(morla_library::model::enum_::EnumElem)
