// The termination signals reach the event loop: each of SIGTERM, SIGINT and SIGHUP raised in the
// process arrives as terminationRequested with its number, and the handlers that were there
// before come back when the object goes.
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
