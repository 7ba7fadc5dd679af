// Loading a language file and looking texts up in it. The file is read whole (only a regular file
// of bounded size), decoded (UTF-8, or UTF-16 with a byte-order mark), given the text-mode
// treatment the files were written for (carriage return and line feed become a line feed, a 0x1A
// character ends the text), stripped of anything before its first '<' and read with Qt's
// streaming XML reader, which keeps no tree and recurses into nothing, so no nesting can exhaust
// the stack; the depth is counted and bounded all the same.
#include "base/QUiLanguage.h"

#include "base/AppSettings.h"
#include "platform/FileNames.h"
#include "platform/SmallFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QtDebug>

namespace {

// Old editors mark the end of a text file with this character.
constexpr char16_t kEndOfText = 0x1A;
const char* const kFormData = "FORM_DATA";
// Levels of the file's structure, counted from the root element at 1.
constexpr int kFormDataLevel = 2;
constexpr int kFormLevel = 3;
constexpr int kKeyLevel = 4;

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

// What a pass over the file found.
struct ParsedFile {
    bool hasFormData = false;
    QStringList tooLong;  // "FORM/KEY" of the texts not used
};

// Reads the file's elements one by one, keeping the texts of the keys below the forms below the
// first FORM_DATA below the root (the first element of a name at each level). False, with the
// reason, for a file that is not well-formed XML or is nested too deep.
template <typename FormTable>
bool readTexts(const QString& text, FormTable& forms, ParsedFile& found, QString* error)
{
    QXmlStreamReader xml(text);
    int depth = 0;
    bool inFormData = false;
    QString form;  // the form being read, when it is the first of its name
    QString key;   // the key being read, when it is the first of its name
    QString keyText;
    bool keyTooLong = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > kMaxLanguageDepth) {
                *error = QStringLiteral("elements nested deeper than %1").arg(kMaxLanguageDepth);
                return false;
            }
            const QString name = xml.name().toString();
            if (depth == kFormDataLevel && !found.hasFormData && name == QLatin1String(kFormData)) {
                found.hasFormData = inFormData = true;
            } else if (depth == kFormLevel && inFormData && !forms.contains(name)) {
                form = name;
                forms.insert(form, {});
            } else if (depth == kKeyLevel && !form.isEmpty() && !forms[form].texts.contains(name) &&
                       !forms[form].refused.contains(name)) {
                key = name;
                keyText = QString(QLatin1String(""));
                keyTooLong = false;
            }
        } else if (token == QXmlStreamReader::Characters && !key.isEmpty() && !keyTooLong) {
            keyText += xml.text();
            keyTooLong = keyText.size() > kMaxLanguageTextLength;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == kKeyLevel && !key.isEmpty()) {
                if (keyTooLong) {
                    forms[form].refused.insert(key);
                    found.tooLong << form + QLatin1Char('/') + key;
                } else {
                    forms[form].texts.insert(key, keyText);
                }
                key.clear();
            } else if (depth == kFormLevel) {
                form.clear();
            } else if (depth == kFormDataLevel) {
                inFormData = false;
            }
            --depth;
        }
    }
    if (xml.hasError()) {
        *error =
            QStringLiteral("not a language file: %1 at line %2").arg(xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    return true;
}

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(readableFileName(path));
}

QString refusalNotice(const QString& path, const QString& reason)
{
    return QStringLiteral("Language file \"%1\" not used (%2): the texts are in English.")
        .arg(shownPath(path), reason);
}

QString tooLongNotice(const QString& path, const QStringList& keys)
{
    const QString first = keys.first();
    const QString more = keys.size() > 1 ? QStringLiteral(" and %1 more").arg(keys.size() - 1) : QString();
    return QStringLiteral("Language file \"%1\": the text of %2%3 is longer than %4 characters; "
                          "English is shown in its place.")
        .arg(shownPath(path), first, more, QString::number(kMaxLanguageTextLength));
}

}  // namespace

QUiLanguage::QUiLanguage() = default;

QUiLanguage::~QUiLanguage() = default;

void QUiLanguage::forget()
{
    loaded_ = false;
    formData.clear();
    loadedPath_.clear();
    notice_.clear();
}

bool QUiLanguage::load()
{
    return load(appSettings().LangFile);
}

bool QUiLanguage::load(const QString& path)
{
    forget();
    QByteArray bytes;
    QString error;
    if (!readSmallFile(path, kMaxLanguageFileBytes, &bytes, &error)) {
        qDebug("Language file is not exist!\r\n");
        notice_ = refusalNotice(path, error);
        return false;
    }
    ParsedFile found;
    QHash<QString, FormTexts> forms;
    if (!readTexts(fromFirstTag(applyTextMode(decodeLanguageBytes(bytes))), forms, found, &error)) {
        qDebug("XML parse failed!\r\n");
        notice_ = refusalNotice(path, error);
        return false;
    }
    loaded_ = true;
    formData = std::move(forms);
    loadedPath_ = path;
    if (!found.hasFormData)
        notice_ = refusalNotice(path, QStringLiteral("no FORM_DATA below its root element"));
    else if (!found.tooLong.isEmpty())
        notice_ = tooLongNotice(path, found.tooLong);
    return true;
}

QLocale QUiLanguage::locale() const
{
    if (!loaded_)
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
    const auto formTexts = formData.constFind(QLatin1String(form));
    if (formTexts == formData.constEnd())
        return defaultText;
    const auto found = formTexts->texts.constFind(QLatin1String(key));
    return found == formTexts->texts.constEnd() ? defaultText : *found;
}
