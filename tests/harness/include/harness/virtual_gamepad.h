// A gamepad that exists only inside SDL: attached as a virtual joystick, it is what a real one
// plugged in would be to the gamepad link, and the caller moves its sticks and buttons.
#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <string>

namespace torvane::harness {

class VirtualGamepad {
public:
    enum class Kind {
        GameController, // SDL maps it as a game controller of its own accord
        PlainJoystick,  // two axes and a button, which SDL maps as nothing
    };

    // Starts SDL's joystick layer (without SDL's signal handlers) and plugs the pad in, named
    // `name`. Plugged() tells whether that worked, Error() why not.
    explicit VirtualGamepad(const std::string& name, Kind kind = Kind::GameController);
    // Unplugs it if still plugged in.
    ~VirtualGamepad();
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    bool Plugged() const { return joystick_ != nullptr; }
    const std::string& Error() const { return error_; }
    // SDL maps it as a game controller now.
    bool IsGameController() const;

    // The new value takes effect at SDL's next look at the joysticks (the link's next poll).
    // Safe from a thread other than the one that plugged it in.
    void SetAxis(SDL_GameControllerAxis axis, Sint16 value);
    void SetButton(SDL_GameControllerButton button, bool pressed);

    void Unplug();

private:
    // Its device index now; indices shift as devices come and go.
    int DeviceIndex() const;

    std::string name_;
    std::string error_;
    bool joystickLayer_ = false;
    SDL_Joystick* joystick_ = nullptr;
};

} // namespace torvane::harness
