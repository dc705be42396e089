/*
 * Stores new values before emitting Changed, and ignores a set of equal ones.
 */
#include "app/display_settings.h"

namespace torvane {

void DisplaySettings::Set(const DisplayValues& values) {
    if (values == values_)
        return;
    values_ = values;
    emit Changed(values_);
}

} // namespace torvane

#include "app/moc_display_settings.cpp"
