// The main window's full-screen view: the video panel alone on the whole screen, without the top
// bar, the lists, the map, the controls and the time line, nor the margins around them. The keys
// keep working (the panel has the focus); F11, a double click on a cell or Esc bring the window
// back as it was.
#include "app/QMainFrame.h"

#include "playback/QVideoPanel.h"

#include <QFrame>
#include <QGridLayout>
#include <QLayout>

namespace {

// The layouts between the window's edge and the panel, whose margins go in full screen.
QList<QLayout*> layoutsAroundPanel(const MainFrameUi& ui)
{
    return {ui.gridLayout, ui.horizontalLayout_2, ui.verticalLayout_3, ui.gridLayout_7};
}

// The frame around the panel loses its border in full screen (the application's style sheet
// gives it one by its shape) and gets it back after.
void showVideoFrameBorder(QFrame* frame, bool shown)
{
    frame->setStyleSheet(shown ? QString()
                               : QStringLiteral("QFrame#%1{border:none;}").arg(frame->objectName()));
}

}  // namespace

void QMainFrame::onDblClick_Video()
{
    setFullScreenView(!fullScreenView_);
}

void QMainFrame::setFullScreenView(bool on)
{
    if (on == fullScreenView_)
        return;
    fullScreenView_ = on;
    const QList<QLayout*> layouts = layoutsAroundPanel(ui);
    if (on) {
        stateBeforeFullScreen_ = windowState();
        hiddenForFullScreen_.clear();
        for (QWidget* part :
             {static_cast<QWidget*>(ui.widTop), ui.widLeft, static_cast<QWidget*>(ui.widMaps),
              static_cast<QWidget*>(ui.widControl), static_cast<QWidget*>(ui.widTimeLineBK)}) {
            if (!part->isHidden()) {
                part->hide();
                hiddenForFullScreen_ << part;
            }
        }
        marginsBeforeFullScreen_.clear();
        for (QLayout* layout : layouts) {
            marginsBeforeFullScreen_ << layout->contentsMargins();
            layout->setContentsMargins(0, 0, 0, 0);
        }
        showVideoFrameBorder(ui.widVideosBK, false);
        showFullScreen();
        // The cell double-clicked keeps the focus; F11 gives it to the panel.
        if (!ui.widVideoPanel->isAncestorOf(focusWidget()))
            ui.widVideoPanel->setFocus();
        return;
    }
    for (int i = 0; i < layouts.size() && i < marginsBeforeFullScreen_.size(); ++i)
        layouts.at(i)->setContentsMargins(marginsBeforeFullScreen_.at(i));
    showVideoFrameBorder(ui.widVideosBK, true);
    for (QWidget* part : qAsConst(hiddenForFullScreen_))
        part->show();
    hiddenForFullScreen_.clear();
    // The time line was not kept up to date while hidden: it catches up with the day.
    if (isTimeLineShown())
        showTimeLine(true);
    setWindowState(stateBeforeFullScreen_);
}
