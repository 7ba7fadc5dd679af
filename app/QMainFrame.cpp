// The main window: its title and size; the widget tree, playback and workers hang off it.
#include "app/QMainFrame.h"

namespace {

constexpr int kInitialWidth = 1163;
constexpr int kInitialHeight = 768;
constexpr int kMinimumWidth = 1024;
constexpr int kMinimumHeight = 768;

} // namespace

QMainFrame::QMainFrame(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("QMainFrame"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);
    resize(kInitialWidth, kInitialHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setWindowTitle(QStringLiteral("VexaPlayerV6"));
}

QMainFrame::~QMainFrame()
{
    stopWorkers();
    stopAll();
}

void QMainFrame::stopAll()
{
    // Nothing plays yet: the playback controls start idle.
}

void QMainFrame::stopWorkers()
{
    // No background worker runs yet.
}
