// SdlChannelView: the SDL window, renderer and streaming YV12 texture that draw one channel into
// the native window of its video surface. All calls for every view come from one thread (the
// panel's drawing thread): SDL's video functions are not safe to call from several threads, and an
// OpenGL renderer may only be used by the thread that made it.
#pragma once

#include <QString>

#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct Yuv420Picture;

class SdlChannelView {
public:
    SdlChannelView() = default;
    ~SdlChannelView();
    SdlChannelView(const SdlChannelView&) = delete;
    SdlChannelView& operator=(const SdlChannelView&) = delete;

    // Makes the window from the native handle, an accelerated renderer (software when that
    // fails) and a width x height streaming YV12 texture. A size of 0 leaves the texture to the
    // first picture. False (and nothing kept) when the window or the renderer cannot be made,
    // or when the native window no longer exists.
    bool create(uintptr_t nativeWindow, int width, int height);
    // Sets the SDL hints that create relies on. SDL's hints are not safe to change while other
    // threads read them, so this runs on the GUI thread before any decode thread makes a view.
    static void prepareHints();
    // SDL keeps state per calling thread (its last error, made by the first failure or check)
    // and frees it by itself only for threads it started. The decode thread, which drew through
    // its view, calls this as it ends, after the view is destroyed.
    static void releaseThreadState();
    void destroy();
    bool isReady() const { return renderer_ != nullptr; }
    bool isAccelerated() const { return accelerated_; }
    // Whether SDL draws for a window of this size: SDL takes the size of a window it did not make
    // when it makes the view, and never learns of a later change.
    bool drawsAtSize(int width, int height) const;

    // Updates the whole texture from the picture (remaking it when the picture's size differs),
    // draws it in its proportions, centred between black bars, and presents.
    bool show(const Yuv420Picture& picture);
    // Draws the last picture again (black when there is none) and presents.
    void redraw();
    // Forgets the last picture and presents black.
    void clearPicture();
    // Writes the last picture as a BMP file at the picture's own size (the window's pixels when
    // the renderer cannot draw into a texture).
    bool saveBmp(const QString& path);

private:
    bool makeTexture(int width, int height);
    // Reads what the renderer drew (width x height) and writes it as a BMP file.
    bool writeRenderedBmp(const QString& path, int width, int height);
    void drawLast();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    bool hasPicture_ = false;
    bool accelerated_ = false;
};
