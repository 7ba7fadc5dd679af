// Reading the version the build stamps into the player (the project version of the build).
#include "app/AppVersion.h"

#include <QStringList>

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

} // namespace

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
        const bool digitsOnly = !texts[i].isEmpty()
            && std::all_of(texts[i].begin(), texts[i].end(), [](QChar c) { return c.isDigit(); });
        if (!isNumber || !digitsOnly || parts[i] > kMaxVersionPart)
            return kNoVersion;
    }
    return QString::asprintf("%d.%d.%d.%d", int(parts[0]), int(parts[1]), int(parts[2]),
                             int(parts[3]));
}

QString appVersionText()
{
    return versionTextFrom(QStringLiteral(VEXA_PROJECT_VERSION));
}
