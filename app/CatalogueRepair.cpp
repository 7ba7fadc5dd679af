// The repair of a damaged recording as the user asks for it from the row's context menu. The card
// is evidence: the default repairs copies of the recording's files (in a "Repaired" folder beside
// them, or in a folder the user picks, which is remembered) and the catalogue plays the copies
// from then on; rebuilding the files on the card themselves is a separate entry whose question
// says in plain words that the original files will be changed.
#include "app/CatalogueController.h"

#include "app/MainFrameUi.h"

#include "base/QUiLanguage.h"
#include "catalogue/FileInfoWorkers.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/RepairCopy.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "platform/FileNames.h"
#include "playback/QVideoPanel.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBoxes.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {

const char* const kRepairFolderKey = "Repair/Folder";

QString repairText(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), "FORM_MAIN");
}

QString fileLines(const QStringList& paths)
{
    QStringList lines;
    for (const QString& path : paths)
        lines << QDir::toNativeSeparators(readableFileName(path));
    return lines.join(QLatin1Char('\n'));
}

// Whether copies can be made beside every file: its folder can take a "Repaired" folder, or holds
// one already that can be written.
bool canCopyBeside(const QStringList& files)
{
    for (const QString& file : files) {
        const QFileInfo beside(QFileInfo(repairCopyPath(file, QString())).path());
        const QFileInfo folder = beside.exists() ? beside : QFileInfo(QFileInfo(file).path());
        if (!folder.isDir() || !folder.isWritable())
            return false;
    }
    return true;
}

}  // namespace

void CatalogueController::showFileContext(QVideoListWidget* table, const QPoint& pos)
{
    if (!table)
        return;
    const int row = table->rowAt(pos.y());
    QDiskVideo* video = row >= 0 ? table->videoAt(row) : nullptr;
    if (!video || !flagged_.contains(video))
        return;
    QMenu menu(window_);
    menu.setObjectName(QStringLiteral("fileMenu"));
    QAction* copy = menu.addAction(repairText("MENU_REPAIR_COPY", "Repair a copy"));
    copy->setObjectName(QStringLiteral("actRepair"));
    connect(copy, &QAction::triggered, this, [this, video] { repairCopy(video); });
    QAction* elsewhere = menu.addAction(repairText("MENU_REPAIR_FOLDER", "Repair a copy in a folder..."));
    elsewhere->setObjectName(QStringLiteral("actRepairFolder"));
    connect(elsewhere, &QAction::triggered, this, [this, video] { repairInFolder(video); });
    menu.addSeparator();
    QAction* original = menu.addAction(repairText("MENU_REPAIR_ORIGINAL", "Repair the original files..."));
    original->setObjectName(QStringLiteral("actRepairOriginal"));
    connect(original, &QAction::triggered, this, [this, video] { repairOriginal(video); });
    menu.exec(table->viewport()->mapToGlobal(pos));
}

// Copies beside the files when their folder takes them; on a card that cannot be written (locked,
// mounted read-only) the user picks a folder instead.
void CatalogueController::repairCopy(QDiskVideo* video)
{
    if (!video || !flagged_.contains(video))
        return;
    if (!canCopyBeside(video->files())) {
        repairInFolder(video);
        return;
    }
    QStringList copies;
    for (const QString& file : video->files())
        copies << repairCopyPath(file, QString());
    if (confirmRepairCopy(video, copies))
        startRepair(video, FileInfoWorkers::RepairPlace::onCopies());
}

void CatalogueController::repairInFolder(QDiskVideo* video)
{
    if (!video || !flagged_.contains(video))
        return;
    QSettings memory(memoryFile_, QSettings::IniFormat);
    QString folder = memory.value(QLatin1String(kRepairFolderKey)).toString();
    if (folder.isEmpty())
        folder = QFileInfo(video->firstFile()).path();
    if (!browseForFolder(folder))
        return;
    folder = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    memory.setValue(QLatin1String(kRepairFolderKey), folder);
    QStringList copies;
    for (const QString& file : video->files())
        copies << repairCopyPath(file, folder);
    if (confirmRepairCopy(video, copies))
        startRepair(video, FileInfoWorkers::RepairPlace::onCopies(folder));
}

void CatalogueController::repairOriginal(QDiskVideo* video)
{
    if (!video || !flagged_.contains(video))
        return;
    const QString question =
        repairText("MESSAGE_REPAIR_ORIGINAL",
                   "Rebuild the index inside these files on the card itself?\n\n"
                   "The original files will be changed: afterwards they are no longer as the recorder "
                   "wrote them, and this cannot be undone. To keep the card as it is, choose \"%1\" "
                   "instead.")
            .arg(repairText("MENU_REPAIR_COPY", "Repair a copy"));
    if (askYesNo(window_, repairText("MENU_REPAIR_ORIGINAL", "Repair the original files..."),
                 question + QStringLiteral("\n\n") + fileLines(video->files()), "repairOriginalQuestion"))
        startRepair(video, FileInfoWorkers::RepairPlace::onFiles());
}

bool CatalogueController::confirmRepairCopy(QDiskVideo* video, const QStringList& copies)
{
    const QString question =
        repairText("MESSAGE_REPAIR", "Copy these files and rebuild the index of the copies?") +
        QStringLiteral("\n\n") + fileLines(video->files()) + QStringLiteral("\n\n") +
        repairText("MESSAGE_REPAIR_COPIES", "The copies:") + QLatin1Char('\n') + fileLines(copies) +
        QStringLiteral("\n\n") +
        repairText("MESSAGE_REPAIR_UNCHANGED",
                   "The files on the card stay as they are; the player plays the copies from now on.");
    return askYesNo(window_, repairText("MENU_REPAIR_COPY", "Repair a copy"), question, "repairQuestion");
}

// The repair works on the files the recording plays: its playback ends first, and its reading
// thread lets the files go.
void CatalogueController::startRepair(QDiskVideo* video, const FileInfoWorkers::RepairPlace& place)
{
    if (ui_.widVideoPanel->playingRecording() == video) {
        emit eventPlaybackMustStop();
        ui_.widVideoPanel->session().waitUntilIdle();
    }
    workers_->queueRepair(video, place);
}
