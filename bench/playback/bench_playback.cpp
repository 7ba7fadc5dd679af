// Playback benchmark. Writes an 8-channel 1280x720 25 fps H.264 recording (busy moving pictures at
// about 4 Mbit/s per channel), then:
//  1. throughput: plays it at speed 4, the fastest speed that reads every frame, drawing into
//     visible channel widgets, and counts the pictures decoded per second over all channels (a
//     channel that cannot keep up decodes all the time and skips what comes too late); the
//     reference is `ffmpeg -threads 1 -i <channel's elementary stream> -f null -` run
//     on every channel at once in the same process run (the decoder's own limit here), or the
//     pictures the clock asks for at four times real time when those are fewer;
//  2. real time: plays it at normal speed and measures how far the channels' pictures fall behind
//     the playback clock, and the peak resident memory of the process;
//  3. start: the time from the start of playback (what Enter on a row asks for) until every channel
//     shows its first picture, over a number of starts, with the player alone and beside busy
//     processes (one per core).
// Usage: bench_playback [--channels N] [--width W] [--height H] [--seconds S] [--realtime S]
//                       [--bitrate BPS] [--starts N] [--only realtime|throughput|start]
#include "BenchProcess.h"
#include "support/CpuHog.h"
#include "support/TestRecordings.h"

#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Options {
    int channels = 8;
    int width = 1280;
    int height = 720;
    int fps = 25;
    int seconds = 60;   // length of the recording
    int realtime = 60;  // seconds of normal-speed playback measured
    int64_t bitRate = 4000000;
    int starts = 10;
    QString only;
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
        else if (key == "--seconds")
            o.seconds = value;
        else if (key == "--realtime")
            o.realtime = value;
        else if (key == "--bitrate")
            o.bitRate = value;
        else if (key == "--starts")
            o.starts = value;
        else if (key == "--only")
            o.only = args[i + 1];
    }
    o.seconds = qMax(o.seconds, o.realtime + 5);
    return o;
}

// Every channel's elementary stream through ffmpeg at once, one decoding thread each.
double referenceFramesPerSecond(const QStringList& streams, qint64 framesPerStream)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QString& stream : streams) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start("ffmpeg",
                           {"-hide_banner", "-loglevel", "error", "-threads", "1", "-f", "h264", "-i", stream,
                            "-f", "null", "-"});
    }
    for (auto& run : runs)
        run->waitForFinished(-1);
    const double seconds = timer.elapsed() / 1000.0;
    for (auto& run : runs)
        if (run->exitStatus() != QProcess::NormalExit || run->exitCode() != 0)
            std::printf("ffmpeg failed: %s\n", run->readAllStandardError().constData());
    return double(framesPerStream * streams.size()) / seconds;
}

uint64_t picturesDecoded(const QVideoPanel& panel, int channels)
{
    uint64_t total = 0;
    for (int c = 0; c < channels; ++c)
        total += panel.videoWidget(c)->picturesDecoded();
    return total;
}

// How far behind the clock the channel furthest behind shows its picture.
int64_t largestLagBehind(const QVideoPanel& panel, int channels)
{
    const int64_t clock = panel.playbackMoment().timestamp;
    int64_t lag = 0;
    for (int c = 0; c < channels; ++c) {
        // A channel that has decoded nothing of this playback yet has no timestamp to compare.
        const int64_t last = panel.videoWidget(c)->lastTimestamp();
        if (last >= 0)
            lag = std::max(lag, clock - last);
    }
    return lag;
}

double throughput(QVideoPanel& panel, const testrec::PlayableRecording& recording, int channels)
{
    panel.setSpeed(4);
    bool ended = false;
    const QMetaObject::Connection end =
        QObject::connect(&panel, &QVideoPanel::eventVideoPlayOver, [&ended] { ended = true; });
    if (!panel.startPlayback(recording.day.get(), recording.recording))
        return 0;
    QElapsedTimer timer;
    timer.start();
    runEvents([&] { return ended; });
    QObject::disconnect(end);
    // The pictures already read are decoded too.
    runEvents([&] {
        for (int c = 0; c < channels; ++c)
            if (panel.videoWidget(c)->queuedFrames() > 0)
                return false;
        return true;
    });
    const double seconds = timer.elapsed() / 1000.0;
    const uint64_t decoded = picturesDecoded(panel, channels);
    panel.stopPlayback();
    std::printf("player: %llu pictures decoded in %.2f s\n", static_cast<unsigned long long>(decoded),
                seconds);
    return double(decoded) / seconds;
}

void realTime(QVideoPanel& panel, const testrec::PlayableRecording& recording, int seconds)
{
    if (!panel.startPlayback(recording.day.get(), recording.recording))
        return;
    // Measured from the moment every channel shows a picture.
    const int opened = recording.recording->readers.size();
    runEvents([&] {
        for (int c = 0; c < opened; ++c)
            if (panel.videoWidget(c)->picturesShown() < 1)
                return false;
        return true;
    });
    int accelerated = 0;
    for (int c = 0; c < panel.videoWidgetCount(); ++c)
        accelerated += panel.videoWidget(c)->isRendererAccelerated() ? 1 : 0;
    std::printf("channels drawing with an accelerated renderer: %d\n", accelerated);
    const int channels = panel.recordingChannels;
    QElapsedTimer wall;
    wall.start();
    int64_t largestLag = 0;
    int64_t reportLag = 0;
    qint64 nextReport = 10000;
    while (wall.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
        const int64_t lag = largestLagBehind(panel, channels);
        largestLag = std::max(largestLag, lag);
        reportLag = std::max(reportLag, lag);
        if (wall.elapsed() >= nextReport) {
            std::printf("  %3lld s: moment %.2f s, largest lag of a channel in the last 10 s %lld ms\n",
                        wall.elapsed() / 1000, panel.playbackMoment().offsetMs / 1000.0,
                        static_cast<long long>(reportLag));
            std::fflush(stdout);
            reportLag = 0;
            nextReport += 10000;
        }
    }
    panel.stopPlayback();
    std::printf("real time over %d s: largest lag of a channel behind the clock %lld ms "
                "(goal <= 1000 ms): %s\n",
                seconds, static_cast<long long>(largestLag), largestLag <= 1000 ? "held" : "NOT held");
}

// Milliseconds from the start of playback until every channel has shown a picture of it.
qint64 timeToFirstPictures(QVideoPanel& panel, const testrec::PlayableRecording& recording, int channels)
{
    QElapsedTimer timer;
    timer.start();
    if (!panel.startPlayback(recording.day.get(), recording.recording))
        return -1;
    runEvents([&] {
        for (int c = 0; c < channels; ++c)
            if (panel.videoWidget(c)->picturesShown() < 1)
                return timer.elapsed() > 20000;
        return true;
    });
    const qint64 ms = timer.elapsed();
    runEventsFor(300);
    panel.stopPlayback();
    runEventsFor(200);
    return ms;
}

void startTimes(QVideoPanel& panel, const testrec::PlayableRecording& recording, int channels, int starts,
                const char* title)
{
    std::vector<qint64> times;
    for (int i = 0; i < starts; ++i)
        times.push_back(timeToFirstPictures(panel, recording, channels));
    const qint64 first = times.front();
    std::sort(times.begin(), times.end());
    std::printf("start to the first picture on all %d channels, %s: first %lld ms, median %lld ms, "
                "largest %lld ms over %d starts (goal <= 250 ms)\n",
                channels, title, static_cast<long long>(first),
                static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.back()),
                starts);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    SDL_Init(SDL_INIT_VIDEO);
    const Options o = parse(app.arguments());
    QTemporaryDir dir;

    testrec::RecordingPlan plan;
    plan.seconds = o.seconds;
    plan.distinctSeconds = 2;
    for (int c = 0; c < o.channels; ++c) {
        testrec::ChannelPlan channel{testrec::channelColour(c), o.fps, o.width, o.height};
        channel.style.textured = true;
        channel.style.bitRate = o.bitRate;
        channel.style.phase = c;
        plan.channels.push_back(channel);
    }
    QStringList streams;
    for (int c = 0; c < o.channels; ++c)
        streams << dir.path() + QString("/ch%1.h264").arg(c + 1);
    QStringList paths;
    QElapsedTimer writing;
    writing.start();
    if (!testrec::writeRecording(plan, dir.path(), &paths, nullptr, streams)) {
        std::printf("could not write the recording\n");
        return 1;
    }
    qint64 bytes = 0;
    for (const QString& p : paths)
        bytes += QFile(p).size();
    std::printf("recording: %d channels %dx%d %d fps, %d s, %.1f MB, written in %.1f s\n", o.channels,
                o.width, o.height, o.fps, o.seconds, bytes / 1e6, writing.elapsed() / 1000.0);
    std::fflush(stdout);

    appSettings().Audio = false;
    QVideoPanel panel;
    panel.resize(1280, 720);
    panel.videoType = o.channels <= 1 ? "1_1" : o.channels <= 4 ? "1_4" : "1_9";
    panel.showAllVideo();
    panel.show();
    runEvents([&] { return panel.isVisible(); });
    testrec::PlayableRecording recording = testrec::openRecording(paths);

    std::printf("peak RSS while writing the recording: %.1f MB\n", processStatusKb("VmHWM:") / 1024.0);
    auto wanted = [&o](const char* part) { return o.only.isEmpty() || o.only == part; };
    if (wanted("start")) {
        startTimes(panel, recording, o.channels, o.starts, "player alone");
        CpuHog hog;
        startTimes(panel, recording, o.channels, o.starts, "beside busy processes");
    }
    if (!wanted("realtime") && !wanted("throughput"))
        return 0;
    // Normal speed first, so that the peak memory printed after it is that of real-time play.
    if (wanted("realtime")) {
        resetPeakRss();
        realTime(panel, recording, o.realtime);
        std::printf("peak RSS after normal-speed play: %.1f MB (goal < 400 MB)\n",
                    processStatusKb("VmHWM:") / 1024.0);
        std::fflush(stdout);
    }
    if (!wanted("throughput"))
        return 0;

    const double reference = referenceFramesPerSecond(streams, qint64(o.seconds) * o.fps);
    std::printf("ffmpeg -threads 1, every channel at once: %.1f frames/s\n", reference);
    std::fflush(stdout);
    // Opening a channel rewinds its reader: this run starts at the beginning again.
    const double player = throughput(panel, recording, o.channels);
    std::printf("player at speed 4: %.1f frames/s over all channels\n", player);
    // The clock asks for no more than four times the recording's pictures a second: the player
    // decodes what it can of them, so it is measured against the lesser of that and ffmpeg.
    const double asked = 4.0 * o.fps * o.channels;
    std::printf("pictures a second the clock asks for at speed 4: %.0f\n", asked);
    std::printf("throughput ratio player / ffmpeg: %.2f; player / min(ffmpeg, asked): %.2f "
                "(goal >= 0.80)\n",
                player / reference, player / std::min(reference, asked));
    std::printf("peak RSS over both runs: %.1f MB\n", processStatusKb("VmHWM:") / 1024.0);
    return 0;
}
