// libFuzzer target: see Ovlo::fuzz::loopbackAddress.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Ovlo::fuzz::loopbackAddress (data, size);
    return 0;
}
