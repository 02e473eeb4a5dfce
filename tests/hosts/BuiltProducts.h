#pragma once

#include "processor/Edition.h"

#include <vector>

namespace Ovlo::test
{
/** A product as this build made it: its LV2 bundle and URI, its VST3 binary. */
struct BuiltProduct
{
    const char* name;
    const char* lv2Bundle;
    const char* lv2Uri;
    const char* vst3Binary;
    Ovlo::Edition edition;
};

inline const std::vector<BuiltProduct> builtProducts {
    { "oVlo Pro", OVLO_PRO_LV2_BUNDLE, "https://ovlo.audio/plugins/ovlo-pro", OVLO_PRO_VST3_BINARY,
      Ovlo::Edition::pro },
    { "oVlo Free", OVLO_FREE_LV2_BUNDLE, "https://ovlo.audio/plugins/ovlo-free",
      OVLO_FREE_VST3_BINARY, Ovlo::Edition::free },
};
} // namespace Ovlo::test
