// What the map tests on the X display share: waiting, the page messages a view sends, running a
// script and waiting for its result, sample recordings with GPS, and the fixes a recording holds.
#pragma once

#include "map/core/MapPageContent.h"
#include "reader/GpsRecord.h"
#include "support/WaitFor.h"
#include "tools/recwriter/RecordingWriter.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <ostream>
#include <vector>

class QWebView;
class miniblink;

// Texts in test failures as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace maptest {

using testsupport::waitFor;

struct PageMessage {
    QString type;
    QVariant data;
};

// The messages a view reports through receiveDataFromJs, in order.
class MessageLog : public QObject {
    Q_OBJECT

public:
    explicit MessageLog(QWebView* view);
    std::vector<PageMessage> messages;
    // The data texts of the messages of a type.
    QStringList texts(const QString& type) const;
    bool has(const QString& type, const QString& text) const { return texts(type).contains(text); }
};

// Runs a script in the view's page and waits for its result.
QVariant evaluate(miniblink* web, const QString& js);

// Shows html in the view (relative addresses from baseFolder) and waits until it has loaded.
bool showPage(QWebView& view, const QString& html, const QString& baseFolder);

// Shows a map page with its files as the player does (miniblink::showPage) and waits until it has
// loaded.
bool showMapPage(QWebView& view, const MapPageContent& content);

// The folder of the stand-in of the provider's API (local mode).
QString stubFolder();

// Writes a sample recording of the player's sample card (the vehicle "BJ-A12345" driving in
// Beijing, one fix a second) with that many channels into dir, in the format version given (V502:
// one file, decoded GPS records; V730: one file per channel, packed GPS records); false on failure.
bool writeSampleRecording(const QString& dir, int channels, int seconds, int width, int height,
                          recwriter::Version version = recwriter::Version::V502);

// The GPS fixes of a recording's file, in file order, as its first reader hands them out.
std::vector<GpsFix> recordedFixes(const QString& path);

// The point texts a map of the type shows those fixes at, consecutive repeats dropped.
QStringList expectedPoints(const std::vector<GpsFix>& fixes, int mapType);

}  // namespace maptest
