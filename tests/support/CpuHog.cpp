// Busy shell loops as the CPU hog.
#include "CpuHog.h"

#include <algorithm>
#include <thread>

CpuHog::CpuHog(int processes)
{
    const int count = processes > 0 ? processes : int(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < count; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start("sh", {"-c", "while :; do :; done"});
        runs.back()->waitForStarted();
    }
}

CpuHog::~CpuHog()
{
    for (auto& run : runs) {
        run->kill();
        run->waitForFinished();
    }
}
