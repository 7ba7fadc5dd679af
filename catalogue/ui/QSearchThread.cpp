// The search thread: walks the folder, marks the search finished and tells the dialog.
#include "catalogue/ui/QSearchThread.h"

#include "catalogue/ui/QDlgWait.h"

QSearchThread::QSearchThread(QDlgWait* owner) : dialog_(owner)
{ }

void QSearchThread::run()
{
    dialog_->searchFolder(dialog_->condition().path);
    dialog_->setFinished();
    emit dialog_->searchFinished();
}
