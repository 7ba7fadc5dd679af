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
// The slash makes "Recent" the group, so this key is used on a QSettings with no group opened.
const char* const kRecentKey = "Recent/Cards";
const char* const kLastCardGroup = "LastCard";
const char* const kDay = "Day";
const char* const kTab = "Tab";
const char* const kRow = "Row";
const char* const kMessageForm = "FORM_MESSAGE";
// A fixed pattern, independent of the language in use, so a stored date reads back after the
// language changes. The messages show dates in the same form.
const char* const kDateFormat = "yyyy-MM-dd";
const char* const kTimeFormat = "H:mm:ss";

// The key is looked up among the message texts, with the English wording handed along;
// placeholders such as %1 are still in the result for the caller to fill.
QString messageText(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), kMessageForm);
}

QString quoted(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
}

}  // namespace

namespace {

// Reads from whichever group the caller has opened, so the last import and the last card share one
// set of keys. A missing date or time parses from empty text to an invalid value, which
// QDlgImport::takeChoices tests before it replaces a preset.
SearchCondition readCondition(QSettings& file)
{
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

// Must use the same keys and formats as readCondition. An invalid date or time is written as empty
// text and so comes back invalid.
void writeCondition(QSettings& file, const SearchCondition& condition)
{
    file.setValue(QLatin1String(kFolder), condition.path);
    file.setValue(QLatin1String(kAllTime), condition.allTime);
    file.setValue(QLatin1String(kDate), condition.date.toString(QLatin1String(kDateFormat)));
    file.setValue(QLatin1String(kStartTime), condition.startTime.toString(QLatin1String(kTimeFormat)));
    file.setValue(QLatin1String(kStopTime), condition.stopTime.toString(QLatin1String(kTimeFormat)));
}

}  // namespace

SearchCondition rememberedImport(const QString& iniPath)
{
    QSettings file(iniPath, QSettings::IniFormat);
    // The group is never closed explicitly because the QSettings object lives only as long as this
    // call.
    file.beginGroup(QLatin1String(kGroup));
    return readCondition(file);
}

void rememberImport(const QString& iniPath, const SearchCondition& condition)
{
    // The values reach the INI file at the latest when this object is destroyed at the end of the
    // function.
    QSettings file(iniPath, QSettings::IniFormat);
    file.beginGroup(QLatin1String(kGroup));
    writeCondition(file, condition);
}

QStringList recentCards(const QString& iniPath)
{
    const QSettings file(iniPath, QSettings::IniFormat);
    QStringList folders;
    for (const QString& folder : file.value(QLatin1String(kRecentKey)).toStringList()) {
        // The list is filtered on reading too, so the result keeps its rules whatever the file
        // holds: A, an empty entry, A, B comes back as A, B. The first occurrence wins, which
        // keeps the latest-first order.
        if (!folder.isEmpty() && !folders.contains(folder) && folders.size() < kRecentCards)
            folders << folder;
    }
    return folders;
}

void rememberRecentCard(const QString& iniPath, const QString& folder)
{
    QStringList folders = recentCards(iniPath);
    folders.removeAll(folder);
    folders.prepend(folder);
    while (folders.size() > kRecentCards)
        folders.removeLast();
    QSettings(iniPath, QSettings::IniFormat).setValue(QLatin1String(kRecentKey), folders);
}

LastCard rememberedLastCard(const QString& iniPath)
{
    QSettings file(iniPath, QSettings::IniFormat);
    file.beginGroup(QLatin1String(kLastCardGroup));
    LastCard card;
    card.condition = readCondition(file);
    // This is the day that was on show, kept apart from the "Date" key in the same group, which is
    // the day the import searched for.
    card.day = QDate::fromString(file.value(QLatin1String(kDay)).toString(), QLatin1String(kDateFormat));
    card.tab = file.value(QLatin1String(kTab), 0).toInt();
    // The defaults here match those of LastCard, so a file without this group gives the same tab
    // and row as a fresh object.
    card.row = file.value(QLatin1String(kRow), -1).toInt();
    return card;
}

void rememberLastCard(const QString& iniPath, const LastCard& card)
{
    QSettings file(iniPath, QSettings::IniFormat);
    file.beginGroup(QLatin1String(kLastCardGroup));
    writeCondition(file, card.condition);
    file.setValue(QLatin1String(kDay), card.day.toString(QLatin1String(kDateFormat)));
    file.setValue(QLatin1String(kTab), card.tab);
    file.setValue(QLatin1String(kRow), card.row);
}

bool canSearchFolder(const QString& path)
{
    const QFileInfo folder(path);
    // On Unix a folder needs read permission to list its entries and execute permission to reach
    // them, so both are asked for. An empty path is not a folder and gives false.
    return folder.isDir() && folder.isReadable() && folder.isExecutable();
}

QString folderErrorText(const QString& path)
{
    return messageText("IMPORT_BADFOLDER", "The folder %1 does not exist or cannot be read.")
        .arg(quoted(path));
}

QString nothingFoundText(const SearchCondition& condition, const QDate& firstHeld, const QDate& lastHeld)
{
    // A search over all time has no day or time window to report and no other days to point to, so
    // the message ends here and the held dates are not used.
    if (condition.allTime)
        return messageText("IMPORT_NOTHING_ALLTIME", "No recordings of any date were found in %1.")
            .arg(quoted(condition.path));
    // All four values go into one arg() call, which fills the places in a single pass; with
    // chained calls, a "%2" inside the folder's name would be taken for a placeholder.
    const QString looked =
        messageText("IMPORT_NOTHING", "No recordings were found in %1 on %2 from %3 to %4.")
            .arg(quoted(condition.path), condition.date.toString(QLatin1String(kDateFormat)),
                 condition.startTime.toString(QLatin1String(kTimeFormat)),
                 condition.stopTime.toString(QLatin1String(kTimeFormat)));
    QString held;
    // Tells the user where to look next: 2024-03-05 for both dates gives the sentence for one day,
    // 2024-03-05 and 2024-03-09 the range. One invalid date is enough for the sentence about no
    // recordings.
    if (!firstHeld.isValid() || !lastHeld.isValid())
        held = messageText("IMPORT_HOLDS_NONE", "The folder holds no recordings of any day.");
    else if (firstHeld == lastHeld)
        held = messageText("IMPORT_HOLDS_DAY", "The folder holds recordings of %1 only.")
                   .arg(firstHeld.toString(QLatin1String(kDateFormat)));
    else
        held = messageText("IMPORT_HOLDS_DAYS", "The folder holds recordings from %1 to %2.")
                   .arg(firstHeld.toString(QLatin1String(kDateFormat)),
                        lastHeld.toString(QLatin1String(kDateFormat)));
    return looked + QStringLiteral("\n") + held;
}

QString importTitle()
{
    // Uses the same key and form as QDlgImport::applyLanguage, so the messages and the dialog
    // carry one title.
    return QUiLanguage::instance()->text("WINDOW_TITLE", QStringLiteral("Local Video"), "FORM_IMPORTLOC");
}
