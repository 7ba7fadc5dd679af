// Loading the dark stylesheet. Its first rule is "QPalette{background:#444444;}": the seven
// characters from index 20 are the colour the application palette is built from.
#include "app/StyleSheet.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>

namespace {

const char* const kStyleSheetResource = ":/qss/psblack.css";
constexpr int kPaletteColourIndex = 20;
constexpr int kPaletteColourLength = 7;

}  // namespace

void loadStyleSheet()
{
    QFile file(QString::fromLatin1(kStyleSheetResource));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // The text ends at the first zero byte, if there is one.
    const QString text =
        QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
    const QString colourName = text.mid(kPaletteColourIndex, kPaletteColourLength);
    qApp->setPalette(QPalette(QColor(colourName)));
    qApp->setStyleSheet(text);
}
