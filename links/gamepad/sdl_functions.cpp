/*
 * Turns the SDL 2 shared library into a table of function pointers at run time. Load opens the
 * library and fills the table by name; LoadSdl keeps that single result in a static and hands out
 * a pointer into it, or null with the error text.
 */
#include "sdl_functions.h"

#include <QLibrary>

namespace torvane {
namespace {

struct LoadedSdl {
    SdlFunctions functions{};
    QString error;
    bool loaded = false;
};

// The cast is unchecked: `name` must be the function whose type the field was declared with, or
// calls through it are undefined.
template <typename Function> bool Resolve(QLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

LoadedSdl Load() {
    LoadedSdl sdl;
    // The names SDL 2's runtime library has on each system (SDL2.dll beside the program).
#ifdef Q_OS_WIN
    QLibrary library(QStringLiteral("SDL2"));
#else
    // With version 0 this looks for libSDL2-2.0.so.0 on Linux.
    QLibrary library(QStringLiteral("SDL2-2.0"), 0);
#endif
    if (!library.load()) {
        sdl.error = library.errorString();
        return sdl;
    }
    SdlFunctions& f = sdl.functions;
    // The chain stops at the first name that does not resolve, so `loaded` means the whole table
    // is filled.
    sdl.loaded = Resolve(library, "SDL_SetHint", f.setHint) &&
                 Resolve(library, "SDL_InitSubSystem", f.initSubSystem) &&
                 Resolve(library, "SDL_QuitSubSystem", f.quitSubSystem) &&
                 Resolve(library, "SDL_GetError", f.getError) &&
                 Resolve(library, "SDL_PumpEvents", f.pumpEvents) &&
                 Resolve(library, "SDL_PeepEvents", f.peepEvents) &&
                 Resolve(library, "SDL_NumJoysticks", f.numJoysticks) &&
                 Resolve(library, "SDL_IsGameController", f.isGameController) &&
                 Resolve(library, "SDL_GameControllerOpen", f.controllerOpen) &&
                 Resolve(library, "SDL_GameControllerClose", f.controllerClose) &&
                 Resolve(library, "SDL_GameControllerName", f.controllerName) &&
                 Resolve(library, "SDL_GameControllerGetAttached", f.controllerGetAttached) &&
                 Resolve(library, "SDL_GameControllerGetAxis", f.controllerGetAxis) &&
                 Resolve(library, "SDL_GameControllerGetButton", f.controllerGetButton);
    if (!sdl.loaded)
        sdl.error = library.errorString();
    // The library stays loaded: QLibrary unloads only when told to.
    return sdl;
}

} // namespace

const SdlFunctions* LoadSdl(QString& error) {
    // Runs once, even with several threads calling; a failed load is remembered and not tried
    // again.
    static const LoadedSdl sdl = Load();
    error = sdl.error;
    return sdl.loaded ? &sdl.functions : nullptr;
}

} // namespace torvane
