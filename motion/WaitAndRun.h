#pragma once
#include "engine/core/Component.h"

namespace TovikLibraryClasses {

// One of the library's helper types; it holds nothing and does nothing by itself.
class WaitAndRun : public haul::Component {
    HAUL_COMPONENT(WaitAndRun)
};

}  // namespace TovikLibraryClasses
