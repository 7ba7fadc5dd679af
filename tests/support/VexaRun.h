// Running the vexa command-line tool as a user runs it, and what it printed.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace testsupport {

struct VexaRun {
    int exitCode = -1;  // -1: the tool crashed or had not ended within the time allowed
    QByteArray out;
    QByteArray err;

    // Standard output as one JSON object a line (each line is checked to parse).
    std::vector<QJsonObject> lines() const;
    QString outText() const { return QString::fromLocal8Bit(out); }
    QString errText() const { return QString::fromLocal8Bit(err); }
};

struct VexaOptions {
    QString program;         // another copy of the tool; empty: the one this build made
    int timeoutMs = 300000;  // a run that has not ended by then is killed and counts as hung
    std::vector<std::pair<QString, QString>> environment;  // set on top of this process's own
    QString workingDirectory;                              // where the tool runs; empty: this process's own
};

// The tool this build made.
QString vexaPath();

VexaRun runVexa(const QStringList& arguments, const VexaOptions& options = {});

}  // namespace testsupport
