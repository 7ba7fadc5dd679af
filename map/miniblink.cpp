// miniblink on Qt WebEngine: a view with its own in-memory profile, the message relay injected
// into every page through the profile's scripts, and the web channel that carries the messages.
#include "map/miniblink.h"

#include "map/BrowserEngine.h"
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
class MapPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        qDebug().noquote() << timeText() << "map page" << int(level) << message << source << line;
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
    *alive = false;
    // The page must go before the profile it was made with.
    delete view_;
    view_ = nullptr;
}

void miniblink::createView()
{
    profile_ = new QWebEngineProfile(this);
    profile_->scripts()->insert(relayScript());
    messages_ = new PageMessages(this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QString::fromLatin1(PageMessages::channelName()), messages_);
    view_ = new QWebEngineView(this);
    view_->setPage(new MapPage(profile_, view_));
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->page()->setWebChannel(channel_);
    view_->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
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

void miniblink::runJs(const QString& js)
{
    if (view_)
        view_->page()->runJavaScript(js);
}

void miniblink::evaluateJs(const QString& js, const std::function<void(const QVariant&)>& done)
{
    if (view_)
        view_->page()->runJavaScript(js, [done, alive = alive](const QVariant& result) {
            if (*alive)
                done(result);
        });
}
