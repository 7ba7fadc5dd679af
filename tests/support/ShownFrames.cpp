// Stamped recordings from the sample generator, and the stamps read back from a grab of the panel.
#include "ShownFrames.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "reader/QFileReader.h"
#include "tools/samplegen/SampleCard.h"
#include "tools/samplegen/TestPattern.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>

namespace testrec {

namespace {

// Makes recordings whose pictures carry a stamp of second and frame, and reads those stamps back
// from what is drawn. A test writes a file, opens it as a catalogue day and takes each channel's
// start time from its reader; a grab of the panel then turns the stamps into timestamps that can
// be compared across channels. Timings, widgets and results share one channel index, so a channel
// that cannot be read keeps its place with a marker value.
constexpr int kEncodeJobs = 2;

// The luma (BT.601, limited range) of a picture region, as the decoder's Y plane would hold it.
std::vector<uint8_t> lumaOf(const QImage& image, const QRect& region)
{
    std::vector<uint8_t> luma(size_t(region.width()) * size_t(region.height()));
    for (int y = 0; y < region.height(); ++y) {
        // Reading the line as QRgb needs 32 bits a pixel, so the caller must convert the image
        // first, and the region must lie inside it.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(region.top() + y));
        for (int x = 0; x < region.width(); ++x) {
            const QRgb p = line[region.left() + x];
            // White gives (220 * 255 + 128) >> 8 = 219, plus 16 is 235; black gives 16. The result
            // therefore always fits in a byte.
            luma[size_t(y) * size_t(region.width()) + size_t(x)] =
                uint8_t(((66 * qRed(p) + 129 * qGreen(p) + 25 * qBlue(p) + 128) >> 8) + 16);
        }
    }
    return luma;
}

// Darker than this in all three components is the black of the bars (the edge pixels the scaler
// blends with the bars may fall either way).
constexpr int kBlackLimit = 48;

bool isBlack(QRgb p)
{
    return qRed(p) < kBlackLimit && qGreen(p) < kBlackLimit && qBlue(p) < kBlackLimit;
}

}  // namespace

QRect shownPictureArea(const QImage& grab, const QRect& region)
{
    const QRect inside = region.intersected(grab.rect());
    const QImage rgb = grab.convertToFormat(QImage::Format_RGB32);
    // The box starts inside out, so the first bright pixel sets all four edges. For columns 10 to
    // 19, left starts at 20 and right at 9; if no pixel is bright they stay that way, and right <
    // left gives the empty result.
    int left = inside.right() + 1;
    int right = inside.left() - 1;
    int top = inside.bottom() + 1;
    int bottom = inside.top() - 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (isBlack(line[x]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < left ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool writeStampedRecording(const StampedPlan& plan, const QString& dir, QString* path, QString* error)
{
    samplegen::RecordingPlan sample;
    sample.version = recwriter::Version::V502;
    sample.start = QDateTime(QDate(2026, 12, 14), QTime(8, 30, 0), Qt::UTC);
    sample.seconds = plan.seconds;
    sample.frameRates = plan.frameRates;
    sample.width = plan.width;
    sample.height = plan.height;
    sample.detail = plan.detail;
    sample.audio = plan.audio;
    sample.damaged = plan.damagedIndex;
    sample.folder = QStringLiteral(".");
    QStringList written;
    QString why;
    if (!samplegen::writePlannedRecording(sample, dir, kEncodeJobs, &why, &written) || written.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    *path = QFileInfo(written.first()).absoluteFilePath();
    return true;
}

PlayableRecording openSingleFile(const QString& path)
{
    PlayableRecording out;
    // The day has the same date as the start that writeStampedRecording gives its recordings.
    out.day = std::make_unique<QDayVideo>(QDate(2026, 12, 14));
    auto* recording = new QDiskVideo(out.day.get(), false, true, QFileInfo(path).fileName());
    // The path has to be set before openReaders is called below.
    recording->filePath = path;
    out.day->videos.append(recording);
    out.recording = recording;
    recording->openReaders();
    return out;
}

uint64_t StampTiming::timestampOf(int second, int frame) const
{
    // Whole-number division drops the fraction: at 12 fps, second 2 frame 5 is first + 2000 + 416.
    // The lower bound of 1 keeps a rate of 0 from dividing by zero.
    return first + uint64_t(second) * 1000 + uint64_t(frame) * 1000 / uint64_t(std::max(fps, 1));
}

uint64_t StampTiming::nextAfter(int second, int frame, bool keyFramesOnly) const
{
    // Frames count from 0, so at 25 fps frame 24 is the last of its second and the next picture is
    // frame 0 of the following one.
    if (keyFramesOnly || frame + 1 >= fps)
        return timestampOf(second + 1, 0);
    return timestampOf(second, frame + 1);
}

std::vector<StampTiming> stampTimings(const PlayableRecording& recording, const std::vector<int>& frameRates)
{
    std::vector<StampTiming> timings;
    for (size_t c = 0; c < frameRates.size(); ++c) {
        // A channel without a reader still gets an entry, with first 0, so that later entries keep
        // matching their channels.
        QFileReader* reader = recording.recording ? recording.recording->reader(int(c)) : nullptr;
        timings.push_back({reader ? reader->startTime() : 0, frameRates[c]});
    }
    return timings;
}

bool ShownFrames::allRead() const
{
    // An empty list counts as not read, since none_of alone would be true for it.
    return !timestamps.empty() &&
        std::none_of(timestamps.begin(), timestamps.end(), [](int64_t t) { return t < 0; });
}

int64_t ShownFrames::spread() const
{
    // -1 means no readable timestamp so far. The list 1000, -1, 1040 gives 40; a single readable
    // timestamp gives 0, and so does none at all, so check allRead before relying on a small
    // spread.
    int64_t low = -1;
    int64_t high = -1;
    for (int64_t t : timestamps) {
        if (t < 0)
            continue;
        low = low < 0 ? t : std::min(low, t);
        high = std::max(high, t);
    }
    return low < 0 ? 0 : high - low;
}

ShownFrames grabShownFrames(QVideoPanel& panel, const std::vector<StampTiming>& timings)
{
    ShownFrames shown;
    QScreen* screen = QGuiApplication::primaryScreen();
    // One grab serves every channel. Grabbing inside the loop would let the pictures move on
    // between channels and make the spread meaningless.
    const QImage image =
        screen ? screen->grabWindow(panel.winId()).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    for (size_t c = 0; c < timings.size(); ++c) {
        int64_t timestamp = -1;
        ShownFrames::Stamp read;
        QVideoWidget* widget = panel.videoWidget(int(c));
        if (widget && widget->isVisible() && !image.isNull()) {
            const QWidget* surface = widget->videoSurface();
            // The surface's corner is mapped to the panel's coordinates because the grab starts at
            // the panel's corner. The bars are then cut off, since the stamp is looked up relative
            // to the picture's own edges.
            const QRect region =
                shownPictureArea(image, QRect(surface->mapTo(&panel, QPoint(0, 0)), surface->size()));
            samplegen::PatternStamp stamp;
            const std::vector<uint8_t> luma = lumaOf(image, region);
            // lumaOf packs its rows without padding, so the width is passed as the row stride too.
            if (!region.isEmpty() &&
                samplegen::TestPattern::readStamp(luma.data(), region.width(), region.width(),
                                                  region.height(), &stamp)) {
                timestamp = int64_t(timings[c].timestampOf(stamp.second, stamp.frame));
                read = {stamp.second, stamp.frame};
            }
        }
        // Both lists grow on every pass, read or not, which keeps them the same length as timings.
        shown.timestamps.push_back(timestamp);
        shown.stamps.push_back(read);
    }
    return shown;
}

int selectedChannelSecond(QVideoPanel& panel)
{
    QVideoWidget* current = panel.currentWidget.load();
    QTemporaryDir folder;
    // The snapshot goes through a file in a temporary folder that is removed on return, so the
    // image is loaded from it before then.
    const QString path = folder.filePath("shown.bmp");
    if (!current || !folder.isValid() || !current->saveSnapshot(path))
        return -1;
    const QImage grey = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    samplegen::PatternStamp stamp;
    // QImage pads its rows to a multiple of 4 bytes, so the stride is bytesPerLine and not the
    // width: a picture 174 wide has rows of 176 bytes.
    if (grey.isNull() ||
        !samplegen::TestPattern::readStamp(grey.constBits(), grey.bytesPerLine(), grey.width(), grey.height(),
                                           &stamp))
        return -1;
    return stamp.second;
}

}  // namespace testrec
