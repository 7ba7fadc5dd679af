// Busy processes beside the player, one per core (or as many as asked), that take the processor
// from it while they run; ended by their process ids when the hog goes.
#pragma once

#include <QProcess>

#include <memory>
#include <vector>

class CpuHog {
public:
    // processes 0: one per core.
    explicit CpuHog(int processes = 0);
    ~CpuHog();
    CpuHog(const CpuHog&) = delete;
    CpuHog& operator=(const CpuHog&) = delete;

    int processes() const { return int(runs_.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> runs_;
};
