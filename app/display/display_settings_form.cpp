#include "app/display_settings_form.h"

#include "app/display_settings.h"
#include "app/error_dialog.h"
#include "channels/conversions.h"
#include "channels/link_health.h"
#include "platform/thousand_separator.h"
#include "text/utf8.h"

#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace torvane {

DisplaySettingsForm::DisplaySettingsForm(const Widgets& widgets, DisplaySettings& settings)
    : ui_(widgets), settings_(settings), thousandSeparator_(platform::RegionalThousandSeparator()) {
    connect(&ui_.set, &QPushButton::clicked, this, [this] { RunGuarded([this] { Apply(); }); });
}

bool DisplaySettingsForm::Apply() {
    DisplayValues values = settings_.Values();
    for (auto [field, target] : {std::pair{&ui_.voltsPerCount, &values.voltsPerCount},
                                 std::pair{&ui_.batteryThreshold, &values.batteryThreshold}}) {
        const std::string text = Utf8(field->text());
        // An infinite or NaN factor or threshold would turn the battery's alarm off unsaid.
        const std::optional<double> value = TryParseFiniteReal(text, thousandSeparator_);
        if (!value) {
            settings_.Set(values);
            ShowStandardError(QString::fromStdString(InvalidFloatMessage(text)));
            return false;
        }
        *target = *value;
    }
    if (const std::optional<std::chrono::duration<double>> stale = StaleTimeFromField())
        values.staleAfter = *stale;
    settings_.Set(values);
    return true;
}

std::optional<std::chrono::duration<double>> DisplaySettingsForm::StaleTimeFromField() const {
    const std::string text = Utf8(ui_.staleTime.text());
    const std::optional<double> seconds = TryParseReal(text, thousandSeparator_);
    if (!seconds) {
        ShowStandardError(QString::fromStdString(InvalidFloatMessage(text)));
        return std::nullopt;
    }
    if (!(*seconds >= LinkHealth::kShortestStaleAfter.count() &&
          *seconds <= LinkHealth::kLongestStaleAfter.count())) {
        ShowStandardError(tr("The stale time must be from %1 to %2 seconds.")
                              .arg(LinkHealth::kShortestStaleAfter.count())
                              .arg(LinkHealth::kLongestStaleAfter.count()));
        return std::nullopt;
    }
    return std::chrono::duration<double>(*seconds);
}

} // namespace torvane

#include "app/moc_display_settings_form.cpp"
