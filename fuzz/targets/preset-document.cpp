// libFuzzer target: see Ovlo::fuzz::presetDocument.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Ovlo::fuzz::presetDocument (data, size);
    return 0;
}
