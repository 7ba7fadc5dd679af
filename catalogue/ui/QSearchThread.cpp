// The search thread: walks the folder, marks the search finished and tells the dialog.
#include "catalogue/ui/QSearchThread.h"

#include "catalogue/ui/QDlgWait.h"

QSearchThread::QSearchThread(QDlgWait* owner) : dialog(owner) {}

void QSearchThread::run()
{
    dialog->searchFolder(dialog->condition().path);
    dialog->setFinished();
    emit dialog->searchFinished();
}
