// MapPageServer: answers the map view's requests for "vexa-map://page/..." addresses with the map
// page and the files it loads (MapPageContent), and refuses everything else. The page is not
// saved and loaded as a file: it is shown from this scheme of the player's own, with the view's
// access to local files off, so that no script in it (the provider's, or one slipped in through a
// setting) can read a file of the machine.
#pragma once

#include "map/core/MapPageContent.h"

#include <QWebEngineUrlSchemeHandler>

class MapPageServer : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Registers the scheme with the engine. Qt requires it before the application object exists;
    // later calls do nothing. Whether it was registered in time: isRegistered.
    static void registerScheme();
    static bool isRegistered();

    // What to serve from now on (GUI thread).
    void setContent(const MapPageContent& content) { content_ = content; }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    // The file a name of the page stands for, or empty when the page has no such file.
    QString fileFor(const QString& name) const;

    MapPageContent content_;  // GUI thread only
};
