// Snapshot names, formats and the folder they go to.
#include "app/SnapshotFiles.h"

#include "base/QUiLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

const char* const kSnapshotFolderKey = "Snapshot/Folder";
const char* const kStampFormat = "yyyyMMdd_hhmmss";
constexpr int kJpegQuality = 95;

// The format name also serves as the suffix that withSnapshotSuffix() appends, so it has to equal
// the first entry of suffixes. An unused second place is null and is skipped in the search.
struct SnapshotFormat {
    const char* format;       // for QImageWriter
    const char* suffixes[2];  // the first is the one given to a name without any
    const char* textKey;
    const char* english;
};

const SnapshotFormat kFormats[] = {
    {"png", {"png", nullptr}, "FILTER_PNG", "PNG images (*.png)"},
    {"jpg", {"jpg", "jpeg"}, "FILTER_JPEG", "JPEG images (*.jpg *.jpeg)"},
    {"bmp", {"bmp", nullptr}, "FILTER_BMP", "BMP images (*.bmp)"},
};

// snapshotFormat() compares the dialog's filter with this text, so both the offered list and the
// comparison must get it here.
QString filterText(const SnapshotFormat& format)
{
    return QUiLanguage::instance()->text(format.textKey, QString::fromUtf8(format.english), "FORM_MAIN");
}

// Case does not matter: "JPEG" finds the jpg entry. An empty or unknown suffix gives null.
const SnapshotFormat* formatOfSuffix(const QString& suffix)
{
    for (const SnapshotFormat& format : kFormats) {
        for (const char* known : format.suffixes) {
            if (known && suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
                return &format;
        }
    }
    return nullptr;
}

// Characters that no file system of the cards' readers takes in a name, and control characters.
QString fileNamePart(const QString& text)
{
    // Each unsafe character becomes one "_", so "AB 12/3" turns into "AB_12_3". Trimming first
    // keeps outer spaces from becoming underscores.
    QString part;
    for (const QChar c : text.trimmed()) {
        const bool unsafe = c.unicode() < 0x20 || c == QLatin1Char(0x7f) || c.isSpace() ||
            QStringLiteral("/\\:*?\"<>|").contains(c);
        part += unsafe ? QLatin1Char('_') : c;
    }
    return part;
}

}  // namespace

QString snapshotFileName(const QString& vehicle, int channelIndex, const QDateTime& moment)
{
    const QString name = fileNamePart(vehicle);
    // Channel index 0 at 14:07:09 on 5 March 2024 gives "CH1_20240305_140709.png". The vehicle
    // name is joined on afterwards, so a "%1" in it is not taken for a placeholder.
    const QString rest =
        QStringLiteral("CH%1_%2.png").arg(channelIndex + 1).arg(moment.toString(QLatin1String(kStampFormat)));
    return name.isEmpty() ? rest : name + QLatin1Char('_') + rest;
}

QStringList snapshotFilters()
{
    QStringList filters;
    for (const SnapshotFormat& format : kFormats)
        filters << filterText(format);
    return filters;
}

QString snapshotFormat(const QString& fileName, const QString& filter)
{
    // The suffix typed wins over the filter: "a.JPG" saved under the PNG filter is still a JPEG.
    if (const SnapshotFormat* format = formatOfSuffix(QFileInfo(fileName).suffix()))
        return QLatin1String(format->format);
    for (const SnapshotFormat& format : kFormats) {
        if (filter == filterText(format))
            return QLatin1String(format.format);
    }
    return QStringLiteral("png");
}

QString withSnapshotSuffix(const QString& fileName, const QString& format)
{
    // Only known suffixes count, so "car.v2" in PNG becomes "car.v2.png", while "car.jpeg" stays
    // as it is.
    if (formatOfSuffix(QFileInfo(fileName).suffix()))
        return fileName;
    return fileName + QLatin1Char('.') + format;
}

bool writeSnapshot(const QImage& picture, const QString& fileName, const QString& format, QString* error)
{
    // QSaveFile writes to a temporary file, which takes the place of the target only in commit().
    // Each early return therefore leaves an existing file untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, format.toLatin1());
    // Only JPEG gets the quality value; for PNG, Qt would read it as a choice of compression.
    if (format == QLatin1String("jpg"))
        writer.setQuality(kJpegQuality);
    // A device error, such as a full disk, is reported ahead of the writer's own message because
    // it names the cause.
    if (!writer.write(picture)) {
        *error = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.cancelWriting();
        return false;
    }
    // Data still buffered is written here and the file renamed, so saving can fail even after the
    // picture was encoded.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString snapshotFolder(const QString& iniPath)
{
    const QString remembered =
        QSettings(iniPath, QSettings::IniFormat).value(QLatin1String(kSnapshotFolderKey)).toString();
    // The remembered folder may have gone since, for example with a removed drive, so it is used
    // only while it exists.
    if (!remembered.isEmpty() && QDir(remembered).exists())
        return remembered;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

void rememberSnapshotFolder(const QString& iniPath, const QString& savedFile)
{
    // The folder is stored as an absolute path, so it does not depend on the working directory of
    // a later run.
    QSettings(iniPath, QSettings::IniFormat)
        .setValue(QLatin1String(kSnapshotFolderKey), QFileInfo(savedFile).absolutePath());
}
