// `vexa sample DIR [options]`: writes a realistic recorder card of sample recordings into DIR
// (several days, single files and per-channel file sets of several format versions, real H.264
// and H.265 video, voice frames and GPS fixes), or, with options, long or large recordings for
// benchmarks.
#include "Command.h"
#include "CommandLine.h"

#include "tools/samplegen/SampleCard.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace samplegen;

// Turns the command line into SampleOptions, has planCard lay out the recordings and lets a
// CardWriter write them on one or more threads. parseArguments either fills Arguments or gives the
// exit code that ends the run, and an empty plan stops the command before the folder is created.
// The writing threads share an atomic index into the plan, a file count and a failure flag, and a
// mutex keeps their output lines whole. The --jobs number goes either to channels within one
// recording or to recordings side by side, not to both.
const char kUsageText[] =
    "Usage: vexa sample DIR [options]\n"
    "Writes a sample recorder card into DIR: three days of recordings in the formats V502, V600,\n"
    "V710, V720 (H.265), V730, V740 and V800, with 4 and 8 channels, both file naming schemes,\n"
    "alarm records, and one recording with a damaged index.\n"
    "\n"
    "Options:\n"
    "  --seconds N      length of every recording in seconds (default: 12 to 130 each)\n"
    "  --minutes N      length of every recording in minutes\n"
    "  --width W        picture width (even, default 352)\n"
    "  --height H       picture height (even, default 288)\n"
    "  --channels N     channels of every recording, 1 to 15 (default: 4 or 8)\n"
    "  --fps N          frame rate of every channel (default: 25 and 12 alternating)\n"
    "  --detail N       texture over the pictures, 0 (flat, default) to 100, for video as costly\n"
    "                   to decode as camera pictures (the background colour then varies)\n"
    "  --only VERSION   only recordings of this format version (V120_101, V120_102, V400 ...\n"
    "                   V800); a version the card lacks gets one recording of its own\n"
    "  --codec C        only the recordings in this video codec: h265 (V720) or h264 (all others)\n"
    "  --audio C        voice codec: alaw (default), mulaw, g726, g726le, dvi4, or none\n"
    "  --date YYYY-MM-DD  the first day of the card (default 2026-12-12)\n"
    "  --recordings N   instead of three days, one day of N recordings (one minute each unless\n"
    "                   --seconds says otherwise) whose starts are spread evenly over the day,\n"
    "                   taking the card's formats, channels, names and alarms in turn\n"
    "  --jobs N         channels encoded at the same time (default 2)\n"
    "  --quiet          print nothing but errors\n"
    "  --help           this text\n";

struct Arguments {
    // Empty means no folder has been given yet; parseArguments relies on this to refuse a second
    // folder and to notice that none was named.
    QString dir;
    SampleOptions options;
    bool quiet = false;
};

// Accepts a whole decimal number from low to high, both included. *out is written only on success,
// so a refused value leaves it as it was.
bool parseInt(const char* text, int low, int high, int* out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // strtol returns 0 for an empty string without complaint, hence the test of text[0]. *end
    // catches trailing characters: "12x" stops at the x and is refused.
    if (!text[0] || *end || value < low || value > high)
        return false;
    *out = static_cast<int>(value);
    return true;
}

// Upper and lower case count as equal, so v720 finds V720. *out stays untouched when no tag
// matches.
bool parseVersion(const QString& text, recwriter::Version* out)
{
    for (recwriter::Version v : recwriter::allVersions()) {
        if (recwriter::versionTag(v).compare(text, Qt::CaseInsensitive) == 0) {
            *out = v;
            return true;
        }
    }
    return false;
}

// Applies one option that takes a value. False on an unknown option or a bad value.
bool applyOption(const std::string& name, const char* value, Arguments& args)
{
    SampleOptions& o = args.options;
    if (name == "--seconds")
        return parseInt(value, 1, 3600, &o.seconds);
    if (name == "--minutes") {
        int minutes = 0;
        if (!parseInt(value, 1, 60, &minutes))
            return false;
        // Both length options store seconds in the same field, so --minutes 2 gives 120 and the
        // option given last wins.
        o.seconds = minutes * 60;
        return true;
    }
    // An odd width such as 353 is in range and gets stored before the parity test refuses it; the
    // caller stops on false, so the value goes no further.
    if (name == "--width")
        return parseInt(value, 16, 4096, &o.width) && o.width % 2 == 0;
    if (name == "--height")
        return parseInt(value, 16, 4096, &o.height) && o.height % 2 == 0;
    if (name == "--channels")
        return parseInt(value, 1, 15, &o.channels);
    if (name == "--fps")
        return parseInt(value, 1, 60, &o.fps);
    if (name == "--detail")
        return parseInt(value, 0, 100, &o.detail);
    if (name == "--jobs")
        return parseInt(value, 1, 16, &o.jobs);
    if (name == "--only") {
        // The flag records that a version was asked for, which the value of o.only cannot show by
        // itself.
        o.onlySet = true;
        return parseVersion(QString::fromLocal8Bit(value), &o.only);
    }
    if (name == "--codec") {
        o.codecSet = true;
        if (std::strcmp(value, "h264") == 0)
            o.codec = VideoCodec::H264;
        else if (std::strcmp(value, "h265") == 0)
            o.codec = VideoCodec::H265;
        else
            return false;
        return true;
    }
    if (name == "--audio") {
        // "none" turns the voice off and skips the codec lookup, leaving o.voice as it was. Other
        // names have to be known to voiceCodecFromName.
        o.audio = std::strcmp(value, "none") != 0;
        return !o.audio || voiceCodecFromName(QByteArray(value), &o.voice);
    }
    if (name == "--recordings")
        return parseInt(value, 1, kMaxDayRecordings, &o.dayRecordings);
    if (name == "--date") {
        // Text that does not fit the pattern, or a day that does not exist such as 2026-02-30,
        // gives an invalid date. The year test then leaves 1971 to 2099.
        o.firstDay = QDate::fromString(QString::fromLatin1(value), "yyyy-MM-dd");
        return o.firstDay.isValid() && o.firstDay.year() > 1970 && o.firstDay.year() < 2100;
    }
    return false;
}

// kParsed when the arguments are good, else the exit code (ExitOk after --help, ExitUsage).
constexpr int kParsed = -1;

// One loop covers both sides of "--", and the first fault ends it with a message, so args is
// complete only when kParsed is returned.
int parseArguments(int argc, char** argv, Arguments& args)
{
    const int end = endOfOptions(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (i == end)
            continue;
        const std::string word = argv[i];
        // Nothing after "--" is read as an option: `vexa sample -- --quiet` names a folder called
        // --quiet.
        if (i > end) {
            if (!args.dir.isEmpty()) {
                std::fprintf(stderr, "vexa sample: more than one folder given\n");
                return ExitUsage;
            }
            args.dir = QString::fromLocal8Bit(argv[i]);
            continue;
        }
        // Help acts at once, so bad words after it go unnoticed, while a bad option before it is
        // reported first.
        if (word == "--help" || word == "-h") {
            std::fputs(kUsageText, stdout);
            return ExitOk;
        }
        if (word == "--quiet") {
            args.quiet = true;
            continue;
        }
        if (word.rfind("--", 0) == 0) {
            // The test against end comes first, so an option without a value is refused before
            // argv[i + 1] is read.
            if (i + 1 >= end || !applyOption(word, argv[i + 1], args)) {
                std::fprintf(stderr, "vexa sample: bad option %s%s%s\n", word.c_str(), i + 1 < end ? " " : "",
                             i + 1 < end ? argv[i + 1] : "");
                return ExitUsage;
            }
            // Steps over the value just used; without this the 25 of --fps 25 would be taken as
            // the folder.
            ++i;
            continue;
        }
        if (!args.dir.isEmpty()) {
            std::fprintf(stderr, "vexa sample: more than one folder given\n");
            return ExitUsage;
        }
        args.dir = QString::fromLocal8Bit(argv[i]);
    }
    if (args.dir.isEmpty()) {
        std::fputs(kUsageText, stderr);
        return ExitUsage;
    }
    return kParsed;
}

// Writes the planned recordings on up to `workers` threads, each taking the next recording not
// yet written, and reports each one as it is done.
class CardWriter {
public:
    // plans is kept by reference, so the vector must outlive the writer and stay unchanged during
    // run; dir is copied.
    CardWriter(const std::vector<RecordingPlan>& plans, const QString& dir, int channelJobs, bool quiet)
        : plans_(plans), dir_(dir), channelJobs_(channelJobs), quiet_(quiet)
    { }

    // The number of files written, or -1 when a recording could not be written.
    int run(int workers)
    {
        std::vector<std::thread> pool;
        // The calling thread works too, so one thread fewer is started: 4 workers with 10 plans
        // start 3, 4 workers with 2 plans start 1, and a single worker starts none.
        for (int i = 1; i < std::min<int>(workers, int(plans_.size())); ++i)
            pool.emplace_back([this] { work(); });
        work();
        // Joining comes before the totals are read, so they are final, and no thread can touch the
        // members once the writer is gone.
        for (std::thread& thread : pool)
            thread.join();
        return failed_.load() ? -1 : files_.load();
    }

private:
    void work()
    {
        // next_++ gives each index to one thread only, so no recording is written twice. The
        // counter runs past the end as threads finish, hence the bound test before plans_[i].
        // After a failure the other threads complete the recording in hand and take no more.
        for (size_t i = next_++; i < plans_.size() && !failed_.load(); i = next_++) {
            const RecordingPlan& plan = plans_[i];
            QString error;
            QStringList paths;
            if (!writePlannedRecording(plan, dir_, channelJobs_, &error, &paths)) {
                failed_ = true;
                // The lock is taken after the flag is set, so the other threads can see the
                // failure without waiting for this output.
                const std::lock_guard<std::mutex> guard(outputLock_);
                std::fprintf(stderr, "vexa sample: %s %s: %s\n",
                             qPrintable(recwriter::versionTag(plan.version)),
                             qPrintable(plan.start.toString("yyyy-MM-dd HH:mm:ss")), qPrintable(error));
                return;
            }
            // Counts files, not recordings: a per-channel set adds several at once.
            files_ += paths.size();
            if (!quiet_)
                report(plan, paths);
        }
    }

    void report(const RecordingPlan& plan, const QStringList& paths)
    {
        const std::lock_guard<std::mutex> guard(outputLock_);
        // A set of four files shows the first path and "(+3 more)". first() needs a non-empty
        // list, so a successful write has to deliver at least one path.
        std::printf("%s %s %2d ch %4d s  %s%s\n", qPrintable(recwriter::versionTag(plan.version)),
                    qPrintable(plan.start.toString("yyyy-MM-dd HH:mm:ss")), plan.channels(), plan.seconds,
                    qPrintable(QDir(dir_).relativeFilePath(paths.first())),
                    paths.size() > 1 ? qPrintable(QString(" (+%1 more)").arg(paths.size() - 1)) : "");
        std::fflush(stdout);  // progress shows as each recording is done
    }

    const std::vector<RecordingPlan>& plans_;
    const QString dir_;
    const int channelJobs_;
    const bool quiet_;
    // Never reset, so a CardWriter serves one run; after a complete run a second would find no
    // plan left.
    std::atomic<size_t> next_{0};
    std::atomic<int> files_{0};
    std::atomic<bool> failed_{false};
    std::mutex outputLock_;  // one line of output at a time
};

int runSample(int argc, char** argv)
{
    Arguments args;
    const int parsed = parseArguments(argc, argv, args);
    if (parsed != kParsed)
        return parsed;
    const std::vector<RecordingPlan> plans = planCard(args.options);
    // The message takes an empty plan to mean that --only and --codec exclude each other, as V720
    // with h264 does by the usage text.
    if (plans.empty()) {
        std::fprintf(stderr, "vexa sample: %s recordings cannot hold %s video\n",
                     qPrintable(recwriter::versionTag(args.options.only)),
                     args.options.codec == VideoCodec::H265 ? "H.265" : "H.264");
        return ExitUsage;
    }
    // The log level is global to libav, so it is set once, before the writing threads start.
    av_log_set_level(AV_LOG_ERROR);
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(args.dir)) {
        std::fprintf(stderr, "vexa sample: cannot create %s\n", qPrintable(args.dir));
        return ExitBadFile;
    }
    QElapsedTimer timer;
    timer.start();
    // A big day of small recordings is written several recordings at a time; the usual card
    // encodes the channels of one recording at a time instead.
    const bool byRecording = args.options.dayRecordings > 0;
    // With --jobs 4, --recordings 20 runs four recordings at once with one channel job each;
    // without --recordings, one recording runs at a time with four channel jobs.
    CardWriter writer(plans, args.dir, byRecording ? 1 : args.options.jobs, args.quiet);
    const int files = writer.run(byRecording ? args.options.jobs : 1);
    // The failing thread has already printed the reason.
    if (files < 0)
        return ExitBadFile;
    if (!args.quiet)
        std::printf("%d files written in %.1f s\n", files, timer.elapsed() / 1000.0);
    return ExitOk;
}

// This summary and kUsageText are separate copies, so an option added to applyOption has to be
// entered in both.
const VexaCommandRegistration kRegistration({
    "sample",
    "DIR [--seconds N|--minutes N] [--width W --height H] [--channels N] [--fps N] [--detail N] [--only "
    "VERSION] "
    "[--codec h264|h265] [--audio CODEC|none] [--date YYYY-MM-DD] [--recordings N] [--jobs N] [--quiet]",
    "writes a card of sample recordings into DIR (vexa sample --help for details)",
    runSample,
});

}  // namespace
