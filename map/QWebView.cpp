// QWebView: construction of the relay and the widget, and the slots acting on the widget.
#include "map/QWebView.h"

#include "map/QWebJsData.h"
#include "map/miniblink.h"

#include <QLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

QWebView::QWebView(QWidget* parent)
{
    jsData = new QWebJsData;
    connect(jsData, &QWebJsData::receiveDataFromJs, this, &QWebView::receiveDataFromJs);
    web = new miniblink(parent);
    connect(web, &miniblink::loadFinished, this, QOverload<>::of(&QWebView::loadFinished));
    connect(web, &miniblink::loadFinished, this, QOverload<bool>::of(&QWebView::loadFinished));
    connect(web, &miniblink::receiveDataFromJs, this, &QWebView::receiveDataFromJs);
    web->setContextMenuPolicy(Qt::NoContextMenu);
}

QWebView::~QWebView()
{
    delete jsData;
}

miniblink* QWebView::widget() const
{
    return web.data();
}

void QWebView::loadFinished() {}

void QWebView::setLayout(QLayout* layout)
{
    if (web && layout)
        layout->addWidget(web);
}

void QWebView::setVisible(bool visible)
{
    if (web)
        web->setVisible(visible);
}

void QWebView::setBgColor(const QColor& color)
{
    if (web && web->hasEngine())
        web->webView()->page()->setBackgroundColor(color);
}

void QWebView::load(const QString& url, const QString& html, const QString& baseUrl)
{
    if (!web)
        return;
    if (!url.isEmpty())
        web->load(url);
    else
        web->setHtml(html, baseUrl);
}

void QWebView::runJs(const QString& js)
{
    if (web && !js.isEmpty())
        web->runJs(js);
}
