// libFuzzer target: see Ovlo::fuzz::audioFile.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Ovlo::fuzz::audioFile (data, size);
    return 0;
}
