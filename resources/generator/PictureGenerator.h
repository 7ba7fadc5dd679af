// Draws every picture of the player's resources: the sprite strips of the playback buttons, the
// small pictures of the stylesheet, the window icon and the map's car marker.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

struct GeneratedPicture {
    QString path;  // relative to resources/, e.g. "image/btn_play.png"
    QImage image;
};

// The names of the sprite strips, e.g. "prev" for "image/btn_prev.png".
std::vector<QString> spriteNames();

// Every PNG picture, in a fixed order.
std::vector<GeneratedPicture> generatePictures();

// The pictures installed beside the executable rather than compiled in: the car marker of the
// map ("map/car.png", 50 x 50, seen from above, heading up).
std::vector<GeneratedPicture> generateFilePictures();

// The window icon as an .ico file holding PNG images from 16 to 256 pixels.
QByteArray generateIconFile();

// The same icon as the PNG pictures that the desktop's icon theme takes, one per size:
// "icons/hicolor/16x16/apps/VexaPlayerV6.png" to ".../256x256/...".
std::vector<GeneratedPicture> generateDesktopIcons();
