// One recording of the catalogue: one file that holds every channel, or a set of per-channel
// files that share a start. Knows its start and end from the file name and the information pass,
// its kind (normal or alarm), its files, and the readers open while it is played or exported.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/FileState.h"
#include "reader/Records.h"

class QDayVideo;
class QFileReader;

class QDiskVideo {
public:
    QDiskVideo(QDayVideo* day, bool multiFile, bool alarmCapable, const QString& fileName);
    virtual ~QDiskVideo();

    QDiskVideo(const QDiskVideo&) = delete;
    QDiskVideo& operator=(const QDiskVideo&) = delete;

    // Opens one reader per channel unless readers are open already on the files as they still
    // are (the readers of files changed since they were opened are opened again); false when none
    // opened.
    bool openReaders();
    void closeReaders();
    // The open reader at that position, or null.
    QFileReader* reader(int index) const;
    // Whether readers are open on the recording's files as they are now.
    bool readersCurrent() const { return !readers.isEmpty() && !filesChangedSinceOpen(); }
    // Positions every open reader at that moment of the recording.
    void seek(const QDateTime& when);

    bool isAlarm() const;
    QString startText() const;
    QString endText() const;
    int startSecond() const;
    QString durationText() const;
    QString kindText() const;
    // The file the information pass reads: the first of a set, or the single file.
    QString firstFile() const;
    // Every file of the recording, in the order they are kept.
    QStringList files() const;
    // Takes other files for the same recording (its repaired copies), in the order of files();
    // readers open on the old files are opened again on the new ones at the next openReaders.
    void useFiles(const QStringList& paths);
    // Channels shown for the recording: the set's size, or the count read from the file.
    int channelCount() const;
    // Whether a file of the recording is no longer where the catalogue found it: deleted, or its
    // folder or card gone.
    bool isMissingFiles() const;

    QDateTime start;
    QDateTime end;
    QString alarmCode;
    QString filePath;
    QStringList filePaths;
    bool multiFile = false;
    bool alarmCapable = true;
    QDayVideo* day = nullptr;
    int durationSeconds = 0;
    int channels = 0;
    QVector<AlarmRecord> alarms;  // copies of the file's alarm table records in use
    // Why no reader accepted the recording's file when the information pass last read it; empty
    // when one did (or before the pass).
    QString unreadableReason;
    // Why the last repair left the recording damaged, in the repair's words ("nothing to repair:
    // FILE: why"); empty when no repair left it so.
    QString repairNote;
    QList<QFileReader*> readers;

private:
    bool filesChangedSinceOpen() const;
    void parseName(const QString& fileName);

    QVector<FileState> openedStates_;  // the files as they were when the readers were opened
};

Q_DECLARE_METATYPE(QDiskVideo*)

// Opens one reader per channel of a recording's files: one per file of a set of per-channel files
// (multiFile), or one per channel of the single file that holds them all. The caller owns them.
// Touches nothing else, so any thread may call it.
QList<QFileReader*> openRecordingReaders(const QStringList& files, bool multiFile);
