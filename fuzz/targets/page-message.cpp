// libFuzzer target: see Ovlo::fuzz::pageMessage.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Ovlo::fuzz::pageMessage (data, size);
    return 0;
}
