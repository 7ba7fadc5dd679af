// Shared parts of the map tests on the X display.
#include "MapTestSupport.h"

#include "map/QWebView.h"
#include "map/core/GpsCoordinates.h"
#include "map/miniblink.h"
#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"
#include "tools/samplegen/SampleCard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace maptest {

// The log passes itself as the connection's context object, so the connection ends when the log is
// destroyed. The view is not its parent, so whoever creates the log owns it, and messages sent
// before that are not in it.
MessageLog::MessageLog(QWebView* view)
{
    connect(view, &QWebView::receiveDataFromJs, this, [this](const QString& type, const QVariant& data) {
        messages.push_back({type, data});
    });
}

QStringList MessageLog::texts(const QString& type) const
{
    QStringList result;
    for (const PageMessage& m : messages) {
        if (m.type == type)
            result << m.data.toString();
    }
    return result;
}

QVariant evaluate(miniblink* web, const QString& js)
{
    QVariant result;
    // Kept apart from the result, so that a script answering with an empty QVariant still counts
    // as answered.
    bool done = false;
    web->evaluateJs(js, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    waitFor([&] { return done; });
    return result;
}

namespace {

// Turns a load that ends with a signal into a call with a result; the two show functions differ
// only in the load they pass in.
bool loadAndWait(QWebView& view, const std::function<void()>& load)
{
    bool finished = false;
    bool ok = false;
    // Connected before load() runs, so that a page finishing within that call is still noticed.
    // The lambda writes to locals of this function and has no context object, hence the explicit
    // disconnect before returning.
    const auto connection =
        QObject::connect(&view, QOverload<bool>::of(&QWebView::loadFinished), [&](bool result) {
            finished = true;
            ok = result;
        });
    load();
    waitFor([&] { return finished; });
    QObject::disconnect(connection);
    return ok;
}

}  // namespace

bool showPage(QWebView& view, const QString& html, const QString& baseFolder)
{
    // The slash makes the last folder part of the base: against "/a/b" the address "x.js" resolves
    // to "/a/x.js", against "/a/b/" to "/a/b/x.js".
    return loadAndWait(view,
                       [&] { view.load(QString(), html, QUrl::fromLocalFile(baseFolder + "/").toString()); });
}

bool showMapPage(QWebView& view, const MapPageContent& content)
{
    return loadAndWait(view, [&] { view.widget()->showPage(content); });
}

QString stubFolder()
{
    return QStringLiteral(VEXA_MAP_STUB_DIR);
}

bool writeSampleRecording(const QString& dir, int channels, int seconds, int width, int height,
                          recwriter::Version version)
{
    samplegen::RecordingPlan plan;
    plan.version = version;
    plan.start = QDateTime(QDate(2026, 12, 14), QTime(8, 30, 0));
    plan.seconds = seconds;
    // One entry per channel: 4 channels give four rates of 25.
    plan.frameRates.assign(channels, 25);
    plan.width = width;
    plan.height = height;
    plan.audio = false;
    plan.alarmField = "00";
    QString error;
    const bool written = samplegen::writePlannedRecording(plan, dir, 2, &error);
    if (!written)
        ADD_FAILURE() << "sample recording not written: " << error.toStdString();
    return written;
}

std::vector<GpsFix> recordedFixes(const QString& path)
{
    std::vector<GpsFix> fixes;
    std::unique_ptr<QFileReader> reader(createFileReader(path, 0, false));
    if (!reader)
        return fixes;
    for (;;) {
        QMemUnit* raw = nullptr;
        const bool got = reader->readFrame(0, &raw, false);
        // Takes over the frame before the checks, so that it is freed on the way out of the loop
        // too.
        std::unique_ptr<QMemUnit> unit(raw);
        if (!got || !unit)
            break;
        FrameHeader header;
        GpsFix fix;
        // The header has to decode before its type is looked at. Other frames, and GPS payloads
        // that give no fix, are passed over and reading goes on.
        if (decodeRecordHeader(*unit, header) && header.type() == FrameGps &&
            gpsFixFromPayload(unit->payload().data, unit->payload().size, fix))
            fixes.push_back(fix);
    }
    return fixes;
}

QStringList expectedPoints(const std::vector<GpsFix>& fixes, int mapType)
{
    QStringList points;
    for (const GpsFix& fix : fixes) {
        // Repeats are judged by the text, after the shift to the map's coordinates, so fixes that
        // differ only below the printed precision count as one. Just neighbours are compared: A,
        // A, B, A gives A, B, A.
        const QString point = pointText(mapPosition({fix.latitude, fix.longitude}, mapType));
        if (points.isEmpty() || points.constLast() != point)
            points << point;
    }
    return points;
}

}  // namespace maptest
