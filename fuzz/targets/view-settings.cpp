// libFuzzer target: see Ovlo::fuzz::viewSettings.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Ovlo::fuzz::viewSettings (data, size);
    return 0;
}
