// The "Sequences" page: a sequence typed or opened, checked against the drive limits in force,
// its planned set-points previewed over time, run and aborted. A run goes through the session's
// SequenceRunner, so it is ended by every stop as driving is; the page shows the step under
// way, the time gone and left, and why the run ended. Waits read the live channels' values as
// the channel map shows them: a run acts on the live robot, whatever is being shown.
#pragma once

#include "channels/sequence.h"
#include "channels/sequence_plan.h"
#include "session/sequence_runner.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <optional>
#include <span>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QCustomPlot;

namespace torvane {

class ChannelMapStore;
class ConsoleSession;
class MotionControl;
struct DecodedFrame;

class SequencePanel : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QTabWidget& pages; // the page is added as "Sequences"
        QStatusBar& statusBar;
    };

    // `session`, `motion` and `channels` (not owned) must outlive this.
    SequencePanel(const Widgets& widgets, ConsoleSession& session, MotionControl& motion,
                  const ChannelMapStore& channels);
    ~SequencePanel() override;

    SequenceRunner& Runner() { return runner_; }

private:
    void Open();
    // Reads and checks the text; the preview shows the plan. False, with the error said, when
    // the text is refused.
    bool Check();
    void Run();
    void Started();
    void StepChanged(std::size_t step, int line);
    void Ended(const RunEnd& end);
    void ShowProgress();
    void HighlightLine(int line);
    void ShowPreview(const SequencePlan& plan);
    void SetRunning(bool running);
    void Say(const QString& text);
    void Note(std::span<const DecodedFrame> frames);

    ConsoleSession& session_;
    MotionControl& motion_;
    const ChannelMapStore& channels_;
    QStatusBar& statusBar_;
    SequenceRunner runner_;
    QWidget* page_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* abort_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* state_ = nullptr;
    QCustomPlot* preview_ = nullptr;
    std::optional<Sequence> sequence_;
    SequencePlan plan_;
    QTimer progressTimer_;
    // The newest live raw value of each channel character, for the waits.
    std::array<std::optional<std::int32_t>, 256> latest_{};
};

// Why a run ended, for the operator.
QString RunEndText(const RunEnd& end);

} // namespace torvane
