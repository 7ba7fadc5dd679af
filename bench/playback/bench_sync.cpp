// Synchronisation benchmark. Writes an 8-channel 1280x720 25 fps recording of the sample
// generator's stamped test pictures (with texture, so that decoding costs what camera video
// costs), then plays it in a shown panel and reads, from grabs of the panel's window, which
// picture every channel shows:
//  1. with the player alone, and 2. with a CPU hog beside it (busy processes, one per core):
//     the largest spread between the channels' shown moments, the largest lag of a channel behind
//     the panel's playback clock, and how far the clock drifts from the wall clock;
//  3. CPU per channel: the process's CPU time over a normal-speed run without grabs, per channel;
//  4. memory: resident memory after each of 20 play/stop cycles, and the peak over all of them;
//  5. backward play of every frame: at -2 and -4 with the first 1, 2, 4 and all channels, the
//     share of the pictures each channel shows of those the clock passes, and the share its
//     decode thread hands to drawing (shown or replaced before the drawing thread took it).
// Usage: bench_sync [--channels N] [--width W] [--height H] [--fps F] [--seconds S] [--play S]
//                   [--cycles N] [--cycle-play S] [--detail D] [--hogs N] [--dir DIR]
//                   [--reverse-play S] [--only sync|cpu|memory|backward]
#include "BenchProcess.h"
#include "support/CpuHog.h"
#include "support/ShownFrames.h"
#include "support/TestApplication.h"

#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "playback/DrawingThread.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "reader/QFileReader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

extern "C" {
#include <libavutil/log.h>
}

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Options {
    int channels = 8;
    int width = 1280;
    int height = 720;
    int fps = 25;
    int seconds = 60;  // length of the recording
    int play = 20;     // seconds of playback measured per run
    int cycles = 20;
    int cyclePlay = 3;  // seconds each play/stop cycle plays
    int detail = 40;
    int hogs = 0;         // busy processes beside the player; 0: one per core
    int reversePlay = 6;  // seconds of each backward run
    QString dir;          // where the recording is kept (reused when it is there)
    QString only;         // one part of the benchmark alone
};

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const int value = args[i + 1].toInt();
        if (key == "--channels")
            o.channels = qBound(1, value, 8);
        else if (key == "--width")
            o.width = value;
        else if (key == "--height")
            o.height = value;
        else if (key == "--fps")
            o.fps = value;
        else if (key == "--seconds")
            o.seconds = value;
        else if (key == "--play")
            o.play = value;
        else if (key == "--cycles")
            o.cycles = value;
        else if (key == "--cycle-play")
            o.cyclePlay = value;
        else if (key == "--detail")
            o.detail = value;
        else if (key == "--hogs")
            o.hogs = value;
        else if (key == "--reverse-play")
            o.reversePlay = value;
        else if (key == "--dir")
            o.dir = args[i + 1];
        else if (key == "--only")
            o.only = args[i + 1];
    }
    o.seconds = qMax(o.seconds, o.play * 2 + 5);
    return o;
}

// The playback clock of the panel: the moment being played, in the recording's milliseconds.
int64_t clockOf(const QVideoPanel& panel)
{
    return panel.playbackMoment().timestamp;
}

struct SyncFigures {
    int samples = 0;
    int unread = 0;                // samples where some channel's stamp could not be read
    std::vector<int64_t> spreads;  // per sample: the spread between the channels, ms
    std::vector<int64_t> lags;     // per sample: the lag of the channel furthest behind, ms
    int64_t lead = 0;              // largest lead of a channel ahead of the clock, ms
    int64_t drift = 0;             // largest difference between the clock's and the wall's progress
};

// The value below which the given share of the figures lie (1.0: the largest).
int64_t percentile(std::vector<int64_t> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size() - 1) + 0.5));
    return values[at];
}

SyncFigures measureSync(QVideoPanel& panel, const std::vector<testrec::StampTiming>& timings, int seconds)
{
    SyncFigures f;
    // Measured from the moment every channel shows a picture of this playback near the clock
    // (what a channel showed before the start does not count).
    QElapsedTimer warmUp;
    warmUp.start();
    runEvents([&] {
        const int64_t clock = clockOf(panel);
        const testrec::ShownFrames shown = testrec::grabShownFrames(panel, timings);
        bool near = shown.allRead();
        for (int64_t t : shown.timestamps)
            near = near && std::abs(clock - t) < 1000;
        return near || warmUp.elapsed() > 10000;
    });
    std::printf("  every channel showed this playback after %lld ms\n",
                static_cast<long long>(warmUp.elapsed()));
    QElapsedTimer wall;
    wall.start();
    const int64_t clock0 = clockOf(panel);
    while (wall.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const int64_t before = clockOf(panel);
        const testrec::ShownFrames shown = testrec::grabShownFrames(panel, timings);
        const int64_t after = clockOf(panel);
        const int64_t clock = (before + after) / 2;
        ++f.samples;
        if (!shown.allRead())
            ++f.unread;
        f.spreads.push_back(shown.spread());
        int64_t lag = 0;
        for (int64_t t : shown.timestamps) {
            if (t < 0)
                continue;
            lag = std::max(lag, clock - t);
            f.lead = std::max(f.lead, t - clock);
        }
        f.lags.push_back(lag);
        f.drift = std::max<int64_t>(f.drift, std::abs((after - clock0) - int64_t(wall.elapsed())));
        QThread::msleep(80);
    }
    return f;
}

void printSync(const char* title, const SyncFigures& f)
{
    std::printf("%s: %d samples (%d with an unreadable channel)\n", title, f.samples, f.unread);
    auto line = [](const char* what, const std::vector<int64_t>& values) {
        std::printf("  %s: largest %lld ms, 99th percentile %lld ms, 95th %lld ms, median %lld ms\n", what,
                    static_cast<long long>(percentile(values, 1.0)),
                    static_cast<long long>(percentile(values, 0.99)),
                    static_cast<long long>(percentile(values, 0.95)),
                    static_cast<long long>(percentile(values, 0.5)));
    };
    line("spread between channels", f.spreads);
    line("lag behind the clock", f.lags);
    std::printf("  largest lead of a channel ahead of the clock: %lld ms\n", static_cast<long long>(f.lead));
    std::printf("  largest drift of the clock from the wall clock: %lld ms\n",
                static_cast<long long>(f.drift));
    std::fflush(stdout);
}

bool play(QVideoPanel& panel, const testrec::PlayableRecording& recording)
{
    panel.setSpeed(0);
    return panel.startPlayback(recording.day.get(), recording.recording);
}

void cpuPerChannel(QVideoPanel& panel, const testrec::PlayableRecording& recording, int channels, int seconds)
{
    if (!play(panel, recording))
        return;
    runEventsFor(1500);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = processCpuSeconds();
    runEventsFor(seconds * 1000);
    const double share = (processCpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
    panel.stopPlayback();
    std::printf("CPU at normal speed without grabs: %.0f %% of one core in all, %.1f %% per channel\n",
                share * 100.0, share * 100.0 / channels);
    std::fflush(stdout);
}

void memoryCycles(QVideoPanel& panel, const testrec::PlayableRecording& recording, int cycles, int seconds)
{
    resetPeakRss();
    long first = 0;
    long last = 0;
    for (int i = 0; i < cycles; ++i) {
        if (!play(panel, recording))
            return;
        runEventsFor(seconds * 1000);
        panel.stopPlayback();
        // The reading thread closes the channels after the stop returns: measure once it has.
        runEventsFor(1000);
        last = processStatusKb("VmRSS:");
        if (i == 0)
            first = last;
        if (i == 0 || (i + 1) % 5 == 0) {
            // What the C library's allocator holds tells allocations still alive from memory the
            // allocator keeps (or that is not its own: the GL driver's, the kernel's mappings).
            const struct mallinfo2 heap = mallinfo2();
            std::printf("  after cycle %2d: resident %.1f MB (allocated %.1f MB, free in the allocator "
                        "%.1f MB)\n",
                        i + 1, last / 1024.0, double(heap.uordblks + heap.hblkhd) / 1048576.0,
                        double(heap.fordblks) / 1048576.0);
        }
        std::fflush(stdout);
    }
    std::printf("memory over %d play/stop cycles: resident %.1f MB after the first, %.1f MB after "
                "the last (ratio %.2f, goal <= 1.10), peak %.1f MB\n",
                cycles, first / 1024.0, last / 1024.0, double(last) / double(first),
                processStatusKb("VmHWM:") / 1024.0);
}

// Of the pictures the clock passed while playing backward, the share the channel showing fewest
// showed, and the share the decode threads handed to drawing (shown, or replaced in the mailbox
// before the drawing thread came to them): the second tells decoding from drawing.
struct BackwardShare {
    double shown = 0;
    double handed = 0;
};

// Plays backward with only the first `channels` channels of the recording (1.0: every frame).
BackwardShare backwardShare(QVideoPanel& panel, const QString& path, int channels, int speed, int fps,
                            int seconds)
{
    testrec::PlayableRecording recording = testrec::openSingleFile(path);
    QList<QFileReader*>& readers = recording.recording->readers;
    while (readers.size() > channels)
        delete readers.takeLast();
    panel.videoType = channels <= 1 ? "1_1" : channels <= 4 ? "1_4" : "1_9";
    panel.showAllVideo();
    panel.setSpeed(speed);
    if (!panel.startPlayback(recording.day.get(), recording.recording))
        return {};
    runEventsFor(1500);
    DrawingThread& drawing = panel.session().drawing();
    std::vector<uint64_t> shown0;
    std::vector<uint64_t> dropped0;
    for (int c = 0; c < channels; ++c) {
        shown0.push_back(drawing.picturesShown(c));
        dropped0.push_back(drawing.mailbox(c).dropped());
    }
    const int64_t clock0 = clockOf(panel);
    runEventsFor(seconds * 1000);
    const double passed = double(std::abs(clockOf(panel) - clock0)) * fps / 1000.0;
    BackwardShare share{1.0, 1.0};
    for (int c = 0; c < channels; ++c) {
        const double shown = double(drawing.picturesShown(c) - shown0[size_t(c)]);
        const double dropped = double(drawing.mailbox(c).dropped() - dropped0[size_t(c)]);
        share.shown = std::min(share.shown, shown / passed);
        share.handed = std::min(share.handed, (shown + dropped) / passed);
    }
    panel.stopPlayback();
    return share;
}

}  // namespace

int main(int argc, char** argv)
{
    testsupport::application("bench_sync");
    // The encoders of the sample generator report only errors.
    av_log_set_level(AV_LOG_ERROR);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Options o = parse(arguments);
    QTemporaryDir temporary;
    const QString dir = o.dir.isEmpty() ? temporary.path() : o.dir;
    QDir().mkpath(dir);

    testrec::StampedPlan plan;
    plan.frameRates.assign(size_t(o.channels), o.fps);
    plan.seconds = o.seconds;
    plan.width = o.width;
    plan.height = o.height;
    plan.detail = o.detail;
    QString path;
    const QStringList kept = QDir(dir).entryList({"*.264"}, QDir::Files);
    QElapsedTimer writing;
    writing.start();
    if (!o.dir.isEmpty() && !kept.isEmpty()) {
        path = QDir(dir).filePath(kept.first());
    } else {
        QString error;
        if (!testrec::writeStampedRecording(plan, dir, &path, &error)) {
            std::printf("could not write the recording: %s\n", qPrintable(error));
            return 1;
        }
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("machine load average: %.1f %.1f %.1f on %u cores\n", load[0], load[1], load[2],
                    std::thread::hardware_concurrency());
    std::printf("recording: %d channels %dx%d %d fps, %d s, %.1f MB (%.1f s to get)\n", o.channels, o.width,
                o.height, o.fps, o.seconds, QFile(path).size() / 1e6, writing.elapsed() / 1000.0);
    std::fflush(stdout);

    appSettings().Audio = false;
    QVideoPanel panel;
    panel.resize(1280, 720);
    panel.videoType = o.channels <= 1 ? "1_1" : o.channels <= 4 ? "1_4" : "1_9";
    panel.showAllVideo();
    panel.show();
    runEvents([&] { return panel.isVisible(); });
    testrec::PlayableRecording recording = testrec::openSingleFile(path);
    if (recording.recording->readers.size() != o.channels) {
        std::printf("the recording opened %d channels\n", int(recording.recording->readers.size()));
        return 1;
    }
    const auto timings = testrec::stampTimings(recording, plan.frameRates);

    auto wanted = [&o](const char* part) { return o.only.isEmpty() || o.only == part; };
    if (wanted("sync")) {
        if (play(panel, recording)) {
            printSync("player alone", measureSync(panel, timings, o.play));
            panel.stopPlayback();
        }
        CpuHog hog(o.hogs);
        std::printf("%d busy processes beside the player\n", hog.processes());
        if (play(panel, recording)) {
            printSync("with the CPU hog", measureSync(panel, timings, o.play));
            panel.stopPlayback();
        }
    }
    if (wanted("cpu"))
        cpuPerChannel(panel, recording, o.channels, o.play);
    if (wanted("memory"))
        memoryCycles(panel, recording, o.cycles, o.cyclePlay);
    if (!wanted("backward"))
        return 0;
    std::printf(
        "backward play of every frame, share of the pictures shown and of those decoded and handed to "
        "drawing (channel showing fewest):\n");
    for (int channels : {1, 2, 4, o.channels}) {
        if (channels > o.channels)
            continue;
        for (int speed : {-2, -4}) {
            const BackwardShare share = backwardShare(panel, path, channels, speed, o.fps, o.reversePlay);
            std::printf("  %d channel(s) at %d: %.0f %% shown, %.0f %% handed to drawing\n", channels, speed,
                        share.shown * 100.0, share.handed * 100.0);
            std::fflush(stdout);
        }
    }
    return 0;
}
