// Times `vexa export` of a 10-minute, 4-channel 1280x720 sample day to AVI and to MP4 against
// ffmpeg remuxing the same elementary streams into the same container in the same run, and shows
// that the export's memory does not grow with the length of the export.
//
// Usage: bench_export [--card DIR] [--runs R] [--vexa PATH]
//   DIR holds (or receives, when it has no recordings yet) the sample card written by
//   `vexa sample DIR --minutes 10 --width 1280 --height 720 --channels 4 --only V710 --fps 25
//   --detail 40`: one recording of four channels from 09:00:00 on 2026-12-12. Each figure is
//   the best of R runs (default 2). The reference is, per channel, `ffmpeg -c copy` of the
//   channel's H.264 stream and its voice as a WAV file (`vexa audio`) into AVI, and into MP4 with
//   the voice encoded by ffmpeg's AAC encoder at the export's 32 kbit/s.
#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Both the number of recording files the card must hold and the bound of the per-channel loops.
// The sample command below spells out its own "4", which has to agree with it.
constexpr int kChannels = 4;
const char* const kDay = "2026-12-12";
const char* const kFrom = "09:00:00";
// Two minutes after kFrom, while kLongTo is ten: the memory lines at the end compare these two
// lengths, hence "5x" there.
const char* const kShortTo = "09:02:00";
const char* const kLongTo = "09:10:00";

// The times start at a huge value so that the first keepBest() always replaces them; a measure
// that adds up instead, as in runAll(), has to set them to 0 first.
struct Measure {
    double wallSeconds = 1e99;
    double cpuSeconds = 1e99;
    long peakKiB = 0;
    bool ok = true;

    // Times keep their minimum, memory its maximum, and one failed run marks the whole figure as
    // failed. Runs of 3.0 s with 100 MiB and 2.5 s with 120 MiB give 2.5 s and 120 MiB. Wall and
    // processor time are picked separately, so they may come from different runs.
    void keepBest(const Measure& m)
    {
        ok = ok && m.ok;
        wallSeconds = std::min(wallSeconds, m.wallSeconds);
        cpuSeconds = std::min(cpuSeconds, m.cpuSeconds);
        peakKiB = std::max(peakKiB, m.peakKiB);
    }
};

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Runs a program to its end; wall time, processor time and peak resident memory of that child.
Measure runChild(const std::vector<std::string>& arguments)
{
    // The pointers refer to the strings in arguments, which must stay unchanged until the child
    // has called execvp(); the closing null marks the end of the list.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Measure m;
    timespec begin{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &begin);
    const pid_t child = fork();
    if (child == 0) {
        // Only the child's standard output is dropped, keeping it out of the printed table; its
        // error messages still reach the terminal.
        freopen("/dev/null", "w", stdout);
        execvp(argv[0], argv.data());
        // Reached only when execvp() fails. _exit() leaves without running the exit handlers
        // copied from the benchmark, and the code 127 makes the parent record a failure.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4() gives the usage of this one child, whereas RUSAGE_CHILDREN would mix in those that
    // ran before it. On failure the times stay at 1e99, so keepBest() never takes them for the
    // best.
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        m.ok = false;
        return m;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The nanosecond difference may be negative and still come out right: from 5.9 s to 7.1 s is 2
    // - 0.8 = 1.2 s. Starting the program is part of the time.
    m.wallSeconds = double(end.tv_sec - begin.tv_sec) + double(end.tv_nsec - begin.tv_nsec) / 1e9;
    m.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // Linux gives ru_maxrss in KiB.
    m.peakKiB = usage.ru_maxrss;
    return m;
}

// Runs the commands one after another as if they were a single job: the times add up, but the peak
// is the largest single one, since no two are in memory together. A failure does not stop the
// rest.
Measure runAll(const std::vector<std::vector<std::string>>& commands)
{
    Measure total;
    total.wallSeconds = total.cpuSeconds = 0;
    for (const auto& command : commands) {
        const Measure m = runChild(command);
        total.ok = total.ok && m.ok;
        total.wallSeconds += m.wallSeconds;
        total.cpuSeconds += m.cpuSeconds;
        total.peakKiB = std::max(total.peakKiB, m.peakKiB);
    }
    return total;
}

QStringList recordingFiles(const QString& card)
{
    QStringList files;
    QDirIterator it(card, {"*.264"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The iterator promises no order, and main() numbers the channels by position in this list, so
    // the sorting keeps ch1 to ch4 on the same files.
    files.sort();
    return files;
}

// The channel's video access units, in file order, as one H.264 elementary stream.
bool writeElementaryStream(const QString& recording, const QString& out)
{
    std::unique_ptr<QFileReader> reader(createFileReader(recording, 0, false));
    QFile file(out);
    if (!reader || !file.open(QIODevice::WriteOnly))
        return false;
    for (;;) {
        QMemUnit* raw = nullptr;
        const bool read = reader->readFrame(0, &raw, false);
        // Takes over the unit before any check, so it is freed on each way out of the loop body.
        std::unique_ptr<QMemUnit> unit(raw);
        if (!read || !unit || !unit->data)
            return true;
        FrameHeader header;
        // Records of other types are skipped, and a length larger than the payload is not written,
        // as that would read past the unit's end.
        if (decodeRecordHeader(*unit, header) && header.type() == FrameVideo &&
            header.length <= unit->payload().size)
            file.write(reinterpret_cast<const char*>(unit->payload().data), header.length);
    }
}

// A bare H.264 stream carries no frame times, so the rate is given ahead of its input and must
// match the sample's 25 fps. "-y" lets later runs overwrite the same output. The bit rate matters
// only for AAC, as a copied voice is not encoded.
std::vector<std::string> ffmpegRemux(const QString& video, const QString& wav, const QString& out, bool mp4)
{
    return {"ffmpeg",
            "-nostdin",
            "-y",
            "-v",
            "error",
            "-framerate",
            "25",
            "-f",
            "h264",
            "-i",
            video.toStdString(),
            "-i",
            wav.toStdString(),
            "-map",
            "0:v",
            "-map",
            "1:a",
            "-c:v",
            "copy",
            "-c:a",
            mp4 ? "aac" : "copy",
            "-b:a",
            "32k",
            out.toStdString()};
}

void printRow(const char* what, const Measure& m)
{
    std::printf("  %-44s wall %7.2f s  cpu %7.2f s  peak %7.1f MiB%s\n", what, m.wallSeconds, m.cpuSeconds,
                double(m.peakKiB) / 1024.0, m.ok ? "" : "  (FAILED)");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString card = QDir::temp().filePath("vexa_bench_export_card");
    int runs = 2;
    std::string vexa = QDir(QCoreApplication::applicationDirPath()).filePath("vexa").toStdString();
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--card") == 0 && hasValue)
            card = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && hasValue)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--vexa") == 0 && hasValue)
            vexa = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_export [--card DIR] [--runs R] [--vexa PATH]\n");
            return 2;
        }
    }
    // Programs started by runChild() inherit this, so their debug messages stay out of the output
    // too.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // Any count other than four has the card written, and the files are listed and counted again
    // afterwards.
    if (recordingFiles(card).size() != kChannels) {
        std::printf("writing the sample card into %s ...\n", qPrintable(card));
        const Measure m = runChild({vexa, "sample", card.toStdString(), "--minutes", "10", "--width", "1280",
                                    "--height", "720", "--channels", "4", "--only", "V710", "--fps", "25",
                                    "--detail", "40", "--quiet"});
        if (!m.ok)
            return 1;
    }
    const QStringList files = recordingFiles(card);
    if (files.size() != kChannels) {
        std::fprintf(stderr, "expected %d channel files in %s\n", kChannels, qPrintable(card));
        return 1;
    }
    // Holds the streams, references and exports, and is removed with its contents when main()
    // returns.
    QTemporaryDir work;
    const QDir out(work.path());
    qint64 inputBytes = 0;
    // Done before the measuring, so extracting the streams and the voice does not count in
    // ffmpeg's times.
    for (int c = 1; c <= kChannels; ++c) {
        inputBytes += QFileInfo(files[c - 1]).size();
        const QString stream = out.filePath(QString("ch%1.h264").arg(c));
        if (!writeElementaryStream(files[c - 1], stream) ||
            !runChild({vexa, "audio", files[c - 1].toStdString(),
                       out.filePath(QString("ch%1.wav").arg(c)).toStdString()})
                 .ok) {
            std::fprintf(stderr, "cannot write the elementary streams\n");
            return 1;
        }
    }
    // Each export writes into a folder of its own: the export never replaces a file.
    int exports = 0;
    // The counter runs on over both formats and all runs: the first round makes avi_1, mp4_2,
    // avi_3 and mp4_4, the second starts at avi_5.
    auto exportCommand = [&](const char* format, const char* to) {
        const QString folder = out.filePath(QStringLiteral("%1_%2").arg(format).arg(++exports));
        QDir().mkpath(folder);
        return std::vector<std::string>{
            vexa,   "export", "--day",    kDay,   "--from",           kFrom,
            "--to", to,       "--format", format, card.toStdString(), folder.toStdString()};
    };
    // One command per channel; runAll() sums them to stand against a single export command.
    auto reference = [&](bool mp4) {
        std::vector<std::vector<std::string>> commands;
        for (int c = 1; c <= kChannels; ++c)
            commands.push_back(ffmpegRemux(
                out.filePath(QString("ch%1.h264").arg(c)), out.filePath(QString("ch%1.wav").arg(c)),
                out.filePath(QString("ref%1.%2").arg(c).arg(mp4 ? "mp4" : "avi")), mp4));
        return commands;
    };

    Measure aviExport, mp4Export, aviReference, mp4Reference, aviShort, mp4Short;
    // Each round goes through all six measures, so a slow spell of the machine is less likely to
    // hit only one side of a ratio.
    for (int run = 0; run < runs; ++run) {
        aviReference.keepBest(runAll(reference(false)));
        aviExport.keepBest(runChild(exportCommand("avi", kLongTo)));
        mp4Reference.keepBest(runAll(reference(true)));
        mp4Export.keepBest(runChild(exportCommand("mp4", kLongTo)));
        aviShort.keepBest(runChild(exportCommand("avi", kShortTo)));
        mp4Short.keepBest(runChild(exportCommand("mp4", kShortTo)));
    }
    std::printf("Export of %d channels x 10 min, 1280x720 at 25 fps with voice (%.0f MiB of recordings), "
                "best of %d:\n",
                kChannels, double(inputBytes) / 1048576.0, runs);
    printRow("vexa export --format avi", aviExport);
    printRow("ffmpeg -c copy (H.264 + WAV) to AVI", aviReference);
    printRow("vexa export --format mp4", mp4Export);
    printRow("ffmpeg -c:v copy -c:a aac (H.264 + WAV) to MP4", mp4Reference);
    // Above 1 the export is slower than ffmpeg: 3.0 s against 2.0 s gives 1.50.
    std::printf("  ratio AVI export / ffmpeg: wall %.2f, cpu %.2f\n",
                aviExport.wallSeconds / aviReference.wallSeconds,
                aviExport.cpuSeconds / aviReference.cpuSeconds);
    std::printf("  ratio MP4 export / ffmpeg: wall %.2f, cpu %.2f\n",
                mp4Export.wallSeconds / mp4Reference.wallSeconds,
                mp4Export.cpuSeconds / mp4Reference.cpuSeconds);
    std::printf("Memory against the length of the export (peak resident):\n");
    printRow("vexa export --format avi, 2 min", aviShort);
    printRow("vexa export --format avi, 10 min", aviExport);
    printRow("vexa export --format mp4, 2 min", mp4Short);
    printRow("vexa export --format mp4, 10 min", mp4Export);
    // Peaks of 51200 KiB for the short export and 53248 KiB for the long one print as +2.0 MiB.
    std::printf("  growth for 5x the length: AVI %+.1f MiB, MP4 %+.1f MiB\n",
                double(aviExport.peakKiB - aviShort.peakKiB) / 1024.0,
                double(mp4Export.peakKiB - mp4Short.peakKiB) / 1024.0);
    // The exit code tells whether the compared programs ran, not how the ratios came out.
    return aviExport.ok && mp4Export.ok && aviReference.ok && mp4Reference.ok ? 0 : 1;
}
