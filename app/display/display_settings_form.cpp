#include "app/display_settings_form.h"

#include "app/display_settings.h"
#include "app/error_dialog.h"
#include "channels/conversions.h"
#include "channels/link_health.h"
#include "platform/thousand_separator.h"
#include "text/utf8.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace torvane {
namespace {

// The field's own margins beside its text: the line edit's two pixels a side and room for the
// cursor, besides the frame.
constexpr int kTextMargins = 2 * 2 + 2;

// A field as wide as designed, wider when its whole text needs it: the factor's seventeen
// characters do not fit the design's 80 pixels, and nothing stands to its right.
void WidenToText(QLineEdit& field) {
    const int designed = field.width();
    const auto fit = [&field, designed] {
        const int frame = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &field);
        const QMargins margins = field.textMargins();
        const int needed = field.fontMetrics().horizontalAdvance(field.text()) + 2 * frame +
                           margins.left() + margins.right() + kTextMargins;
        field.resize(std::max(designed, needed), field.height());
    };
    QObject::connect(&field, &QLineEdit::textChanged, &field, fit);
    fit();
}

} // namespace

DisplaySettingsForm::DisplaySettingsForm(const Widgets& widgets, DisplaySettings& settings)
    : ui_(widgets), settings_(settings), thousandSeparator_(platform::RegionalThousandSeparator()) {
    WidenToText(ui_.voltsPerCount);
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
