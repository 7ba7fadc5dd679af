// One recording of the catalogue: name parsing, readers per channel, alarm decision and texts.
#include "catalogue/QDiskVideo.h"

#include "base/QUiLanguage.h"
#include "reader/QFileReader.h"

#include <algorithm>

namespace {

// Recordings whose name gives a year up to this one have no valid start.
constexpr int kLastInvalidYear = 1970;
// Codes "01" to "09" mark alarm recordings of a file set.
constexpr int kFirstAlarmCode = 1;
constexpr int kLastAlarmCode = 13;
// The date is field 1, the time field 2, the alarm code starts field 4.
constexpr int kDateField = 1;
constexpr int kTimeField = 2;
constexpr int kAlarmField = 4;

// The decimal value of a part of a name field; 0 when it is not a number.
int fieldNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace

QDiskVideo::QDiskVideo(QDayVideo* owner, bool isMultiFile, bool isAlarmCapable, const QString& fileName)
    : multiFile(isMultiFile), alarmCapable(isAlarmCapable), day(owner)
{
    parseName(fileName);
}

QDiskVideo::~QDiskVideo()
{
    closeReaders();
}

// Fields are "_"-separated: field 1 the date YYYYMMDD, field 2 the time hhmmss, and field 4
// begins with the alarm code.
void QDiskVideo::parseName(const QString& fileName)
{
    const QStringList fields = fileName.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    const auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    const QString dateField = field(kDateField);
    const QString timeField = field(kTimeField);
    alarmCode = field(kAlarmField).left(2);
    // Without a date field and a time field the name gives no start (not even midnight).
    if (fields.size() <= kTimeField)
        return;

    const int year = fieldNumber(dateField.left(4));
    const int month = fieldNumber(dateField.mid(4, 2));
    const int dayOfMonth = fieldNumber(dateField.right(2));
    const int hour = fieldNumber(timeField.left(2));
    const int minute = fieldNumber(timeField.mid(2, 2));
    const int second = fieldNumber(timeField.right(2));
    const QDate date(year, month, dayOfMonth);
    const QTime time(hour, minute, second, 0);
    // QDateTime would read an invalid time as midnight; a bad time gives no start at all.
    if (year <= kLastInvalidYear || !date.isValid() || !time.isValid())
        return;
    start = QDateTime(date, time, Qt::LocalTime);
    end = start;
}

bool QDiskVideo::openReaders()
{
    if (!readers.isEmpty() && filesChangedSinceOpen())
        closeReaders();
    if (readers.isEmpty()) {
        openedStates_.clear();
        for (const QString& path : files())
            openedStates_.append(fileStateOf(path));
        readers = openRecordingReaders(files(), multiFile);
    }
    if (readers.isEmpty())
        return false;
    end = start.addSecs(durationSeconds);
    return true;
}

QList<QFileReader*> openRecordingReaders(const QStringList& files, bool multiFile)
{
    QList<QFileReader*> readers;
    if (multiFile) {
        for (int i = 0; i < files.size(); ++i) {
            if (QFileReader* r = createFileReader(files.at(i), i, false))
                readers.append(r);
        }
        return readers;
    }
    // The file is opened once: its channels' readers share it and its demuxer.
    for (std::unique_ptr<QFileReader>& r : createChannelReaders(files.value(0)))
        readers.append(r.release());
    return readers;
}

void QDiskVideo::closeReaders()
{
    qDeleteAll(readers);
    readers.clear();
    openedStates_.clear();
}

bool QDiskVideo::filesChangedSinceOpen() const
{
    const QStringList paths = files();
    if (paths.size() != openedStates_.size())
        return true;
    for (int i = 0; i < paths.size(); ++i) {
        if (changeBetween(openedStates_.at(i), fileStateOf(paths.at(i))) != FileChange::None)
            return true;
    }
    return false;
}

bool QDiskVideo::isMissingFiles() const
{
    const QStringList paths = files();
    return std::any_of(paths.begin(), paths.end(),
                       [](const QString& path) { return !fileStateOf(path).present; });
}

QFileReader* QDiskVideo::reader(int index) const
{
    if (index < 0 || index >= readers.size())
        return nullptr;
    return readers.at(index);
}

void QDiskVideo::seek(const QDateTime& when)
{
    const qint64 seconds = when.toSecsSinceEpoch() - start.toSecsSinceEpoch();
    for (QFileReader* r : qAsConst(readers))
        r->seekToSecond(int(seconds));
}

bool QDiskVideo::isAlarm() const
{
    if (!alarmCapable)
        return false;
    if (!multiFile)
        return !alarms.isEmpty();
    if (!alarmCode.startsWith(QLatin1Char('0')))
        return false;
    const int code = fieldNumber(alarmCode);
    return code >= kFirstAlarmCode && code <= kLastAlarmCode;
}

QString QDiskVideo::startText() const
{
    return start.time().toString(QStringLiteral("hh:mm:ss"));
}

QString QDiskVideo::endText() const
{
    return end.time().toString(QStringLiteral("hh:mm:ss"));
}

int QDiskVideo::startSecond() const
{
    const QTime t = start.time();
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

QString QDiskVideo::durationText() const
{
    const int hours = durationSeconds / 3600;
    const int minutes = (durationSeconds / 60) % 60;
    const int seconds = durationSeconds % 60;
    return QString::asprintf("%d:%02d:%02d", hours, minutes, seconds);
}

QString QDiskVideo::kindText() const
{
    QUiLanguage* language = QUiLanguage::instance();
    if (isAlarm())
        return language->text("TYPE_ALARM", QStringLiteral("Alarm"), "FORM_MAIN");
    return language->text("TYPE_NORMAL", QStringLiteral("Normal"), "FORM_MAIN");
}

QString QDiskVideo::firstFile() const
{
    if (multiFile)
        return filePaths.isEmpty() ? QString() : filePaths.first();
    return filePath;
}

QStringList QDiskVideo::files() const
{
    if (multiFile)
        return filePaths;
    return filePath.isEmpty() ? QStringList() : QStringList{filePath};
}

void QDiskVideo::useFiles(const QStringList& paths)
{
    if (multiFile)
        filePaths = paths;
    else if (!paths.isEmpty())
        filePath = paths.first();
}

int QDiskVideo::channelCount() const
{
    return multiFile ? filePaths.size() : channels;
}
