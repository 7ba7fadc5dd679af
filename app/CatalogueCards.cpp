// The ways to a card besides the import dialog: the recent-cards menu, a card searched whole,
// and the card, day and row kept when the window closes and reopened at the next start.
#include "app/CatalogueController.h"

#include "app/MainFrameUi.h"

#include "base/QUiLanguage.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/ui/ImportChoices.h"
#include "catalogue/ui/QVideoListWidget.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTabWidget>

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

}  // namespace

// ---- recent cards ----

void CatalogueController::fillRecentMenu(QMenu* menu)
{
    menu->clear();
    const QStringList folders = recentCards(memoryFile_);
    for (const QString& folder : folders) {
        QAction* entry = menu->addAction(QDir::toNativeSeparators(folder));
        entry->setData(folder);
        connect(entry, &QAction::triggered, this, [this, folder] { importCard(folder); });
    }
    if (folders.isEmpty())
        menu->addAction(cardsText("MENU_RECENT_NONE", "No cards yet"))->setEnabled(false);
}

bool CatalogueController::importCard(const QString& folder)
{
    return importFolder(wholeCard(folder));
}

// ---- the card of the last session ----

// What the window shows, kept when it closes so that the next start can show it again.
void CatalogueController::rememberShownCard()
{
    if (!rememberCard_ || !shownDay_ || searchCondition_.path.isEmpty())
        return;
    LastCard card;
    card.condition = searchCondition_;
    card.day = shownDay_->date;
    card.tab = ui_.tabFiles->currentIndex();
    card.row = currentList_->currentVideoRow();
    rememberLastCard(memoryFile_, card);
}

// A card that is not there (a stick not plugged in) or holds nothing now is left alone: the
// status line says so, with no message box at start-up.
void CatalogueController::reopenLastCard()
{
    const LastCard card = rememberedLastCard(memoryFile_);
    if (card.condition.path.isEmpty())
        return;
    if (!importFolder(card.condition, ImportOrigin::Reopening)) {
        emit eventStatus(cardsText("STATUS_LASTCARD_GONE", "The last card, %1, could not be opened again.")
                             .arg(QDir::toNativeSeparators(card.condition.path)));
        return;
    }
    for (QDayVideo* day : qAsConst(days_)) {
        if (day->date == card.day && day != shownDay_)
            showDay(day);
    }
    ui_.tabFiles->setCurrentIndex(card.tab == 1 ? 1 : 0);
    if (card.row >= 0 && card.row < currentList_->rowCount() + currentList_->queuedRows())
        currentList_->selectRowWhenListed(card.row, kLengthColumn);
}
