// libFuzzer entry point of the reader fuzz target.
#include "ReaderFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzRecordingBytes(data, size);
    return 0;
}
