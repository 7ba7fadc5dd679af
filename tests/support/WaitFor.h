// Waiting in a test for something the event loop brings about.
#pragma once

#include <QTest>

#include <functional>

namespace testsupport {

// Handles events until the condition holds; false when it has not within limitMs. The limit only
// keeps a broken build from hanging (generous: the machine may be busy; nothing here measures
// speed): every condition normally holds far sooner.
inline bool waitFor(const std::function<bool()>& condition, int limitMs = 60000)
{
    return QTest::qWaitFor(condition, limitMs);
}

}  // namespace testsupport
