// The bullet list item.
#include "morla_library/model/list.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::list::ListItem)
MORLA_DEFINE_ELEMENT(morla_library::model::list::ListElem)
