// The player's main window.
#pragma once

#include <QMainWindow>

class QMainFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit QMainFrame(QWidget* parent = nullptr);
    ~QMainFrame() override;

    // The stop routine: ends playback and puts the playback controls into their idle state.
    void stopAll();
    // Stops the background workers that read file information and repair indexes.
    void stopWorkers();

    bool stoppedByUser = false;  // set before every stop the user or the program asks for
    int mapType = 0;             // from the settings at start-up: 0 = BaiDu, else Google
};
