// Reading the version the build stamps into the player (the project version of the build), and the
// versions of the libraries it runs on.
#include "app/AppVersion.h"

#include <QStringList>

#include <SDL_version.h>

extern "C" {
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <array>

#ifndef VEXA_PROJECT_VERSION
#define VEXA_PROJECT_VERSION ""
#endif

namespace {

// A file version has four parts of 16 bits each.
constexpr int kVersionParts = 4;
constexpr uint kMaxVersionPart = 0xFFFF;

const QString kNoVersion = QStringLiteral("0.0.0.0");

}  // namespace

QString versionTextFrom(const QString& stamped)
{
    const QStringList texts = stamped.split(QLatin1Char('.'));
    if (stamped.isEmpty() || texts.size() > kVersionParts)
        return kNoVersion;
    std::array<uint, kVersionParts> parts{};
    for (int i = 0; i < texts.size(); ++i) {
        bool isNumber = false;
        parts[i] = texts[i].toUInt(&isNumber);
        // Digits only: toUInt also takes signs and surrounding spaces.
        const bool digitsOnly = !texts[i].isEmpty() &&
            std::all_of(texts[i].begin(), texts[i].end(), [](QChar c) { return c.isDigit(); });
        if (!isNumber || !digitsOnly || parts[i] > kMaxVersionPart)
            return kNoVersion;
    }
    return QString::asprintf("%d.%d.%d.%d", int(parts[0]), int(parts[1]), int(parts[2]), int(parts[3]));
}

QString appVersionText()
{
    return versionTextFrom(QStringLiteral(VEXA_PROJECT_VERSION));
}

QString libraryVersionsText()
{
    SDL_version sdl{};
    SDL_GetVersion(&sdl);
    return QStringLiteral("Qt %1, FFmpeg %2, SDL %3.%4.%5")
        .arg(QString::fromLatin1(qVersion()), QString::fromLatin1(av_version_info()))
        .arg(sdl.major)
        .arg(sdl.minor)
        .arg(sdl.patch);
}
