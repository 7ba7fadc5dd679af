// QWebJsData: a relay whose slot receiveData re-emits what it is given as receiveDataFromJs.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QWebJsData : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void receiveDataFromJs(const QString& type, const QVariant& data);

public slots:
    void receiveData(const QString& type, const QVariant& data) { emit receiveDataFromJs(type, data); }
};
