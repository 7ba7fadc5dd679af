// The termination signals reach the event loop: each of SIGTERM, SIGINT and SIGHUP raised in the
// process arrives as terminationRequested with its number, a hang-up or interrupt ignored at start
// stays ignored, and the handlers that were there before come back when the object goes.
#include "platform/TerminationSignals.h"
#include "support/TestMain.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int kWaitMs = 5000;

volatile sig_atomic_t ownHandlerCalls = 0;
void ownHandler(int)
{
    ownHandlerCalls = ownHandlerCalls + 1;
}

TEST(TerminationSignals, EachSignalArrivesInTheEventLoopWithItsNumber)
{
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        ASSERT_EQ(::raise(signalNumber), 0);
        ASSERT_TRUE(requested.count() > 0 || requested.wait(kWaitMs));
        ASSERT_EQ(requested.count(), 1);
        EXPECT_EQ(requested.at(0).at(0).toInt(), signalNumber);
    }
}

TEST(TerminationSignals, PutsBackTheHandlersThatWereThereBefore)
{
    struct sigaction own { };
    own.sa_handler = ownHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction before { };
    ASSERT_EQ(::sigaction(SIGHUP, &own, &before), 0);
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        ::raise(SIGHUP);
        EXPECT_TRUE(requested.count() > 0 || requested.wait(kWaitMs));
        EXPECT_EQ(ownHandlerCalls, 0) << "the signal went to the handler of before";
    }
    ::raise(SIGHUP);
    EXPECT_EQ(ownHandlerCalls, 1);
    ::sigaction(SIGHUP, &before, nullptr);
}

// nohup, or a shell starting a job in the background, ignores the hang-up or the interrupt: they
// stay ignored, while a termination request is heard even when it was ignored.
TEST(TerminationSignals, HangUpAndInterruptIgnoredAtStartStayIgnored)
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before[3]{};
    const int numbers[] = {SIGHUP, SIGINT, SIGTERM};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(::sigaction(numbers[i], &ignore, &before[i]), 0);
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        for (int signalNumber : {SIGHUP, SIGINT}) {
            struct sigaction now { };
            ASSERT_EQ(::sigaction(signalNumber, nullptr, &now), 0);
            EXPECT_EQ(now.sa_handler, SIG_IGN) << signalNumber;
        }
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        // Raised in this thread, each signal is handled (or dropped) before raise returns, and the
        // pipe keeps the order: SIGTERM arriving alone shows that the two before it were dropped.
        ASSERT_EQ(::raise(SIGHUP), 0);
        ASSERT_EQ(::raise(SIGINT), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(requested.count() > 0 || requested.wait(kWaitMs));
        ASSERT_EQ(requested.count(), 1);
        EXPECT_EQ(requested.at(0).at(0).toInt(), SIGTERM);
    }
    for (int i = 0; i < 3; ++i) {
        struct sigaction now { };
        ASSERT_EQ(::sigaction(numbers[i], &before[i], &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << "put back as it was: " << numbers[i];
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Core});
}
