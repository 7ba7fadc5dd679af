// The thread of the search dialog: runs the card walk over the import's folder and tells the
// dialog when it has ended.
#pragma once

#include <QThread>

class QDlgWait;

class QSearchThread : public QThread {
    Q_OBJECT

public:
    explicit QSearchThread(QDlgWait* dialog);

protected:
    void run() override;

private:
    QDlgWait* dialog_;  // not owned; the dialog holds this thread and outlives it
};
