// vexa_make_pictures OUTPUT_DIR: writes the pictures of the player's resources into OUTPUT_DIR
// (the resources/ folder) - the button strips, the stylesheet pictures, the window icon and the
// map's car, and the desktop icons that are installed with the player.
#include "resources/generator/PictureGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: vexa_make_pictures OUTPUT_DIR\n");
        return 2;
    }
    // Drawing needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    std::vector<GeneratedPicture> pictures = generatePictures();
    for (GeneratedPicture& picture : generateFilePictures())
        pictures.push_back(picture);
    for (GeneratedPicture& icon : generateDesktopIcons())
        pictures.push_back(std::move(icon));
    for (const GeneratedPicture& picture : pictures) {
        const QString path = out.filePath(picture.path);
        QDir().mkpath(QFileInfo(path).path());
        if (!picture.image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    QFile icon(out.filePath(QStringLiteral("VexaPlayerV6.ico")));
    const QByteArray iconBytes = generateIconFile();
    if (!icon.open(QIODevice::WriteOnly) || icon.write(iconBytes) != iconBytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(icon.fileName()));
        return 1;
    }
    return 0;
}
