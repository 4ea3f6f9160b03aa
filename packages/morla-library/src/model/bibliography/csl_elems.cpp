// The elements of citation-style output.
#include "morla_library/model/bibliography/csl_elems.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::bibliography::CslIndentElem)
MORLA_DEFINE_ELEMENT(morla_library::model::bibliography::CslLightElem)
