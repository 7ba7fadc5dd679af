// miniblink on Qt WebEngine: a view with its own in-memory profile, the message relay injected
// into every page through the profile's scripts, the web channel that carries the messages, and
// the map page's own address scheme. Local pages get no access to other files, and the page may
// not navigate anywhere the player did not send it.
#include "map/miniblink.h"

#include "map/BrowserEngine.h"
#include "map/MapPageServer.h"
#include "map/PageMessages.h"

#include <QDebug>
#include <QTime>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

QString timeText()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss zzz"));
}

// The page's console messages (scripts run before the page has its functions, errors of the
// provider's scripts) are diagnostics: they go to the debug output with the others.
//
// The page goes where the player loads it (load, setHtml, showPage) and nowhere else: a script
// that sends the page or a frame of it to another address (a local file above all) is refused,
// and the refusal written to the warnings.
class MapPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        qDebug().noquote() << timeText() << "map page" << int(level) << message << source << line;
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeTyped || url.scheme() == QLatin1String(kMapScheme) ||
            (!isMainFrame && isFrameAddress(url)))
            return true;
        qWarning().noquote() << timeText() << "map page: navigation to" << url.toString() << "refused";
        return false;
    }

private:
    // What a frame inside the page may show: a web page, or an empty frame.
    static bool isFrameAddress(const QUrl& url)
    {
        const QString scheme = url.scheme();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            url.toString() == QLatin1String("about:blank") || url.toString() == QLatin1String("about:srcdoc");
    }
};

QWebEngineScript relayScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("vexa-page-messages"));
    script.setSourceCode(PageMessages::relayScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The page's own scripts call objName_receiveData, so it lives in the page's world.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

}  // namespace

miniblink::miniblink(QWidget* parent) : QWidget(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (browserEngineStart())
        createView();
}

miniblink::~miniblink()
{
    *alive_ = false;
    // The page must go before the profile it was made with.
    delete view_;
    view_ = nullptr;
}

void miniblink::createView()
{
    profile_ = new QWebEngineProfile(this);
    profile_->scripts()->insert(relayScript());
    server_ = new MapPageServer(this);
    profile_->installUrlSchemeHandler(kMapScheme, server_);
    messages_ = new PageMessages(this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QString::fromLatin1(PageMessages::channelName()), messages_);
    view_ = new QWebEngineView(this);
    view_->setPage(new MapPage(profile_, view_));
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->page()->setWebChannel(channel_);
    view_->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    view_->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    layout()->addWidget(view_);
    connect(messages_, &PageMessages::messageReceived, this, &miniblink::receiveDataFromJs);
    connect(view_, &QWebEngineView::loadFinished, this, &miniblink::loadFinished);
    connect(view_->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                qWarning().noquote() << timeText() << "map web process ended, status" << int(status) << "code"
                                     << code;
                emit engineFailed();
            });
}

void miniblink::load(const QString& url, bool file)
{
    if (view_)
        view_->load(file ? QUrl::fromLocalFile(url) : QUrl(url));
}

void miniblink::load(const QString& url)
{
    load(url, false);
}

void miniblink::setHtml(const QString& html, const QString& baseUrl)
{
    if (view_)
        view_->setHtml(html, QUrl(baseUrl));
}

void miniblink::showPage(const MapPageContent& content)
{
    if (!view_)
        return;
    server_->setContent(content);
    view_->load(mapPageUrl());
}

void miniblink::runJs(const QString& js)
{
    if (view_)
        view_->page()->runJavaScript(js);
}

void miniblink::evaluateJs(const QString& js, const std::function<void(const QVariant&)>& done)
{
    if (view_)
        view_->page()->runJavaScript(js, [done, alive = alive_](const QVariant& result) {
            if (*alive)
                done(result);
        });
}
