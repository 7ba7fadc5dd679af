// The self-pipe that carries SIGTERM, SIGINT and SIGHUP into the event loop.
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));

// The pipe's ends (-1 while no object exists) and the handlers found before ours. Written only
// while no handler of ours is installed; the handler only reads writeEnd.
int readEnd = -1;
volatile sig_atomic_t writeEnd = -1;
struct sigaction previous[kSignalCount];

// Async-signal-safe: one write of the signal's number, errno left as it was.
void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (writeEnd >= 0) {
        ssize_t written;
        do {
            written = ::write(writeEnd, &byte, 1);
        } while (written < 0 && errno == EINTR);
    }
    errno = savedErrno;
}

bool openPipe()
{
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    for (int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

void closePipe()
{
    if (readEnd >= 0)
        ::close(readEnd);
    if (writeEnd >= 0)
        ::close(writeEnd);
    readEnd = -1;
    writeEnd = -1;
}

// A hang-up or an interrupt that was ignored when the player started stays ignored: nohup, or a
// shell starting the player in the background, said that the terminal going away or its Ctrl+C
// is not meant for it. A termination request is always heard.
bool keepsIgnored(int signalNumber, const struct sigaction& found)
{
    return signalNumber != SIGTERM && found.sa_handler == SIG_IGN;
}

bool installHandlers()
{
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < kSignalCount; ++i) {
        const bool ok = ::sigaction(kSignals[i], nullptr, &previous[i]) == 0 &&
            (keepsIgnored(kSignals[i], previous[i]) || ::sigaction(kSignals[i], &action, nullptr) == 0);
        if (!ok) {
            while (--i >= 0)
                ::sigaction(kSignals[i], &previous[i], nullptr);
            return false;
        }
    }
    return true;
}

void restoreHandlers()
{
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
}

#endif

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    Q_ASSERT(readEnd < 0);
    if (readEnd >= 0 || !openPipe())
        return;
    if (!installHandlers()) {
        closePipe();
        return;
    }
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    installed_ = true;
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    if (!installed_)
        return;
    restoreHandlers();
    delete notifier_;
    closePipe();
#endif
}

void TerminationSignals::onReadable()
{
#ifdef Q_OS_UNIX
    unsigned char byte = 0;
    while (::read(readEnd, &byte, 1) == 1)
        emit terminationRequested(int(byte));
#endif
}
