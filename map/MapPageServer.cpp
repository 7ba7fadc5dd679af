// The map view's own address scheme: the page from memory, its files from the table the owner
// gave, names below the local scripts folder only when they stay inside it. Every file is read
// whole through readSmallFile (never waiting on a FIFO or a device) and answered from memory.
#include "map/MapPageServer.h"

#include "platform/SmallFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QtDebug>

namespace {

// Larger than any script, style sheet or picture of a map page.
constexpr qint64 kMaxServedBytes = 32 * 1024 * 1024;

QByteArray contentTypeOf(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return "text/html";
    if (suffix == QLatin1String("js"))
        return "application/javascript";
    if (suffix == QLatin1String("css"))
        return "text/css";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("json"))
        return "application/json";
    return "application/octet-stream";
}

void reply(QWebEngineUrlRequestJob* job, const QString& name, const QByteArray& bytes)
{
    auto* buffer = new QBuffer;
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    // The engine reads the buffer until the job ends.
    QObject::connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    job->reply(contentTypeOf(name), buffer);
}

// A name relative to the page that stays below the folder it is looked up in: no absolute path,
// no ".." step, no backslash or NUL.
bool isPlainRelativeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        return false;
    for (const QString& step : name.split(QLatin1Char('/'))) {
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return false;
    }
    return true;
}

}  // namespace

void MapPageServer::registerScheme()
{
    if (isRegistered())
        return;
    QWebEngineUrlScheme scheme(kMapScheme);
    // "vexa-map://page/..." resolves relative addresses like a web address. No flag: the scheme
    // is neither local (it grants no access to files) nor secure (the provider's scripts may come
    // over http).
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::Flags());
    QWebEngineUrlScheme::registerScheme(scheme);
}

bool MapPageServer::isRegistered()
{
    return QWebEngineUrlScheme::schemeByName(kMapScheme).name() == kMapScheme;
}

void MapPageServer::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || url.host() != QLatin1String(kMapHost)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString name = url.path(QUrl::FullyDecoded).mid(1);
    if (name == QLatin1String(kMapPageName)) {
        reply(job, name, content_.html.toUtf8());
        return;
    }
    const QString file = fileFor(name);
    QByteArray bytes;
    QString error;
    if (file.isEmpty() || !readSmallFile(file, kMaxServedBytes, &bytes, &error)) {
        qDebug().noquote() << "map page: no" << url.toString() << error;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    reply(job, name, bytes);
}

QString MapPageServer::fileFor(const QString& name) const
{
    const auto listed = content_.files.constFind(name);
    if (listed != content_.files.constEnd())
        return *listed;
    if (content_.folder.isEmpty() || !isPlainRelativeName(name))
        return QString();
    // Links inside the folder may not lead out of it.
    const QString folder = QFileInfo(content_.folder).canonicalFilePath();
    const QString file = QFileInfo(content_.folder + QLatin1Char('/') + name).canonicalFilePath();
    if (folder.isEmpty() || !file.startsWith(folder + QLatin1Char('/')))
        return QString();
    return file;
}
