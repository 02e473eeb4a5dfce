// libFuzzer target: see Ovlo::fuzz::parameterText.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Ovlo::fuzz::parameterText (data, size);
    return 0;
}
