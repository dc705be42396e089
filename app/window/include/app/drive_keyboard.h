// Driving from the keyboard: the arrow keys and W/A/S/D, Shift for fine moves. The keys drive
// while driving is on, the window is active and the focus is not in a field one can type into
// (typing never drives). A key counts from its press to its release; the system's key repeat
// changes nothing. Losing the focus to a field, deactivating or minimising the window lets go
// of every key, and says so for the other ways of driving.
#pragma once

#include "channels/drive_mix.h"

#include <QObject>

#include <functional>

class QWidget;

namespace torvane {

class DriveKeyboard : public QObject {
    Q_OBJECT
public:
    // Watches the application's key events meant for `window` (not owned); `changed` hears the
    // keys held and whether fine moves are asked for.
    DriveKeyboard(QWidget& window, std::function<void(const DriveKeys&, bool fine)> changed);
    ~DriveKeyboard() override;

    // Whether the keys drive at all; turning it off lets go of every key.
    void SetActive(bool on);
    bool Active() const { return active_; }
    void ReleaseAll();

    const DriveKeys& Held() const { return held_; }

    // True when `widget` takes typed text, so keys there never drive.
    static bool TakesTyping(const QWidget* widget);

signals:
    // The window was deactivated, minimised or hidden: every way of driving lets go.
    void WindowLetGo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MeantForWindow(const QObject* receiver) const;
    bool Drives() const;
    void Notify();

    QWidget& window_;
    std::function<void(const DriveKeys&, bool)> changed_;
    bool active_ = false;
    DriveKeys held_;
    bool fine_ = false;
};

} // namespace torvane
