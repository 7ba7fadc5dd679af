// The requests to end the process that arrive as signals (SIGTERM from kill, systemctl or a
// desktop session ending, SIGINT from a terminal, SIGHUP when the terminal goes away), turned
// into a Qt signal on the thread that owns the object.
//
// The signal handler does nothing but write one byte into a pipe (a self-pipe); a
// QSocketNotifier on the pipe's other end emits terminationRequested from the event loop, where
// the owner may do anything. Each handler is installed with SA_RESETHAND, so a second request of
// the same kind, while the first one's shutdown is still running, ends the process at once.
// SIGHUP and SIGINT keep being ignored when they were ignored at start (nohup, a job started in
// the background by a shell).
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers. Only one object may exist at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts back the handlers that were there before.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals then keep their
    // previous handling).
    bool isInstalled() const { return installed_; }

signals:
    // Emitted from the event loop, once per signal received, with the signal's number.
    void terminationRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};
