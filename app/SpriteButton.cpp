// Sprite buttons: size from the picture strip and the four-state stylesheet.
#include "app/SpriteButton.h"

#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int kFramesPerStrip = 4;

}  // namespace

QString spriteStyleSheet(const QString& path, int frameWidth)
{
    // The last number of each border-image is the left slice, which picks the frame. With frames
    // 40 wide, normal starts at 0, hover at 40, pressed and checked at 80, disabled at 120. Of
    // rules equally specific the later one wins, so disabled stands last.
    const QString text =
        QStringLiteral("QPushButton{background: transparent; border-width: 41px; border-image: url(%1)  0 0 "
                       "0 %2 repeat  repeat;border-width: 0px; border-radius: 0px;}"
                       "QPushButton::hover{border-image: url(%1) 0 0 0 %3  repeat  repeat;}"
                       "QPushButton::pressed{border-image: url(%1) 0  0 0 %4 repeat  repeat;}"
                       "QPushButton::checked{border-image: url(%1) 0  0 0 %4 repeat  repeat;}"
                       "QPushButton::disabled{border-image: url(%1) 0  0 0 %5 repeat  repeat;}");
    return text.arg(path).arg(0).arg(frameWidth).arg(2 * frameWidth).arg(3 * frameWidth);
}

void styleSpriteButton(QPushButton* button, const QString& path)
{
    const QPixmap strip(path);
    if (strip.isNull())
        return;
    // Whole-number division: a strip 160 wide gives frames of 40, so the width should be a
    // multiple of four.
    const int frameWidth = strip.width() / kFramesPerStrip;
    button->setFixedSize(frameWidth, strip.height());
    button->setStyleSheet(spriteStyleSheet(path, frameWidth));
}
