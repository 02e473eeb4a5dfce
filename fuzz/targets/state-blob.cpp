// libFuzzer target: see Ovlo::fuzz::stateBlob.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Ovlo::fuzz::stateBlob (data, size);
    return 0;
}
