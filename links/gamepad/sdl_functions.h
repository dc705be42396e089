// The SDL functions the gamepad link calls, taken from the SDL 2 library when the gamepad starts
// rather than when the program does: linked to the program, SDL and the thirty-odd libraries it
// brings (sound, Wayland, X extensions) were all loaded and relocated before the console's first
// frame, for a gamepad that starts only after it.
#pragma once

// No SDL_main: the console's own main stays as it is.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <QString>

namespace torvane {

struct SdlFunctions {
    decltype(&SDL_SetHint) setHint;
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_QuitSubSystem) quitSubSystem;
    decltype(&SDL_GetError) getError;
    decltype(&SDL_PumpEvents) pumpEvents;
    decltype(&SDL_PeepEvents) peepEvents;
    decltype(&SDL_NumJoysticks) numJoysticks;
    decltype(&SDL_IsGameController) isGameController;
    decltype(&SDL_GameControllerOpen) controllerOpen;
    decltype(&SDL_GameControllerClose) controllerClose;
    decltype(&SDL_GameControllerName) controllerName;
    decltype(&SDL_GameControllerGetAttached) controllerGetAttached;
    decltype(&SDL_GameControllerGetAxis) controllerGetAxis;
    decltype(&SDL_GameControllerGetButton) controllerGetButton;
};

// SDL's functions, from the library loaded at the first call and kept for the process's life;
// nullptr when it cannot be loaded or lacks one of them, with the reason in `error`.
const SdlFunctions* LoadSdl(QString& error);

} // namespace torvane
