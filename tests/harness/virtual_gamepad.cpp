/*
 * Brings up SDL's joystick layer, attaches a virtual device and keeps the open handle through
 * which axes and buttons are set. A step that fails leaves SDL's message in error_ and joystick_
 * null, and the setters and Unplug then do nothing. The device is known by its instance ID, from
 * which its index is looked up whenever one is needed.
 */
#include "harness/virtual_gamepad.h"

namespace torvane::harness {

VirtualGamepad::VirtualGamepad(const std::string& name, Kind kind) : name_(name) {
    // SDL's handlers would swallow SIGINT and SIGTERM for as long as its joystick layer is up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        error_ = SDL_GetError();
        return;
    }
    // Set once the layer is up, so the destructor gives back this object's own start of it, even
    // when attaching fails below.
    joystickLayer_ = true;

    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    if (kind == Kind::GameController) {
        description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        description.naxes = SDL_CONTROLLER_AXIS_MAX;
        description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    } else {
        description.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        description.naxes = 2;
        description.nbuttons = 1;
    }
    description.name = name_.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&description);
    if (index < 0) {
        error_ = SDL_GetError();
        return;
    }
    // Its values can be set only through an open handle.
    joystick_ = SDL_JoystickOpen(index);
    if (joystick_ == nullptr) {
        error_ = SDL_GetError();
        // Unplug returns early without a handle, so the attached device has to be taken away here.
        SDL_JoystickDetachVirtual(index);
    }
}

VirtualGamepad::~VirtualGamepad() {
    Unplug();
    if (joystickLayer_)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

bool VirtualGamepad::IsGameController() const {
    const int index = DeviceIndex();
    return index >= 0 && SDL_IsGameController(index);
}

void VirtualGamepad::SetAxis(SDL_GameControllerAxis axis, Sint16 value) {
    if (joystick_ != nullptr)
        SDL_JoystickSetVirtualAxis(joystick_, axis, value);
}

void VirtualGamepad::SetButton(SDL_GameControllerButton button, bool pressed) {
    if (joystick_ != nullptr)
        SDL_JoystickSetVirtualButton(joystick_, button, pressed ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualGamepad::Unplug() {
    if (joystick_ == nullptr)
        return;
    // Looked up before the close, because DeviceIndex reads the instance ID through the open
    // handle.
    const int index = DeviceIndex();
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    if (index >= 0)
        SDL_JoystickDetachVirtual(index);
}

int VirtualGamepad::DeviceIndex() const {
    if (joystick_ == nullptr)
        return -1;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick_);
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        // With pads at 0 and 1, removing the first moves the second to index 0 while its instance
        // ID stays the same.
        if (SDL_JoystickGetDeviceInstanceID(index) == instance)
            return index;
    }
    return -1;
}

} // namespace torvane::harness
