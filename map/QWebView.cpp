// QWebView: construction of the relay and the widget, and the slots acting on the widget.
#include "map/QWebView.h"

#include "map/QWebJsData.h"
#include "map/miniblink.h"

#include <QLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

QWebView::QWebView(QWidget* parent)
{
    jsData_ = new QWebJsData;
    // This relay and the widget below both feed the one receiveDataFromJs signal, so listeners
    // need not know which of them a message came through.
    connect(jsData_, &QWebJsData::receiveDataFromJs, this, &QWebView::receiveDataFromJs);
    web_ = new miniblink(parent);
    connect(web_, &miniblink::loadFinished, this, QOverload<>::of(&QWebView::loadFinished));
    // The widget's signal carries a bool. QOverload is needed to name one of the two loadFinished
    // members; the one without arguments drops the result.
    connect(web_, &miniblink::loadFinished, this, QOverload<bool>::of(&QWebView::loadFinished));
    connect(web_, &miniblink::receiveDataFromJs, this, &QWebView::receiveDataFromJs);
    web_->setContextMenuPolicy(Qt::NoContextMenu);
}

QWebView::~QWebView()
{
    // The relay was created without a parent, so it is deleted here; the widget is not.
    delete jsData_;
}

miniblink* QWebView::widget() const
{
    return web_.data();
}

void QWebView::loadFinished()
{ }

void QWebView::setLayout(QLayout* layout)
{
    if (web_ && layout)
        layout->addWidget(web_);
}

void QWebView::setVisible(bool visible)
{
    if (web_)
        web_->setVisible(visible);
}

void QWebView::setBgColor(const QColor& color)
{
    if (web_ && web_->hasEngine())
        web_->webView()->page()->setBackgroundColor(color);
}

void QWebView::load(const QString& url, const QString& html, const QString& baseUrl)
{
    if (!web_)
        return;
    // A non-empty url wins, and html and baseUrl are then ignored.
    if (!url.isEmpty())
        web_->load(url);
    else
        web_->setHtml(html, baseUrl);
}

void QWebView::runJs(const QString& js)
{
    if (web_ && !js.isEmpty())
        web_->runJs(js);
}
