// Where the import of a card starts: the folder under which the desktop mounts removable media
// for the user, or the user's home folder. Never the root of the file system, whose search would
// wander through every disk and the kernel's virtual folders.
#pragma once

#include <QString>

// The first of /media/USER, /run/media/USER and /media that exists, else the home folder.
QString defaultCardFolder();
