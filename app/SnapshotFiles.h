// The files snapshots are saved to: the name offered for a snapshot, the image formats offered
// (PNG first, then JPEG and BMP), the format a chosen file name and filter give, and the folder
// the save dialog opens in (the one the last snapshot went to, kept in the INI file).
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

// "VEHICLE_CHn_YYYYMMDD_hhmmss.png": the vehicle name the recording carries (characters a file
// name cannot hold become "_"; left out with its "_" when empty), the channel's number counted
// from 1 and the moment of the picture.
QString snapshotFileName(const QString& vehicle, int channelIndex, const QDateTime& moment);

// The save dialog's filters, PNG first, with the language's words for them.
QStringList snapshotFilters();
// The format ("png", "jpg", "bmp") a file name's suffix names, else the one of the filter chosen,
// else "png".
QString snapshotFormat(const QString& fileName, const QString& filter);
// The name with the format's suffix when it has none of the known ones.
QString withSnapshotSuffix(const QString& fileName, const QString& format);

// Writes the picture to the file in the format, whole or not at all (an existing file is
// replaced only once the new one is complete). False with the system's reason otherwise.
bool writeSnapshot(const QImage& picture, const QString& fileName, const QString& format, QString* error);

// The folder the save dialog opens in: the one the last snapshot went to, else the user's
// pictures, else the home folder.
QString snapshotFolder(const QString& iniPath);
void rememberSnapshotFolder(const QString& iniPath, const QString& savedFile);
