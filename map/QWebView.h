// QWebView: the browser view the main window creates. It builds the miniblink widget as a child
// of the window, forwards its signals, and offers slots that act on the widget.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QLayout;
class QWebJsData;
class QWidget;
class miniblink;

class QWebView : public QObject {
    Q_OBJECT

public:
    // The widget is made a child of parent and dies with it; this object has no parent.
    explicit QWebView(QWidget* parent);
    ~QWebView() override;

    // The widget, or null once its parent has destroyed it.
    miniblink* widget() const;
    QWebJsData* relay() const { return jsData_; }

signals:
    void loadFinished(bool ok);
    void receiveDataFromJs(const QString& type, const QVariant& data);

public slots:
    void setLayout(QLayout* layout);
    void setVisible(bool visible);
    void setBgColor(const QColor& color);
    // With an address, loads it; otherwise shows html resolved against baseUrl.
    void load(const QString& url, const QString& html = QString(), const QString& baseUrl = QString());
    // Runs a script in the page; an empty script is not run.
    void runJs(const QString& js);

private slots:
    void loadFinished();

private:
    QWebJsData* jsData_ = nullptr;  // owned
    QPointer<miniblink> web_;       // owned by the parent widget
};
