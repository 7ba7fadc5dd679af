// The object the page's message relay calls through the web channel: one slot, so that nothing
// else of the player is reachable from the page.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class PageMessages : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The name the page's relay finds this object under.
    static const char* channelName() { return "vexaPageMessages"; }

    // The page's relay script, run in the page before any of its own scripts: it defines
    // objName_receiveData(type, data), which reports the type and the kind and value of data
    // (see JsValue) to this object, keeping messages sent before the channel is up until it is.
    static QString relayScript();

signals:
    // A message of the page, converted (convertJsData).
    void messageReceived(const QString& type, const QVariant& data);

public slots:
    void receiveData(const QString& type, const QString& kind, const QVariant& value);
};
