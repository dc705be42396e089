// Driving from the keyboard: the arrow keys and W/A/S/D, Shift for fine moves. The keys drive
// while driving is on, the window is active and the focus is not in a field one can type into
// (typing never drives). A key counts from its press in the window to its release anywhere in
// the application (a list, a menu or a dialog may have taken the keyboard in between); the
// system's key repeat changes nothing. Losing the focus to a field, a popup or dialog opening, a
// modal dialog blocking the window, deactivating or minimising it lets go of every key, and says
// so for the other ways of driving.
//
// X11 sends a held key's repeats as release-press pairs with one time stamp, and Qt tells them
// from a real release only when both have arrived together; a pair split on its way would read
// as a let-go and a new press, a stop in the middle of a hold. So a release stamped with a time
// waits kRepeatGrace for the press of its pair before it counts. Each key's release waits on its
// own: keys let go together all count, in any order.
#pragma once

#include "channels/drive_mix.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace torvane {

class DriveKeyboard : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRepeatGrace{2};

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
    bool HandleKey(const QObject* watched, const QKeyEvent& key);
    void LetGoOfWindow();
    void ConfirmDueReleases();
    void ReleaseNow(bool DriveKeys::*role);

    QWidget& window_;
    std::function<void(const DriveKeys&, bool)> changed_;
    bool active_ = false;
    DriveKeys held_;
    bool fine_ = false;
    // Releases waiting for the press that would make each a key repeat, at most one a key.
    struct PendingRelease {
        bool DriveKeys::*role;
        unsigned long long stamp;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<PendingRelease> pending_;
    QTimer pendingRelease_;
};

} // namespace torvane
