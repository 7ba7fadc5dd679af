// The main window's ways to a card besides the import dialog: the recent-cards menu, the card,
// day and row reopened at start-up, and a folder dropped on the window.
#include "app/QMainFrame.h"

#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/ui/ImportChoices.h"
#include "catalogue/ui/QVideoListWidget.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>

namespace {

constexpr int kLengthColumn = 2;

QString cardsText(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), "FORM_MAIN");
}

// A card picked from a menu or dropped is searched whole.
SearchCondition wholeCard(const QString& folder)
{
    SearchCondition condition;
    condition.path = folder;
    condition.allTime = true;
    return condition;
}

// The one local folder a drag carries, or an empty text.
QString droppedFolder(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString();
}

}  // namespace

// ---- recent cards ----

void QMainFrame::rebuildRecentMenu()
{
    recentMenu_->clear();
    const QStringList folders = recentCards(importMemoryFile);
    for (const QString& folder : folders) {
        QAction* entry = recentMenu_->addAction(QDir::toNativeSeparators(folder));
        entry->setData(folder);
        connect(entry, &QAction::triggered, this, [this, folder] { importFolder(wholeCard(folder)); });
    }
    if (folders.isEmpty())
        recentMenu_->addAction(cardsText("MENU_RECENT_NONE", "No cards yet"))->setEnabled(false);
}

// ---- the card of the last session ----

// What the window shows, kept when it closes so that the next start can show it again.
void QMainFrame::rememberShownCard()
{
    if (!rememberCard_ || !selectedDay || searchCondition.path.isEmpty())
        return;
    LastCard card;
    card.condition = searchCondition;
    card.day = selectedDay->date;
    card.tab = ui.tabFiles->currentIndex();
    card.row = currentList->currentVideoRow();
    rememberLastCard(importMemoryFile, card);
}

// A card that is not there (a stick not plugged in) or holds nothing now is left alone: the
// status line says so, with no message box at start-up.
void QMainFrame::reopenLastCard()
{
    const LastCard card = rememberedLastCard(importMemoryFile);
    if (card.condition.path.isEmpty())
        return;
    if (!importFolder(card.condition, ImportOrigin::Reopening)) {
        showStatus(cardsText("STATUS_LASTCARD_GONE", "The last card, %1, could not be opened again.")
                       .arg(QDir::toNativeSeparators(card.condition.path)));
        return;
    }
    for (QDayVideo* day : qAsConst(dayList)) {
        if (day->date == card.day && day != selectedDay)
            showDay(day);
    }
    ui.tabFiles->setCurrentIndex(card.tab == 1 ? 1 : 0);
    if (card.row >= 0 && card.row < currentList->rowCount() + currentList->queuedRows())
        currentList->selectRowWhenListed(card.row, kLengthColumn);
}

// ---- a folder dropped on the window ----

void QMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFolder(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void QMainFrame::dropEvent(QDropEvent* event)
{
    const QString folder = droppedFolder(event->mimeData());
    if (folder.isEmpty())
        return;
    event->acceptProposedAction();
    // The search's modal dialog runs after the drop has ended, not inside the desktop's drag.
    QMetaObject::invokeMethod(
        this, [this, folder] { importFolder(wholeCard(folder)); }, Qt::QueuedConnection);
}
