// QVideoWidget: one channel's cell of the multi-channel panel: its border (in the focus colour when
// selected), the video surface whose native window the session's drawing thread draws into, and the
// mouse. It tells the drawing thread where its surface is, how large and whether it is shown; what
// it plays and shows is read from the panel's session (the design's members stay as forwarders).
#pragma once

#include "playback/ReadOnly.h"

#include <QColor>
#include <QWidget>

#include <cstdint>

class QFileReader;
class QVideoPanel;

class QVideoWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor)
    Q_PROPERTY(QColor bgColor READ bgColor WRITE setBgColor)

public:
    QVideoWidget(QVideoPanel* panel, int index, QWidget* parent = nullptr);
    ~QVideoWidget() override;

    QSize sizeHint() const override { return QSize(400, 300); }
    QSize minimumSizeHint() const override { return QSize(40, 30); }

    int index() const { return index_; }
    // The channel's reader while a playback has it open (owned by the session), or null.
    QFileReader* reader() const;
    QWidget* videoSurface() const { return videoSurface_; }

    // Saves the picture on screen, at the size it was decoded at (not the size of the cell), as a
    // BMP file at path (the caller's own place: no name is made up here). The drawing thread reads
    // the picture back; false when the channel shows nothing.
    bool saveSnapshot(const QString& path);

    // Paints the video surface black now (a new layout placed the channel); a playing channel
    // draws its picture again afterwards.
    void clearSurface();
    // Tells the drawing thread where the surface is, how large and whether it is shown.
    void tellSurface();
    // The panel is going: the hide and expose events of its destruction are not passed on to
    // its session, which is gone by then.
    void leavePanel() { panel_ = nullptr; }
    // While the channel plays only SDL draws into the surface; otherwise Qt paints it black (a
    // channel that played keeps SDL's last picture after a stop: the panel leaves it playing).
    void setPlaying(bool playing);
    // A playback is about to start: the black that a stop asked Qt for is painted now, and Qt
    // paints nothing more there until the playback says which channels it shows, so that no late
    // paint of the stop covers a picture the drawing thread has already drawn.
    void prepareForPlayback();

    // Read from the session: the libavcodec codec id of the open decoder (0 when closed),
    // whether the drawing thread has the channel's SDL objects, whether its renderer is an
    // accelerated one (false: the software fallback or none), the pictures drawn and decoded
    // since the playback started, the frames skipped to keep up with the clock, the frames
    // queued, and the timestamp of the picture handed to drawing last (-1 before the first).
    int codecId() const;
    bool isSdlReady() const;
    bool isRendererAccelerated() const;
    uint64_t picturesShown() const;
    uint64_t picturesDecoded() const;
    uint64_t framesSkipped() const;
    int queuedFrames() const;
    int64_t lastTimestamp() const;

    QColor focusColor() const { return focusColor_; }
    QColor bgColor() const { return bgColor_; }

    bool isSelected = false;  // the panel's selected channel (drawn with focusColor)
    // The channel plays in the playback that runs, and its file info says one channel per file.
    ReadOnly<bool> isOpen;
    ReadOnly<bool> doubleAudioBlock;

    // Three pixels, so that the selected channel's border is plain at a glance.
    int borderWidth = 3;
    QColor borderColor = QColor("#000000");

public slots:
    void setFocusColor(const QColor& color);
    void setBgColor(const QColor& color);

protected:
    // The surface's window was exposed (mapped again, uncovered): the drawing thread draws it
    // again, since Qt does not paint there while the channel plays.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVideoPanel* panel_;
    const int index_;
    QColor focusColor_ = QColor("#00FF00");
    QColor bgColor_ = QColor("#000000");
    QWidget* videoSurface_ = nullptr;
};
