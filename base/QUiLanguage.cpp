// Loading a language file and looking texts up in it. The file is decoded (UTF-8, or UTF-16
// with a byte-order mark), given the text-mode treatment the files were written for (carriage
// return and line feed become a line feed, a 0x1A character ends the text), stripped of anything
// before its first '<' and parsed with Qt's DOM reader.
#include "base/QUiLanguage.h"

#include "base/AppSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QtDebug>

namespace {

// Language files are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxLanguageFileBytes = 4 * 1024 * 1024;
// Old editors mark the end of a text file with this character.
constexpr char16_t kEndOfText = 0x1A;

QString decodeLanguageBytes(const QByteArray& bytes)
{
    const bool hasUtf16Mark = bytes.size() >= 2 &&
        ((uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) ||
         (uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF));
    if (hasUtf16Mark)
        return QTextCodec::codecForName("UTF-16")->toUnicode(bytes);  // reads the mark
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return QString::fromUtf8(bytes);
}

// The changes a text-mode read makes, applied to characters rather than bytes so that a UTF-16
// character whose bytes happen to be 0x1A or 0x0D 0x0A stays intact.
QString applyTextMode(QString text)
{
    const int end = text.indexOf(QChar(kEndOfText));
    if (end >= 0)
        text.truncate(end);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString fromFirstTag(const QString& text)
{
    const int start = text.indexOf(QLatin1Char('<'));
    return start < 0 ? QString() : text.mid(start);
}

}  // namespace

QUiLanguage::QUiLanguage() = default;

QUiLanguage::~QUiLanguage() = default;

bool QUiLanguage::load()
{
    return load(appSettings().LangFile);
}

bool QUiLanguage::load(const QString& path)
{
    document.reset();
    formData = QDomElement();
    loadedPath_.clear();

    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qDebug("Language file is not exist!\r\n");
        return false;
    }
    const QByteArray bytes = file.read(kMaxLanguageFileBytes + 1);
    if (bytes.size() > kMaxLanguageFileBytes) {
        qDebug("Language file is too large!\r\n");
        return false;
    }

    auto parsed = std::make_unique<QDomDocument>();
    if (!parsed->setContent(fromFirstTag(applyTextMode(decodeLanguageBytes(bytes))))) {
        qDebug("XML parse failed!\r\n");
        return false;
    }
    document = std::move(parsed);
    formData = document->documentElement().firstChildElement(QStringLiteral("FORM_DATA"));
    loadedPath_ = path;
    return true;
}

QLocale QUiLanguage::locale() const
{
    if (!document)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    const QString name = QFileInfo(loadedPath_).fileName();
    for (QLocale::Language language : {QLocale::Chinese, QLocale::Russian, QLocale::English}) {
        if (name.compare(languageFileNameFor(language), Qt::CaseInsensitive) == 0)
            return language == QLocale::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                : QLocale(language);
    }
    return QLocale::system();
}

QString QUiLanguage::text(const char* key, const QString& defaultText, const char* form) const
{
    if (formData.isNull())
        return defaultText;
    const QDomElement formElement = formData.firstChildElement(QLatin1String(form));
    if (formElement.isNull())
        return defaultText;
    const QDomElement keyElement = formElement.firstChildElement(QLatin1String(key));
    if (keyElement.isNull())
        return defaultText;
    return keyElement.text();
}
