// The import's memory in the settings file and the texts of its messages.
#include "catalogue/ui/ImportChoices.h"

#include "base/QUiLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const char* const kGroup = "Import";
const char* const kFolder = "Folder";
const char* const kAllTime = "AllTime";
const char* const kDate = "Date";
const char* const kStartTime = "StartTime";
const char* const kStopTime = "StopTime";
const char* const kMessageForm = "FORM_MESSAGE";
const char* const kDateFormat = "yyyy-MM-dd";
const char* const kTimeFormat = "H:mm:ss";

QString messageText(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), kMessageForm);
}

QString quoted(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
}

}  // namespace

SearchCondition rememberedImport(const QString& iniPath)
{
    QSettings file(iniPath, QSettings::IniFormat);
    file.beginGroup(QLatin1String(kGroup));
    SearchCondition condition;
    condition.path = file.value(QLatin1String(kFolder)).toString();
    condition.allTime = file.value(QLatin1String(kAllTime), false).toBool();
    condition.date =
        QDate::fromString(file.value(QLatin1String(kDate)).toString(), QLatin1String(kDateFormat));
    condition.startTime =
        QTime::fromString(file.value(QLatin1String(kStartTime)).toString(), QLatin1String(kTimeFormat));
    condition.stopTime =
        QTime::fromString(file.value(QLatin1String(kStopTime)).toString(), QLatin1String(kTimeFormat));
    return condition;
}

void rememberImport(const QString& iniPath, const SearchCondition& condition)
{
    QSettings file(iniPath, QSettings::IniFormat);
    file.beginGroup(QLatin1String(kGroup));
    file.setValue(QLatin1String(kFolder), condition.path);
    file.setValue(QLatin1String(kAllTime), condition.allTime);
    file.setValue(QLatin1String(kDate), condition.date.toString(QLatin1String(kDateFormat)));
    file.setValue(QLatin1String(kStartTime), condition.startTime.toString(QLatin1String(kTimeFormat)));
    file.setValue(QLatin1String(kStopTime), condition.stopTime.toString(QLatin1String(kTimeFormat)));
}

bool canSearchFolder(const QString& path)
{
    const QFileInfo folder(path);
    return folder.isDir() && folder.isReadable() && folder.isExecutable();
}

QString folderErrorText(const QString& path)
{
    return messageText("IMPORT_BADFOLDER", "The folder %1 does not exist or cannot be read.")
        .arg(quoted(path));
}

QString nothingFoundText(const SearchCondition& condition)
{
    if (condition.allTime)
        return messageText("IMPORT_NOTHING_ALLTIME", "No recordings of any date were found in %1.")
            .arg(quoted(condition.path));
    return messageText("IMPORT_NOTHING", "No recordings were found in %1 on %2 from %3 to %4.")
        .arg(quoted(condition.path), condition.date.toString(QLatin1String(kDateFormat)),
             condition.startTime.toString(QLatin1String(kTimeFormat)),
             condition.stopTime.toString(QLatin1String(kTimeFormat)));
}

QString importTitle()
{
    return QUiLanguage::instance()->text("WINDOW_TITLE", QStringLiteral("Local Video"), "FORM_IMPORTLOC");
}
