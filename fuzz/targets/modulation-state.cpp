// libFuzzer target: see Ovlo::fuzz::modulationState.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Ovlo::fuzz::modulationState (data, size);
    return 0;
}
