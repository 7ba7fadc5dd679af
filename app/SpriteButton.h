// Sprite buttons: a push button drawn from a horizontal strip of four equal pictures (normal,
// hover, pressed or checked, disabled), sized to one picture.
#pragma once

#include <QString>

class QPushButton;

// The stylesheet that shows the strip at resource path with frames frameWidth pixels wide.
QString spriteStyleSheet(const QString& path, int frameWidth);

// Fixes the button to one frame of the strip and gives it the sprite stylesheet. A picture that
// cannot be loaded leaves the button as it was.
void styleSpriteButton(QPushButton* button, const QString& path);
