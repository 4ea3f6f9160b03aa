// The term list item.
#include "morla_library/model/terms.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::terms::TermItem)
