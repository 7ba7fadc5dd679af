// SdlChannelView: SDL drawing of one channel into a native child window.
#include "playback/SdlChannelView.h"

#include "platform/NativeWindows.h"
#include "playback/PictureArea.h"
#include "playback/VideoDecoder.h"

#include <QDebug>
#include <QFile>

#include <SDL.h>

#include <memory>
#include <new>

namespace {
constexpr int kMaxTextureSide = 8192;
constexpr int kSnapshotBytesPerPixel = 4;

bool plausibleSize(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide;
}
}  // namespace

SdlChannelView::~SdlChannelView()
{
    destroy();
}

void SdlChannelView::prepareHints()
{
    // The renderer may want OpenGL; a window made from a native handle must be told up front.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
}

void SdlChannelView::releaseThreadState()
{
    SDL_TLSCleanup();
}

bool SdlChannelView::create(uintptr_t nativeWindow, int width, int height)
{
    destroy();
    // SDL reads the window's attributes without checking that it could (when it makes the window
    // and again when it makes a GL renderer), and a window another X client destroyed would crash
    // it: the window is asked for just before each step that reads them, and a window gone in
    // between is described as unmapped (platform/XDisplayGuard.cpp), so that SDL fails cleanly.
    if (!nativeWindowExists(nativeWindow))
        return false;
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(nativeWindow));
    if (!window_)
        return false;
    SDL_ShowWindow(window_);
    if (!nativeWindowExists(nativeWindow)) {
        destroy();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    accelerated_ = renderer_ != nullptr;
    if (!renderer_)
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        destroy();
        return false;
    }
    if (plausibleSize(width, height) && !makeTexture(width, height)) {
        destroy();
        return false;
    }
    hasPicture_ = false;
    return true;
}

bool SdlChannelView::drawsAtSize(int width, int height) const
{
    if (!window_)
        return false;
    int drawnWidth = 0;
    int drawnHeight = 0;
    SDL_GetWindowSize(window_, &drawnWidth, &drawnHeight);
    return drawnWidth == width && drawnHeight == height;
}

void SdlChannelView::destroy()
{
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
    hasPicture_ = false;
    accelerated_ = false;
}

bool SdlChannelView::makeTexture(int width, int height)
{
    if (texture_)
        SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_YV12, SDL_TEXTUREACCESS_STREAMING, width, height);
    textureWidth_ = texture_ ? width : 0;
    textureHeight_ = texture_ ? height : 0;
    hasPicture_ = false;
    return texture_ != nullptr;
}

bool SdlChannelView::show(const Yuv420Picture& picture)
{
    if (!renderer_ || !plausibleSize(picture.width, picture.height))
        return false;
    // A picture of another size than the texture gets a texture of its own size, so the update
    // never reads past the picture's planes.
    if ((picture.width != textureWidth_ || picture.height != textureHeight_) &&
        !makeTexture(picture.width, picture.height))
        return false;
    if (SDL_UpdateYUVTexture(texture_, nullptr, picture.planes[0], picture.pitches[0], picture.planes[1],
                             picture.pitches[1], picture.planes[2], picture.pitches[2]) != 0)
        return false;
    hasPicture_ = true;
    drawLast();
    SDL_RenderPresent(renderer_);
    return true;
}

void SdlChannelView::drawLast()
{
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (!texture_ || !hasPicture_)
        return;
    // The picture keeps its proportions, centred between black bars. The output size is the
    // window's as the renderer sees it now (the view is made again when the cell is resized), or
    // the render target's while a snapshot draws into a target of the picture's own size.
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        return;
    }
    const PictureArea area = letterboxArea(outputWidth, outputHeight, textureWidth_, textureHeight_);
    const SDL_Rect destination{area.x, area.y, area.width, area.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
}

void SdlChannelView::redraw()
{
    if (!renderer_)
        return;
    drawLast();
    SDL_RenderPresent(renderer_);
}

void SdlChannelView::clearPicture()
{
    hasPicture_ = false;
    redraw();
}

// The picture is saved at the decoded picture's own size: the texture is drawn once, unscaled,
// into a render target of its size and read back from there. A renderer that cannot draw into a
// texture reads the window instead (the picture as scaled on screen).
bool SdlChannelView::saveBmp(const QString& path)
{
    if (!renderer_)
        return false;
    SDL_Texture* target = nullptr;
    if (texture_ && hasPicture_ && SDL_RenderTargetSupported(renderer_))
        target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   textureWidth_, textureHeight_);
    if (target && SDL_SetRenderTarget(renderer_, target) != 0) {
        SDL_DestroyTexture(target);
        target = nullptr;
    }
    int width = textureWidth_;
    int height = textureHeight_;
    if (!target && (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0))
        return false;
    // The back buffer (or the target) is read before presenting: after a present the back
    // buffer's content is undefined.
    drawLast();
    const bool saved = writeRenderedBmp(path, width, height);
    if (target) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_DestroyTexture(target);
        drawLast();
    }
    SDL_RenderPresent(renderer_);
    return saved;
}

bool SdlChannelView::writeRenderedBmp(const QString& path, int width, int height)
{
    const int pitch = kSnapshotBytesPerPixel * width;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(pitch) * size_t(height)]);
    if (!pixels) {
        qDebug("Unable to allocate memory for screenshot pixel data buffer!\n");
        return false;
    }
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.get(), pitch) != 0)
        return false;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.get(), width, height, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return false;
    const QByteArray file = QFile::encodeName(path);
    const bool saved = SDL_SaveBMP_RW(surface, SDL_RWFromFile(file.constData(), "wb"), 1) == 0;
    SDL_FreeSurface(surface);
    return saved;
}
