// libFuzzer target: see Ovlo::fuzz::userPresetFile.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Ovlo::fuzz::userPresetFile (data, size);
    return 0;
}
