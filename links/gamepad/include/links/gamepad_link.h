// The console's gamepad: the first controller SDL maps as a game controller, its left stick and
// shoulder buttons pushed in a signal whenever they change. SDL's game-controller layer only, no
// window and no video; polled on the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// SDL's opaque controller handle (SDL_GameController), so that this header needs no SDL.
struct _SDL_GameController;

namespace torvane {

struct SdlFunctions;

struct GamepadState {
    bool connected = false;
    QString name; // empty when not connected
    // The left stick, each axis from -1 to 1; y grows downwards (stick pulled back).
    double x = 0.0;
    double y = 0.0;
    bool deadMan = false; // the left or the right shoulder button held
    friend bool operator==(const GamepadState&, const GamepadState&) = default;
};

// Runs on the GUI thread: a timer pumps SDL's events, fast while a controller is open, slowly
// otherwise, only to notice one being plugged in. SDL calls nothing back on a thread of its own.
// One per process: it takes every event from SDL's queue.
class GamepadLink : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultFastInterval{10};
    static constexpr std::chrono::milliseconds kDefaultSlowInterval{1000};

    explicit GamepadLink(QObject* parent = nullptr);
    // Closes the controller and quits SDL's game-controller subsystem; emits nothing.
    ~GamepadLink() override;

    // Loads SDL, starts its game-controller subsystem (no video, SDL's own signal handlers left
    // out), opens the first game controller present and starts polling. False, with
    // LastError(), when SDL cannot be loaded or started; the console then has no gamepad. True
    // at once when already started.
    bool Start();
    QString LastError() const { return lastError_; }

    // The polling periods with a controller open and without one; they take effect at once.
    void SetPollIntervals(std::chrono::milliseconds withController,
                          std::chrono::milliseconds withoutController);
    // The period the timer runs at now; zero before Start.
    std::chrono::milliseconds PollInterval() const;

    // The state last emitted (all false and zero while none is connected).
    const GamepadState& State() const { return state_; }

signals:
    // Emitted only on change. The moment the open controller goes away: connected false, the
    // stick centred and the dead-man released, before anything else is opened.
    void StateChanged(const torvane::GamepadState& state);
    // The controller now open, by name; empty when there is none.
    void ControllerChanged(const QString& name);

private:
    void Poll();
    // Fast while a controller is open, slow otherwise.
    void UpdatePollTimer();
    void OpenFirstController();
    void CloseController();
    GamepadState ReadState() const;
    void Publish(const GamepadState& state);

    QTimer pollTimer_{this};
    std::chrono::milliseconds fastInterval_ = kDefaultFastInterval;
    std::chrono::milliseconds slowInterval_ = kDefaultSlowInterval;
    bool started_ = false;
    QString lastError_;
    const SdlFunctions* sdl_ = nullptr; // from Start on
    _SDL_GameController* controller_ = nullptr;
    QString controllerName_;
    GamepadState state_;
};

} // namespace torvane
