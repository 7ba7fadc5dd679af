// The card the export tests run `vexa export` on, written once per test binary: days of 4 and 8
// channels, H.264 and H.265, a codec change, a day with broken recordings, a day with 4- and
// 8-channel recordings, a recording that runs past midnight and a long one. Pictures are real
// H.264/H.265 stamped with their second and frame number, 176x144 at 10 per second, with voice.
#pragma once

#include "support/VexaRun.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>

namespace exporttest {

constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr int kFps = 10;

// `vexa export` exit codes.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 4;
constexpr int kExitIncomplete = 5;
constexpr int kExitStopped = 6;

const QDate kH264Day(2026, 12, 12);      // V710, 4 channels: 10:00:00 and 10:00:06, 6 s each
const QDate kH265Day(2026, 12, 13);      // V720, 4 channels: 10:00:00, 6 s
const QDate kEightDay(2026, 12, 14);     // V600, 8 channels: 10:00:00, 5 s
const QDate kBrokenDay(2026, 12, 15);    // V710, 4 channels: 10:00:00 whole, 10:00:06 noise,
                                         // 10:00:12 cut after 60 % of its bytes, 10:00:18 whole
const QDate kMixedDay(2026, 12, 16);     // V710 4 channels 10:00:00, V800 8 channels 10:00:04, 4 s each
const QDate kCodecDay(2026, 12, 18);     // V710 (H.264) 10:00:00, V720 (H.265) 10:00:04, 4 s each
const QDate kMidnightDay(2026, 12, 19);  // V710 23:59:56 for 8 s; the next day V710 00:00:04 for 4 s
const QDate kLongDay(2026, 12, 21);      // V710, 2 channels: 10:00:00, 30 s

struct Card {
    QTemporaryDir dir;
    QString error;  // empty when the card was written

    Card();
    QString path() const { return dir.path(); }
};

// The card of this test binary.
Card& card();

// `vexa export ARGUMENTS` as a user runs it.
testsupport::VexaRun vexaExport(const QStringList& arguments, const testsupport::VexaOptions& options = {});

}  // namespace exporttest
