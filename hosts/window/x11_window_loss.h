// On X11 any client may destroy any window (a tool, a session manager), not
// only ask for it to be closed. SDL reports no event for that, and the next
// drawing into the gone window is an X error, which by default ends the
// process with status 1. This watch turns the window's destruction into the
// end of the run, like closing it: it sees the window's DestroyNotify among
// the X events, and it takes the X errors about the gone window (instead of
// the default handler) and notes the loss. Elsewhere than on X11 it does
// nothing.
#pragma once

union SDL_Event;
struct SDL_Window;

namespace hosts::window {

class X11WindowLoss {
public:
    X11WindowLoss() = default;
    X11WindowLoss(X11WindowLoss const&) = delete;
    X11WindowLoss& operator=(X11WindowLoss const&) = delete;
    ~X11WindowLoss();

    // Puts the watch's X error handler in place, before SDL starts: SDL
    // puts its own in front of it and, when it quits, back the one it found
    // before closing the display connections, whose last errors must still
    // come here.
    void prepare();
    // Starts watching `window`, once it is made for good (after the
    // renderer, which may make it anew).
    void watch(SDL_Window* window);
    // Notes the loss when `event` is the window's DestroyNotify.
    void notice(SDL_Event const& event);
    bool lost() const;
    // Stops watching, after SDL has quit.
    void release();

private:
    [[maybe_unused]] void* m_library = nullptr;  // libX11, when the watch is built
};

}  // namespace hosts::window
