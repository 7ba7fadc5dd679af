// The player's command line: the folder to open at start-up.
#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>

bool importFromArguments(const QStringList& arguments, SearchCondition* condition)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        condition->path = QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
        condition->allTime = true;
        // What the import dialog hands over besides the folder: today and the first hour.
        condition->date = QDate::currentDate();
        condition->startTime = QTime(0, 0, 0);
        condition->stopTime = QTime(0, 59, 59);
        return true;
    }
    return false;
}
