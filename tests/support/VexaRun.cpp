// The vexa tool run in a process of its own.
#include "VexaRun.h"

#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace testsupport {

std::vector<QJsonObject> VexaRun::lines() const
{
    std::vector<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        // Output that ends in a newline splits into a last empty piece, which would not parse:
        // "{}\n" gives one object.
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        // A bad line fails the test but does not stop the loop: it still adds an empty object, so
        // later objects keep their positions.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        objects.push_back(doc.object());
    }
    return objects;
}

QString vexaPath()
{
    return QStringLiteral(VEXA_TOOL_PATH);
}

VexaRun runVexa(const QStringList& arguments, const VexaOptions& options)
{
    QProcess process;
    if (!options.environment.empty()) {
        // The environment given to QProcess replaces the inherited one whole, so the pairs are
        // laid over a copy of it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : options.environment)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
    }
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    process.start(options.program.isEmpty() ? vexaPath() : options.program, arguments);
    VexaRun run;
    // A tool that could not be started ends up here too; exitCode stays -1 and out stays empty,
    // whatever was printed.
    if (!process.waitForFinished(options.timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // Lets the killed process end before its error output is collected.
        process.waitForFinished();
        run.err = process.readAllStandardError();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

}  // namespace testsupport
