// Running ffprobe and ffmpeg on the export tests' output files.
#include "MediaCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <vector>

namespace exporttest {

namespace {

// Each check runs one FFmpeg tool as a child process through run, blocks until it ends, and turns
// its exit code and collected output into an answer. The checks share no state. A tool that cannot
// start, crashes or exceeds this limit leaves exit code -1 and a message, so callers treat it like
// a failing tool.
constexpr int kToolTimeoutMs = 120000;

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        result.err = program.toUtf8() + " did not finish";
        // Returning destroys process, which kills a child still running after the timeout.
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

}  // namespace

Probe probe(const QString& path)
{
    Probe p;
    const Run r =
        run(QStringLiteral("ffprobe"),
            {"-v", "error", "-count_frames", "-show_entries",
             "stream=codec_type,codec_name,nb_read_frames,sample_rate,width,height", "-of", "json", path});
    p.error = QString::fromUtf8(r.err);
    if (r.exitCode != 0)
        return p;
    const QJsonArray streams = QJsonDocument::fromJson(r.out).object().value("streams").toArray();
    // A later stream of the same type overwrites an earlier one; without video, videoFrames stays
    // -1 though ok becomes true.
    for (const QJsonValue& value : streams) {
        const QJsonObject s = value.toObject();
        if (s.value("codec_type").toString() == "video") {
            p.videoCodec = s.value("codec_name").toString();
            // ffprobe writes this count and the sample rate as JSON strings, where a direct
            // toInt() would give 0.
            p.videoFrames = s.value("nb_read_frames").toString().toInt();
            p.width = s.value("width").toInt();
            p.height = s.value("height").toInt();
        } else if (s.value("codec_type").toString() == "audio") {
            p.audioCodec = s.value("codec_name").toString();
            p.sampleRate = s.value("sample_rate").toString().toInt();
        }
    }
    p.ok = true;
    return p;
}

QString decodeErrors(const QString& path)
{
    const Run r = run(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    // An empty result means a clean decode, so a silent failure needs a text of its own.
    if (r.exitCode != 0 && r.err.isEmpty())
        return QStringLiteral("ffmpeg failed");
    return QString::fromUtf8(r.err);
}

bool stampAt(const QString& path, double seconds, int width, int height, samplegen::PatternStamp* stamp,
             QString* error)
{
    const Run r = run(QStringLiteral("ffmpeg"),
                      {"-nostdin", "-v", "error", "-ss", QString::number(seconds, 'f', 3), "-i", path,
                       "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    *error = QString::fromUtf8(r.err);
    // Gray is one byte per pixel: 352x288 must give 101376 bytes. A seek past the end gives none.
    if (r.exitCode != 0 || r.out.size() != width * height || !r.err.isEmpty())
        return false;
    return samplegen::TestPattern::readStamp(reinterpret_cast<const uint8_t*>(r.out.constData()), width,
                                             width, height, stamp);
}

}  // namespace exporttest
