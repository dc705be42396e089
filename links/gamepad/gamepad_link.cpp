// The gamepad link over SDL's game-controller layer.
#include "links/gamepad_link.h"

#include "sdl_functions.h"

#include <algorithm>

namespace torvane {

namespace {

// Events taken from SDL's queue at a time.
constexpr int kEventBatch = 64;
constexpr double kAxisFullScale = 32767.0;

// SDL's -32768..32767 as -1..1.
double AxisValue(Sint16 raw) {
    return std::clamp(raw / kAxisFullScale, -1.0, 1.0);
}

QString ControllerName(const SdlFunctions& sdl, SDL_GameController* controller) {
    const char* name = sdl.controllerName(controller);
    // The name stands for the controller being there, so it is never empty.
    if (name == nullptr || *name == '\0')
        return QStringLiteral("Game controller");
    return QString::fromUtf8(name);
}

} // namespace

GamepadLink::GamepadLink(QObject* parent) : QObject(parent) {
    connect(&pollTimer_, &QTimer::timeout, this, &GamepadLink::Poll);
}

GamepadLink::~GamepadLink() {
    if (!started_)
        return;
    if (controller_ != nullptr)
        sdl_->controllerClose(controller_);
    sdl_->quitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool GamepadLink::Start() {
    if (started_)
        return true;
    sdl_ = LoadSdl(lastError_);
    if (sdl_ == nullptr)
        return false;
    // Controller events without an SDL window having the focus (there is none).
    sdl_->setHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Otherwise SDL turns SIGINT and SIGTERM into an event of its own queue, which nobody
    // reads as a request to quit: the console would no longer stop on them.
    sdl_->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl_->initSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        lastError_ = QString::fromUtf8(sdl_->getError());
        return false;
    }
    started_ = true;
    lastError_.clear();
    OpenFirstController();
    UpdatePollTimer();
    return true;
}

void GamepadLink::SetPollIntervals(std::chrono::milliseconds withController,
                                   std::chrono::milliseconds withoutController) {
    fastInterval_ = withController;
    slowInterval_ = withoutController;
    if (started_)
        UpdatePollTimer();
}

void GamepadLink::UpdatePollTimer() {
    const auto wanted = controller_ != nullptr ? fastInterval_ : slowInterval_;
    if (pollTimer_.isActive() && pollTimer_.intervalAsDuration() == wanted)
        return;
    // Only the fast period is worth waking up for exactly.
    pollTimer_.setTimerType(controller_ != nullptr ? Qt::PreciseTimer : Qt::CoarseTimer);
    pollTimer_.start(wanted);
}

std::chrono::milliseconds GamepadLink::PollInterval() const {
    return pollTimer_.isActive() ? pollTimer_.intervalAsDuration() : std::chrono::milliseconds{0};
}

void GamepadLink::Poll() {
    // Looks at every device, reads the open controller's inputs and queues what happened.
    sdl_->pumpEvents();
    // Of the queue only the coming and going of devices matters; the state is read directly.
    bool devicesChanged = false;
    SDL_Event events[kEventBatch];
    int taken = 0;
    do {
        taken = sdl_->peepEvents(events, kEventBatch, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (int i = 0; i < taken; ++i) {
            const Uint32 type = events[i].type;
            devicesChanged = devicesChanged || type == SDL_JOYDEVICEADDED ||
                             type == SDL_JOYDEVICEREMOVED || type == SDL_CONTROLLERDEVICEADDED ||
                             type == SDL_CONTROLLERDEVICEREMOVED;
        }
    } while (taken == kEventBatch);

    // Checked before its inputs are read: SDL centres the axes and releases the buttons of a
    // controller that went away, which must not reach anyone as a state of its own.
    const bool lost = controller_ != nullptr && !sdl_->controllerGetAttached(controller_);
    if (lost)
        CloseController();
    if (controller_ == nullptr && (devicesChanged || lost))
        OpenFirstController();
    else if (controller_ != nullptr)
        Publish(ReadState());
    UpdatePollTimer();
}

void GamepadLink::OpenFirstController() {
    const int count = sdl_->numJoysticks();
    for (int index = 0; index < count; ++index) {
        if (!sdl_->isGameController(index))
            continue;
        SDL_GameController* controller = sdl_->controllerOpen(index);
        if (controller == nullptr)
            continue;
        controller_ = controller;
        controllerName_ = ControllerName(*sdl_, controller);
        emit ControllerChanged(controllerName_);
        Publish(ReadState());
        return;
    }
}

void GamepadLink::CloseController() {
    sdl_->controllerClose(controller_);
    controller_ = nullptr;
    controllerName_.clear();
    // The stop first: whoever drives from the state must not wait for anything else.
    Publish(GamepadState{});
    emit ControllerChanged(QString());
}

GamepadState GamepadLink::ReadState() const {
    GamepadState state;
    state.connected = true;
    state.name = controllerName_;
    state.x = AxisValue(sdl_->controllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX));
    state.y = AxisValue(sdl_->controllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY));
    state.deadMan =
        sdl_->controllerGetButton(controller_, SDL_CONTROLLER_BUTTON_LEFTSHOULDER) != 0 ||
        sdl_->controllerGetButton(controller_, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) != 0;
    return state;
}

void GamepadLink::Publish(const GamepadState& state) {
    if (state == state_)
        return;
    state_ = state;
    emit StateChanged(state_);
}

} // namespace torvane

#include "links/moc_gamepad_link.cpp"
