// Writing the export tests' card.
#include "ExportCard.h"

#include "tools/samplegen/SampleCard.h"

#include <QDir>
#include <QFile>

#include <random>

namespace exporttest {

namespace {

using recwriter::Version;
using samplegen::RecordingPlan;

// Builds the plan of one recording. The channel count isn't stored by itself: it is the length of
// frameRates, so 8 channels give eight entries of kFps.
RecordingPlan plan(Version version, const QDate& day, const QTime& start, int seconds, int channels)
{
    RecordingPlan p;
    p.version = version;
    p.start = QDateTime(day, start, Qt::UTC);
    p.seconds = seconds;
    p.frameRates.assign(size_t(channels), kFps);
    p.width = kWidth;
    p.height = kHeight;
    p.codec = recwriter::isH265(version) ? samplegen::VideoCodec::H265 : samplegen::VideoCodec::H264;
    p.alarmField = recwriter::isOneChannelPerFile(version) ? "00" : "01";
    // breakDay looks for its folder under this same date format, so the two must change together.
    p.folder = day.toString("yyyyMMdd");
    return p;
}

// 10:00:06 holds noise under recording names; 10:00:12 is cut off after 60 % of its bytes.
QString breakDay(const QString& cardDir)
{
    const QDir folder(QDir(cardDir).filePath(kBrokenDay.toString("yyyyMMdd")));
    // The fixed seed gives the same noise on every run.
    std::mt19937 random(11);
    for (int c = 1; c <= 4; ++c) {
        QFile noise(folder.filePath(QStringLiteral("H264_20261215_100006_N%1_00.264").arg(c)));
        QByteArray bytes(20000, '\0');
        for (char& b : bytes)
            b = char(random());
        if (!noise.open(QIODevice::WriteOnly) || noise.write(bytes) != bytes.size())
            return "cannot write noise";
        // The noise files are new, but this one must already have been written by the Card
        // constructor, since it is shortened in place.
        QFile cut(folder.filePath(QStringLiteral("H264_20261215_100012_N%1_00.264").arg(c)));
        // Multiplying first matters in integer arithmetic: 1001 bytes become 600, while 6 / 10
        // alone would be 0.
        if (!cut.resize(cut.size() * 6 / 10))
            return "cannot cut";
    }
    return QString();
}

}  // namespace

Card::Card()
{
    // Neighbouring recordings join without a gap: 23:59:56 plus 8 s is 00:00:04, where the next
    // day's begins. On kBrokenDay the 6 s from 10:00:06 are left out for breakDay's noise.
    const std::vector<RecordingPlan> plans = {
        plan(Version::V710, kH264Day, QTime(10, 0, 0), 6, 4),
        plan(Version::V710, kH264Day, QTime(10, 0, 6), 6, 4),
        plan(Version::V720, kH265Day, QTime(10, 0, 0), 6, 4),
        plan(Version::V600, kEightDay, QTime(10, 0, 0), 5, 8),
        plan(Version::V710, kBrokenDay, QTime(10, 0, 0), 6, 4),
        plan(Version::V710, kBrokenDay, QTime(10, 0, 12), 6, 4),
        plan(Version::V710, kBrokenDay, QTime(10, 0, 18), 6, 4),
        plan(Version::V710, kMixedDay, QTime(10, 0, 0), 4, 4),
        plan(Version::V800, kMixedDay, QTime(10, 0, 4), 4, 8),
        plan(Version::V710, kCodecDay, QTime(10, 0, 0), 4, 4),
        plan(Version::V720, kCodecDay, QTime(10, 0, 4), 4, 4),
        plan(Version::V710, kMidnightDay, QTime(23, 59, 56), 8, 4),
        plan(Version::V710, kMidnightDay.addDays(1), QTime(0, 0, 4), 4, 4),
        plan(Version::V710, kLongDay, QTime(10, 0, 0), 30, 2),
    };
    for (const RecordingPlan& p : plans) {
        // Stops at the first failure, before breakDay, which needs the finished files.
        if (!samplegen::writePlannedRecording(p, dir.path(), 2, &error))
            return;
    }
    error = breakDay(dir.path());
}

Card& card()
{
    // Built on the first call and shared by later ones; its temporary folder is removed when the
    // process exits normally.
    static Card c;
    return c;
}

testsupport::VexaRun vexaExport(const QStringList& arguments, const testsupport::VexaOptions& options)
{
    return testsupport::runVexa(QStringList{"export"} + arguments, options);
}

}  // namespace exporttest
