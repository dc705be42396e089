// "Set" on the "Config" page: reads the battery factor, the threshold and the stale time from
// their fields into the one DisplaySettings value that everything shown listens to. A number
// that cannot be read is shown in the standard dialog.
#pragma once

#include <QObject>

#include <chrono>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace torvane {

class DisplaySettings;

class DisplaySettingsForm : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QLineEdit& voltsPerCount;    // "Battery Voltage Factor"
        QLineEdit& batteryThreshold; // "Battery Voltage Tresh"
        QLineEdit& staleTime;
        QPushButton& set;
    };

    // `settings` (not owned) must outlive this.
    DisplaySettingsForm(const Widgets& widgets, DisplaySettings& settings);

    // The factor and threshold in order: a good factor with a bad threshold keeps the factor.
    // False when either could not be read; a stale time that cannot be used keeps the one in
    // force and, as it is not needed to start the links, does not count as a failure.
    bool Apply();

private:
    std::optional<std::chrono::duration<double>> StaleTimeFromField() const;

    Widgets ui_;
    DisplaySettings& settings_;
    std::string thousandSeparator_; // refused in real-number input
};

} // namespace torvane
