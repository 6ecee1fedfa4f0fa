// SDL window, GL context and event translation.
#include "platform/desktop/SdlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/desktop/GlMultisample.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Utf8.h"

namespace engine {
namespace {

// Opens an SDL window with a GL context and translates SDL's events into calls on Input and the
// presence tracker. Open has to succeed before events are pumped or frames presented, as those use
// its window and the drawable size kept by RefreshSize. Each PumpEvents first matches SDL's text
// input to the focused field and then drains the queue, converting pointer positions to drawable
// pixels with y up. Text input being on also decides whether a key press is passed on as a key or
// left to arrive as text.
KeyCode TranslateKey(SDL_Keycode k) {
    // SDL's letter keycodes are consecutive, so SDLK_c gives 'A' + 2, which is 'C'. This relies on
    // KeyCode letters and digits having their ASCII values.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>('0' + (k - SDLK_0));
    switch (k) {
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_F1:
            return KeyCode::F1;
        case SDLK_F11:
            return KeyCode::F11;
        case SDLK_F12:
            return KeyCode::F12;
        case SDLK_VOLUMEUP:
            return KeyCode::VolumeUp;
        case SDLK_VOLUMEDOWN:
            return KeyCode::VolumeDown;
        case SDLK_PLUS:
        case SDLK_KP_PLUS:
        case SDLK_EQUALS:  // the unshifted key under '+'
            return KeyCode::VolumeUp;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return KeyCode::VolumeDown;
        // PumpEvents drops None, so a key missing from this table never reaches Input.
        default:
            return KeyCode::None;
    }
}

// SDL reads these attributes when the context is created, so they are set first. Asks for 3.0 on
// ES and 3.3 core otherwise; ctx is null after a failure.
bool TryContext(SDL_Window* w, void*& ctx, bool gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    ctx = SDL_GL_CreateContext(w);
    return ctx != nullptr;
}

}  // namespace

bool SdlWindow::Open(const Options& o) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("cannot start the window system: ") + SDL_GetError());
        return false;
    }
    // Buffering and depth are part of the window's pixel format and must be set before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    // Multisampled edges where the driver has such visuals; the window's visual is chosen as it
    // is created, so a refusal means a new window without.
    std::string failure;
    // Each pass builds a window and context from scratch. A break keeps the pair; any other way
    // out of the body leaves both null for the next sample count.
    for (int samples : GlMultisample::SampleCountsToTry(GlMultisample::kWantedSamples)) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                   o.height, flags);
        if (!window_) {
            failure = std::string("cannot open a window: ") + SDL_GetError();
            continue;
        }
        gles_ = false;
        bool made = TryContext(window_, context_, false);
        if (!made) {
            // The ES attempt reuses the same window. gles_ is set back to false on every pass, so
            // it describes the pair that is finally kept.
            gles_ = true;
            made = TryContext(window_, context_, true);
        }
        // A multisampled context on a software renderer is given up for the next sample count,
        // unless the options accept it. Creating the context also made it current, which
        // glGetString needs.
        if (made && samples > 0 && !o.multisampleOnSoftware) {
            const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            // A missing renderer name counts as hardware, so the context is kept.
            if (!renderer || !GlMultisample::IsSoftwareRenderer(renderer)) break;
        } else if (made) {
            break;
        } else {
            // Read before the cleanup below, whose SDL calls could replace the error text.
            failure = std::string("no OpenGL 3.3 or GLES 3.0 context: ") + SDL_GetError();
        }
        // The context goes before the window it was created for.
        if (context_) SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    // Reached with a null window only when no pass ended in a break; failure then holds the last
    // error recorded.
    if (!window_) {
        Log::Error(failure);
        SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_StopTextInput();  // until a text field takes the focus
    textInputOn_ = false;
    // Records whether the swap interval was really accepted, not merely requested.
    vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (o.vsync && !vsync_) Log::Info("vsync unavailable; frames are paced by the clock");
    int samples = 0;
    // Asks for the count actually granted, which may differ from the one requested.
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    Log::Info(std::string("window open, GL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
              ", " + std::to_string(samples) + "x multisampling");
    // Sets the drawable size before the first PumpEvents, which scales pointer positions by it.
    RefreshSize();
    // Starts the clock here so that the first FrameSeconds does not include the time spent opening
    // the window.
    lastCounter_ = SDL_GetPerformanceCounter();
    return true;
}

// Does nothing when Open failed or Close already ran, as both pointers are null then. SDL_Quit
// comes last because the other calls still need SDL.
void SdlWindow::Close() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_ || context_) SDL_Quit();
    context_ = nullptr;
    window_ = nullptr;
}

void SdlWindow::RefreshSize() {
    // On high-density displays this is larger than the window size in points, which is what mouse
    // events use.
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    Screen::SetSize(drawableWidth_, drawableHeight_);
}

// Returns the time since the previous call and restarts the count, so a second call within a frame
// would split that frame's time. The result is not capped: a long stall comes back whole. At a
// frequency of 1,000,000 a difference of 16,000 ticks gives 0.016.
float SdlWindow::FrameSeconds() {
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = double(now - lastCounter_) / double(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    return static_cast<float>(dt);
}

double SdlWindow::refreshHz() const {
    SDL_DisplayMode mode;
    if (!window_ || SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0.0;
    return mode.refresh_rate;  // 0 when the display does not say
}

void SdlWindow::ToggleFullscreen() {
    fullscreen_ = !fullscreen_;
    // The desktop variant covers the screen at its current mode rather than switching resolution;
    // 0 returns to a window.
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    RefreshSize();
}

// Text input (and an input method's window, placed under the field) only while a field has
// the focus: SDL starts it with the window, when every key would also be text.
void SdlWindow::SyncTextInput() {
    TextInput* field = EventSystem::focused();
    // Acts only when focus appears or disappears; moving from one field straight to another leaves
    // text input running.
    if ((field != nullptr) != textInputOn_) {
        textInputOn_ = field != nullptr;
        if (textInputOn_) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
            // Drops a half-finished composition, which would otherwise outlive the field it was
            // typed in.
            Input::SetComposition("");
        }
    }
    UiNode node;
    // Everything below repeats on each pump while a field is focused, so the input method's window
    // follows a field that moves.
    if (!field || !UiLayout::Resolve(field->transform(), node)) return;
    int winW = 1, winH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    // The inverse of the scaling in PumpEvents, from drawable pixels back to window points. The
    // fallback to 1 avoids dividing by zero.
    const float sx = float(winW) / float(drawableWidth_ > 0 ? drawableWidth_ : 1);
    const float sy = float(winH) / float(drawableHeight_ > 0 ? drawableHeight_ : 1);
    SDL_Rect r;
    r.x = int(node.screenRect.min.x * sx);
    // SDL wants the top edge measured downwards. With a drawable 1000 high, a window 500 high and
    // the field's top at 700, this is (1000 - 700) * 0.5 = 150.
    r.y = int((float(drawableHeight_) - node.screenRect.max().y) * sy);
    r.w = int(node.screenRect.size.x * sx);
    r.h = int(node.screenRect.size.y * sy);
    SDL_SetTextInputRect(&r);
}

// The clipboard arrives in the field as typing does, bounded, cut at a character's end.
void SdlWindow::Paste() {
    char* clip = SDL_GetClipboardText();
    if (!clip) return;
    std::string text(clip);
    // SDL allocated the text, so SDL has to free it; the string above already holds a copy.
    SDL_free(clip);
    // The byte limit can fall inside a multi-byte character, so the cut text goes through
    // Sanitize. Shorter text is passed on as it came.
    if (text.size() > kMaxPasteBytes) text = Utf8::Sanitize(std::string_view(text).substr(0, kMaxPasteBytes));
    if (!text.empty()) Input::InjectText(text);
}

// Returns false once a quit event was seen, but still handles the rest of the queue.
bool SdlWindow::PumpEvents() {
    // Runs before polling so that textInputOn_ matches the current focus when key events are
    // judged below.
    SyncTextInput();
    int winW = 1, winH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    // Mouse events come in window points; the engine works in drawable pixels, y up.
    auto toPixels = [&](float x, float y) {
        // In an 800x600 window with a 1600x1200 drawable, the point (100, 50) becomes (200, 1100).
        float sx = float(drawableWidth_) / float(winW > 0 ? winW : 1);
        float sy = float(drawableHeight_) / float(winH > 0 ? winH : 1);
        return glm::vec2(x * sx, float(drawableHeight_) - y * sy);
    };
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) RefreshSize();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) presence_.FocusLost();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) presence_.FocusGained();
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) presence_.Minimized();
                if (e.window.event == SDL_WINDOWEVENT_RESTORED) presence_.Restored();
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL also reports touches as mouse events under this id. They are ignored here
                // because the finger cases handle them, and one touch would otherwise press twice.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    Input::InjectPointerDown(toPixels(float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    Input::InjectPointerUp(toPixels(float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    Input::InjectPointerMove(toPixels(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
                // Only the first finger acts as the pointer; -1 means none. Further fingers are
                // ignored until it lifts, and one already down does not take over afterwards.
                if (activeFinger_ < 0) {
                    activeFinger_ = static_cast<long long>(e.tfinger.fingerId);
                    // Finger positions run from 0 to 1 with y down, so they scale by the drawable
                    // directly: y 0.25 on a height of 1200 gives 900.
                    Input::InjectPointerDown(
                        {e.tfinger.x * drawableWidth_, (1.f - e.tfinger.y) * drawableHeight_});
                }
                break;
            case SDL_FINGERMOTION:
                if (static_cast<long long>(e.tfinger.fingerId) == activeFinger_)
                    Input::InjectPointerMove(
                        {e.tfinger.x * drawableWidth_, (1.f - e.tfinger.y) * drawableHeight_});
                break;
            case SDL_FINGERUP:
                if (static_cast<long long>(e.tfinger.fingerId) == activeFinger_) {
                    Input::InjectPointerUp(
                        {e.tfinger.x * drawableWidth_, (1.f - e.tfinger.y) * drawableHeight_});
                    activeFinger_ = -1;
                }
                break;
            case SDL_KEYDOWN: {
                const SDL_Keycode sym = e.key.keysym.sym;
                const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
                // Sits before the repeat check, so holding the paste keys keeps pasting.
                if (textInputOn_ &&
                    ((ctrl && sym == SDLK_v) || ((e.key.keysym.mod & KMOD_SHIFT) && sym == SDLK_INSERT)))
                    Paste();
                // Held keys count as one press; this also stops F11 from flickering between modes.
                if (e.key.repeat) break;
                if (sym == SDLK_F11) ToggleFullscreen();
                const KeyCode k = TranslateKey(sym);
                // While a field takes text, a letter, digit or space is typing, not a shortcut.
                const bool typing = textInputOn_ && !ctrl && (e.key.keysym.mod & KMOD_ALT) == 0 &&
                                    ((k >= KeyCode::A && k <= KeyCode::Z) ||
                                     (k >= KeyCode::Alpha0 && k <= KeyCode::Alpha9) || k == KeyCode::Space);
                // With a field focused, a plain A arrives only through SDL_TEXTINPUT, while
                // Ctrl+A, Escape or Backspace still come through here as keys.
                if (k != KeyCode::None && !typing) Input::InjectKeyDown(k);
                break;
            }
            case SDL_KEYUP:
                // Releases are passed on even while typing, so a key pressed before the field took
                // focus does not stay held.
                if (KeyCode k = TranslateKey(e.key.keysym.sym); k != KeyCode::None) Input::InjectKeyUp(k);
                break;
            case SDL_TEXTINPUT:
                Input::InjectText(e.text.text);
                // The committed text replaces the composition, which would otherwise show beside
                // it.
                Input::SetComposition("");
                break;
            case SDL_TEXTEDITING:
                // Composition in progress; what it commits comes as SDL_TEXTINPUT.
                if (textInputOn_) Input::SetComposition(e.edit.text);
                break;
            default:
                break;
        }
    }
    return open;
}

std::string SdlWindow::videoDriver() const {
    // SDL may return null here, and a std::string must not be built from null, hence the empty
    // string below.
    const char* d = window_ ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "";
}

// Anything that reads the back buffer, such as WriteScreenshot, has to run before this. With vsync
// on, the swap may wait for the display.
void SdlWindow::Present() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine
