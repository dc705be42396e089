// What the readouts show once the frames of the benchmarks' stream (frame_text.h) up to a
// count have been applied, to check that a run ended with every frame shown.
#pragma once

#include "support/frame_text.h"
#include "ui_fmain.h"

#include <QLineEdit>
#include <QString>

#include <cstdint>

namespace torvane::bench {

// The value each readout shows once frames [0, count) have been applied.
struct FinalReadouts {
    explicit FinalReadouts(std::uint64_t count) {
        for (std::uint64_t i = count - 3; i < count; ++i)
            (StreamChannel(i) == 'M'   ? m0
             : StreamChannel(i) == 'N' ? m1
                                       : raw) = QString::number(i);
    }
    bool ShownBy(Ui::TFMain& controls) const {
        return controls.EditM0Speed->text() == m0 && controls.EditM1Speed->text() == m1 &&
               controls.EditBatVoltageRaw->text() == raw;
    }
    QString m0, m1, raw;
};

} // namespace torvane::bench
