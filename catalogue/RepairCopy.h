// The copies a repair works on, so that the files on the card stay as the recorder wrote them:
// each file of a recording is copied into a folder named "Repaired" beside it, or into a folder
// the user chose, under its own name, and the copy's index is rebuilt instead of the original's.
// The card walk knows these copies (isRepairCopy) and lists a copy beside its original in the
// original's place.
//
// Widgets-free and thread-free: the repair worker copies on its own thread.
#pragma once

#include <QString>
#include <QStringList>

// The name of the folder beside a recording's file that holds its repaired copy.
extern const char* const kRepairedFolderName;  // "Repaired"

// Where the repair copy of a file goes: into the folder given, or, when that is empty, into the
// "Repaired" folder beside the file; the copy keeps the file's name.
QString repairCopyPath(const QString& file, const QString& folder);

// Whether a path is a repair copy beside its original (its folder is named "Repaired").
bool isRepairCopy(const QString& path);

// Copies every file to its repair copy path (making a "Repaired" folder when needed). A copy is
// a new file: an existing file or link of that name is never written over or through. On any
// failure the copies this call made are removed, failure gets "FILE: why" with the system's
// reason, and the result is empty; otherwise it lists the copies in the order of the files.
QStringList copyForRepair(const QStringList& files, const QString& folder, QString* failure);
