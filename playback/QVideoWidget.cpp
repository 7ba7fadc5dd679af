// QVideoWidget: a channel's cell, its surface for the drawing thread, snapshots and Qt events.
#include "playback/QVideoWidget.h"

#include "playback/QVideoPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace {
// The video surface leaves room for the whole border on every side.
constexpr int kSurfaceInset = 3;
}  // namespace

QVideoWidget::QVideoWidget(QVideoPanel* panel, int index, QWidget* parent)
    : QWidget(parent),
      isOpen([this] {
          const PlaybackSession& session = panel_->session();
          return session.isStarted() && session.started().channels[size_t(index_)].open;
      }),
      doubleAudioBlock([this] {
          const PlaybackSession& session = panel_->session();
          return session.isStarted() && session.started().channels[size_t(index_)].doubleAudioBlock;
      }),
      panel_(panel),
      index_(index)
{
    videoSurface_ = new QWidget(this);
    videoSurface_->setObjectName("videoSurface");
    videoSurface_->setStyleSheet("background-color: rgb(0,0,0)");
    // SDL draws into the surface's own X11 window; mouse clicks still reach this widget.
    videoSurface_->setAttribute(Qt::WA_NativeWindow);
    videoSurface_->setAttribute(Qt::WA_TransparentForMouseEvents);
    videoSurface_->setGeometry(rect().adjusted(kSurfaceInset, kSurfaceInset, -kSurfaceInset, -kSurfaceInset));
    videoSurface_->winId();
    if (QWindow* window = videoSurface_->windowHandle())
        window->installEventFilter(this);
}

QVideoWidget::~QVideoWidget() = default;

bool QVideoWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (panel_ && event->type() == QEvent::Expose && watched == videoSurface_->windowHandle())
        panel_->session().drawing().redraw(index_);
    return QWidget::eventFilter(watched, event);
}

void QVideoWidget::setFocusColor(const QColor& color)
{
    focusColor_ = color;
    update();
}

void QVideoWidget::setBgColor(const QColor& color)
{
    bgColor_ = color;
}

// ---- what the session knows of the channel ----

QFileReader* QVideoWidget::reader() const
{
    const PlaybackSession& session = panel_->session();
    return session.isStarted() ? session.started().readers[size_t(index_)] : nullptr;
}

int QVideoWidget::codecId() const
{
    return panel_->session().channel(index_).codecId();
}

bool QVideoWidget::isSdlReady() const
{
    return panel_->session().drawing().isReady(index_);
}

bool QVideoWidget::isRendererAccelerated() const
{
    return panel_->session().drawing().isAccelerated(index_);
}

uint64_t QVideoWidget::picturesShown() const
{
    return panel_->session().drawing().picturesShown(index_);
}

uint64_t QVideoWidget::picturesDecoded() const
{
    return panel_->session().channel(index_).picturesDecoded();
}

uint64_t QVideoWidget::framesSkipped() const
{
    return panel_->session().channel(index_).framesSkipped();
}

int QVideoWidget::queuedFrames() const
{
    return panel_->session().channel(index_).queuedFrames();
}

int64_t QVideoWidget::lastTimestamp() const
{
    return panel_->session().channel(index_).lastTimestamp();
}

// ---- the surface ----

void QVideoWidget::tellSurface()
{
    if (!panel_)
        return;
    // The drawing thread compares the size with the native window's, in the screen's pixels.
    const qreal scale = videoSurface_->devicePixelRatioF();
    const QSize size = videoSurface_->size();
    panel_->session().drawing().setSurface(index_, uintptr_t(videoSurface_->winId()),
                                           qRound(size.width() * scale), qRound(size.height() * scale),
                                           isVisible());
}

void QVideoWidget::setPlaying(bool playing)
{
    videoSurface_->setUpdatesEnabled(!playing);
    if (!playing)
        videoSurface_->update();
}

void QVideoWidget::prepareForPlayback()
{
    if (videoSurface_->updatesEnabled() && videoSurface_->isVisible())
        videoSurface_->repaint();
    videoSurface_->setUpdatesEnabled(false);
}

void QVideoWidget::clearSurface()
{
    // While the channel plays only SDL draws there: Qt paints this once, and the drawing thread
    // draws its picture again for the cell's size.
    const bool updates = videoSurface_->updatesEnabled();
    videoSurface_->setUpdatesEnabled(true);
    videoSurface_->repaint();
    videoSurface_->setUpdatesEnabled(updates);
    tellSurface();
    panel_->session().drawing().redraw(index_);
}

bool QVideoWidget::saveSnapshot(const QString& path)
{
    if (!isOpen)
        return false;
    return panel_->session().drawing().saveSnapshot(index_, path);
}

// ---- Qt events ----

void QVideoWidget::mousePressEvent(QMouseEvent* event)
{
    if (reader()) {
        setFocus();
        panel_->selectChannel(index_);
    }
    QWidget::mousePressEvent(event);
}

// The panel's event filter handles the double-click (maximise and restore); it is not taken as
// a second press, which would select this channel again after a restore selected the first.
void QVideoWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

// The border lies wholly inside the widget, around the video surface: the selected channel's in
// the focus colour (the theme's accent), the others' in the border colour.
void QVideoWidget::paintEvent(QPaintEvent*)
{
    if (borderWidth <= 0)
        return;
    QPainter painter(this);
    const QColor colour = isSelected ? focusColor_ : borderColor;
    const QRect all = rect();
    const int w = std::min(borderWidth, std::min(all.width(), all.height()) / 2);
    painter.fillRect(QRect(all.left(), all.top(), all.width(), w), colour);
    painter.fillRect(QRect(all.left(), all.bottom() - w + 1, all.width(), w), colour);
    painter.fillRect(QRect(all.left(), all.top(), w, all.height()), colour);
    painter.fillRect(QRect(all.right() - w + 1, all.top(), w, all.height()), colour);
}

void QVideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    videoSurface_->setGeometry(rect().adjusted(kSurfaceInset, kSurfaceInset, -kSurfaceInset, -kSurfaceInset));
    // The drawing thread owns the SDL objects; it remakes them for the new size.
    tellSurface();
}

void QVideoWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tellSurface();
}

void QVideoWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    tellSurface();
}
