// Busy shell loops as the CPU hog.
#include "CpuHog.h"

#include <algorithm>
#include <thread>

// Starts one endless shell loop per hardware thread, or as many as a positive argument asks for;
// the destructor kills each process and waits for its end.
CpuHog::CpuHog(int processes)
{
    const int count = processes > 0 ? processes : int(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < count; ++i) {
        runs_.push_back(std::make_unique<QProcess>());
        runs_.back()->start("sh", {"-c", "while :; do :; done"});
        runs_.back()->waitForStarted();
    }
}

CpuHog::~CpuHog()
{
    for (auto& run : runs_) {
        run->kill();
        run->waitForFinished();
    }
}
