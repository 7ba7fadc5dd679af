// The search progress dialog: layout, texts, starting and stopping the search thread.
#include "catalogue/ui/QDlgWait.h"

#include "base/QUiLanguage.h"
#include "platform/FileNames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSizePolicy>
#include <QSpacerItem>

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 120;
// When the caption takes its full width, 500 - 2 * 11 (margins) - 6 (spacing) - 120 = 352 pixels
// of the window's width remain for the path.
constexpr int kCaptionMaxWidth = 120;
constexpr int kButtonMinWidth = 120;
constexpr int kButtonMinHeight = 28;

}  // namespace

// Dereferences condition at once to build walk_, so it must not be null; condition and days must
// both outlive the dialog, which keeps only pointers to them.
QDlgWait::QDlgWait(SearchCondition* condition, DayList* days, QWidget* parent)
    : QDialogEx(parent), searchCondition_(condition), dayList(days), walk_(*condition, days), thread_(this)
{
    setupUi();
    // The listener runs on the search thread during the walk, so it only emits a signal; the
    // queued connection below carries the path to the GUI thread, where the label may be changed.
    walk_.setPathListener([this](const QString& path) { emit updateFileInfo(path); });
    connect(btnCancel, &QPushButton::clicked, this, &QDlgWait::onClick_Cancel);
    connect(this, &QDlgWait::updateFileInfo, this, &QDlgWait::onEvent_UpdateFileInfo, Qt::QueuedConnection);
    connect(this, &QDlgWait::searchFinished, this, &QDlgWait::onEvent_SearchFinished, Qt::QueuedConnection);
    applyLanguage();
}

// The thread works through this dialog and walk_, so it must have ended before the members are
// destroyed; after a normal close this second stop returns quickly.
QDlgWait::~QDlgWait()
{
    stopSearch();
}

void QDlgWait::setupUi()
{
    setObjectName(QStringLiteral("QDlgWait"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);
    setFont(QFont(QStringLiteral("Consolas"), 11));
    setWindowTitle(QString());

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);

    lblProgress = new QLabel(QStringLiteral("Progressing:"), this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setMaximumWidth(kCaptionMaxWidth);
    gridLayout->addWidget(lblProgress, 0, 0);

    valProgress = new QLabel(QStringLiteral("..."), this);
    valProgress->setObjectName(QStringLiteral("valProgress"));
    // Long paths are clipped by the fixed-size window instead of widening the layout.
    valProgress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    gridLayout->addWidget(valProgress, 0, 1);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    // The expanding spacer takes the free width and so pushes Cancel to the right edge.
    horizontalSpacer_ = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setMinimumSize(kButtonMinWidth, kButtonMinHeight);
    horizontalLayout->addWidget(btnCancel);
    gridLayout->addLayout(horizontalLayout, 1, 0, 1, 2);
}

void QDlgWait::applyLanguage()
{
    const QUiLanguage* language = QUiLanguage::instance();
    lblProgress->setText(language->text("STATIC_PROGRESS", QStringLiteral("Progress:"), "FORM_WAIT"));
    btnCancel->setText(language->text("BUTTON_CANCEL", QStringLiteral("Cancel"), "FORM_WAIT"));
}

// A walk that ends before the modal loop runs is not missed: searchFinished is queued and waits
// until the loop delivers it.
int QDlgWait::exec()
{
    startSearch();
    return QDialogEx::exec();
}

// started_ is not reset, so one dialog object serves one search, and exec after an explicit
// startSearch does not start a second.
void QDlgWait::startSearch()
{
    if (started_)
        return;
    started_ = true;
    // Cleared before the thread starts, so that the new walk cannot meet an old stop request, nor
    // a later cancel be wiped out.
    walk_.clearStop();
    thread_.start(QThread::InheritPriority);
}

// No question is asked before stopping: the walk stops at once either way and keeps what it
// found, so a cancel just ends the search.
void QDlgWait::reject()
{
    // The thread emits searchFinished after a cancelled walk too; this flag makes the slot ignore
    // that late report, so wasCancelled stays true.
    closed_ = true;
    stopSearch();
    QDialogEx::reject();
}

// Blocks the calling thread, without a time limit, until run has returned. The thread's run has no
// event loop, so the stop request, not quit, is what ends a walk early. isFinished becomes true
// for a cancelled search as well.
void QDlgWait::stopSearch()
{
    walk_.setFinished(true);
    walk_.requestStop();
    thread_.quit();
    thread_.wait();
}

bool QDlgWait::searchFolder(const QString& path)
{
    return walk_.searchFolder(path);
}

QDiskVideo* QDlgWait::findVideoByStart(const QDateTime& start) const
{
    return walk_.findVideoByStart(start);
}

QDayVideo* QDlgWait::findDay(const QDate& date) const
{
    return walk_.findDay(date);
}

void QDlgWait::onClick_Cancel()
{
    reject();
}

void QDlgWait::onEvent_UpdateFileInfo(const QString& strFile)
{
    valProgress->setText(readableFileName(strFile));
}

// The end of a walk that was cancelled meanwhile (its report was on its way) does not undo the
// cancel.
void QDlgWait::onEvent_SearchFinished()
{
    if (closed_)
        return;
    // Set before closing, since both endings go through reject and only this flag tells them apart
    // for wasCancelled.
    endedByItself_ = true;
    reject();
}
