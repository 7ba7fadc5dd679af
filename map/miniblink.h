// miniblink: the widget that shows the map page. It hosts one browser view of the engine (none
// when the engine cannot run here), shows the map page with its files under the player's own
// address scheme, loads addresses, files and HTML text into it, runs scripts in the page, and
// turns the page's calls of objName_receiveData(type, data) into a signal.
#pragma once

#include "map/core/MapPageContent.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class MapPageServer;
class PageMessages;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

class miniblink : public QWidget {
    Q_OBJECT

public:
    explicit miniblink(QWidget* parent = nullptr);
    ~miniblink() override;

    // Whether a browser view exists (the engine could start).
    bool hasEngine() const { return view_ != nullptr; }
    // The browser view, or null.
    QWebEngineView* webView() const { return view_; }
    // Runs a script and hands its result to done on this thread (not at all without an engine,
    // nor once this widget is being destroyed).
    void evaluateJs(const QString& js, const std::function<void(const QVariant&)>& done);

signals:
    void loadFinished(bool ok);
    void receiveDataFromJs(const QString& type, const QVariant& data);
    // The engine's web process ended while showing the page (crashed, killed, out of memory).
    void engineFailed();

public slots:
    void load(const QString& url, bool file);
    void load(const QString& url);
    void setHtml(const QString& html, const QString& baseUrl);
    // Serves the page and its files under mapPageUrl() and loads it from there.
    void showPage(const MapPageContent& content);
    void runJs(const QString& js);

private:
    void createView();

    QWebEngineProfile* profile_ = nullptr;  // private to this view: nothing kept on disk
    MapPageServer* server_ = nullptr;       // answers the page's own addresses
    QWebEngineView* view_ = nullptr;
    QWebChannel* channel_ = nullptr;
    PageMessages* messages_ = nullptr;
    // False from the start of the destruction on: the engine answers scripts still running with
    // an empty result when their page goes, and by then their callers may be gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
