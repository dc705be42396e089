/*
 * Turns the text in the editor into a checked sequence and a plan, and hands the sequence to the
 * runner. Check is the one gate: opening a file and starting a run both pass through it, and it
 * alone sets the sequence and the plan. During a run the runner's signals drive the page, a timer
 * refreshes the progress against that plan, and the controls stay locked until the end is
 * reported. Apart from this, decoded frames keep filling a table of newest values, which the
 * runner reads through a callback.
 */
#include "app/sequence_panel.h"

#include "app/channel_map_store.h"
#include "app/error_dialog.h"
#include "session/console_session.h"
#include "session/motion_control.h"

#include <qcustomplot.h>

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace torvane {
namespace {

constexpr std::chrono::milliseconds kProgressInterval{100};
// A sequence file is a few lines; anything this large is not one.
constexpr qint64 kLargestSequenceFile = 4 * 1024 * 1024;

// One decimal is kept: 2500 ms reads "2.5 s".
QString Seconds(std::chrono::milliseconds time) {
    return QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 1) +
           QStringLiteral(" s");
}

QString StopCauseText(StopCause cause) {
    switch (cause) {
    case StopCause::Operator:
        return QObject::tr("Stop or Escape");
    case StopCause::LetGo:
        return QObject::tr("the window let go (a popup, a dialog, the focus lost)");
    case StopCause::DriveOff:
        return QObject::tr("driving turned off");
    case StopCause::Closing:
        return QObject::tr("the console closing");
    case StopCause::Retarget:
        return QObject::tr("the robot's address changed");
    case StopCause::Stalled:
        return QObject::tr("the console's sends fell late");
    case StopCause::HandSent:
        return QObject::tr("a stop sent by hand");
    case StopCause::RunEnded:
        return QObject::tr("the run's end");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new cause is left without a text.
    return {};
}

QString LinkText(Link link) {
    switch (link) {
    case Link::Serial:
        return QObject::tr("serial");
    case Link::Udp:
        return QObject::tr("UDP");
    }
    return {};
}

} // namespace

// The line is quoted for every end but Finished. The cause is read only for Stopped, the link only
// for the two link ends, and the alarm only for Alarm.
QString RunEndText(const RunEnd& end) {
    switch (end.why) {
    case RunEnd::Why::Finished:
        return QObject::tr("Run finished.");
    case RunEnd::Why::StopStep:
        return QObject::tr("Run ended at its stop on line %1.").arg(end.line);
    case RunEnd::Why::WaitTimedOut:
        return QObject::tr("Run ended: the wait on line %1 timed out.").arg(end.line);
    case RunEnd::Why::Stopped:
        return QObject::tr("Run stopped at line %1: %2.")
            .arg(end.line)
            .arg(StopCauseText(end.cause));
    case RunEnd::Why::LinkStale:
        return QObject::tr("Run stopped at line %1: the %2 link went stale.")
            .arg(end.line)
            .arg(LinkText(end.link));
    case RunEnd::Why::LinkLost:
        return QObject::tr("Run stopped at line %1: the %2 link was lost.")
            .arg(end.line)
            .arg(LinkText(end.link));
    case RunEnd::Why::Alarm:
        return QObject::tr("Run stopped at line %1: alarm %2.").arg(end.line).arg(end.alarm);
    case RunEnd::Why::TakenOver:
        return QObject::tr("Run ended at line %1: Go took over.").arg(end.line);
    }
    return {};
}

SequencePanel::SequencePanel(const Widgets& widgets, ConsoleSession& session, MotionControl& motion,
                             const ChannelMapStore& channels)
    : session_(session), motion_(motion), channels_(channels), statusBar_(widgets.statusBar),
      runner_(session, motion) {
    // Made without a parent; addTab below hands it to the tab widget, which then owns it and,
    // through it, the controls. The pointers kept here are not for deleting.
    page_ = new QWidget();
    page_->setObjectName(QStringLiteral("TabSequences"));
    auto* layout = new QVBoxLayout(page_);

    auto* buttons = new QHBoxLayout();
    open_ = new QPushButton(tr("Open…"), page_);
    check_ = new QPushButton(tr("Check"), page_);
    run_ = new QPushButton(tr("Run"), page_);
    abort_ = new QPushButton(tr("Abort"), page_);
    open_->setObjectName(QStringLiteral("BSequenceOpen"));
    check_->setObjectName(QStringLiteral("BSequenceCheck"));
    run_->setObjectName(QStringLiteral("BSequenceRun"));
    abort_->setObjectName(QStringLiteral("BSequenceAbort"));
    abort_->setEnabled(false);
    for (QPushButton* button : {open_, check_, run_, abort_})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);

    auto* splitter = new QSplitter(Qt::Horizontal, page_);
    editor_ = new QPlainTextEdit(splitter);
    editor_->setObjectName(QStringLiteral("EditSequence"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setPlaceholderText(tr("ramp m0 1000 m1 1000 over 2s\nhold 3s\nstop"));
    preview_ = new QCustomPlot(splitter);
    preview_->setObjectName(QStringLiteral("PlotSequence"));
    preview_->xAxis->setLabel(tr("Time (s)"));
    preview_->yAxis->setLabel(tr("Planned set-point"));
    preview_->addGraph()->setName(tr("M0"));
    preview_->addGraph()->setName(tr("M1"));
    // ShowPreview addresses the graphs by the order they were added: 0 is M0, 1 is M1. M1 is drawn
    // later and dashed, so where both motors have the same set-point M0 still shows through the
    // gaps.
    preview_->graph(0)->setPen(QPen(QColor(0, 114, 178), 2));
    preview_->graph(1)->setPen(QPen(QColor(213, 94, 0), 2, Qt::DashLine));
    preview_->legend->setVisible(true);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    progress_ = new QProgressBar(page_);
    progress_->setObjectName(QStringLiteral("ProgressSequence"));
    // Progress is counted in thousandths of the planned time. The empty format below hides the
    // usual percentage until ShowProgress supplies its own text.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setFormat(QString());
    layout->addWidget(progress_);
    state_ = new QLabel(page_);
    state_->setObjectName(QStringLiteral("LabelSequenceState"));
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(state_);
    widgets.pages.addTab(page_, tr("Sequences"));

    connect(open_, &QPushButton::clicked, this, [this] { RunGuarded([this] { Open(); }); });
    connect(check_, &QPushButton::clicked, this, [this] { RunGuarded([this] { Check(); }); });
    connect(run_, &QPushButton::clicked, this, [this] { RunGuarded([this] { Run(); }); });
    connect(abort_, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { runner_.Abort(); }); });
    connect(&runner_, &SequenceRunner::Started, this,
            [this] { RunGuarded([this] { Started(); }); });
    connect(&runner_, &SequenceRunner::StepChanged, this,
            [this](std::size_t step, int line) { RunGuarded([&] { StepChanged(step, line); }); });
    connect(&runner_, &SequenceRunner::Ended, this,
            [this](const RunEnd& end) { RunGuarded([&] { Ended(end); }); });
    // The waits read the live robot, always.
    connect(&session_.Traffic(), &TrafficPipeline::FramesDecoded, this,
            [this](std::span<const DecodedFrame> frames) { Note(frames); });
    runner_.SetShownValues([this](char channel) -> std::optional<double> {
        // The cast matters where char is signed: a channel byte above 127 would otherwise become a
        // negative index. Note stores with the same cast.
        const std::optional<std::int32_t> raw = latest_[static_cast<unsigned char>(channel)];
        if (!raw)
            return std::nullopt;
        // A channel never heard from has no value at all, while one that is heard but has no
        // settings in the map counts with its raw number. The map is looked up at each call, so
        // changed settings apply to a run under way.
        const ChannelSettings* settings = channels_.Map().Find(channel);
        return settings ? settings->Shown(*raw) : static_cast<double>(*raw);
    });
    progressTimer_.setInterval(kProgressInterval);
    progressTimer_.callOnTimeout(this, [this] { RunGuarded([this] { ShowProgress(); }); });
}

SequencePanel::~SequencePanel() {
    // The QObject base would cut this connection only after the members are destroyed. Cutting it
    // first means no batch of frames can reach Note in between.
    disconnect(&session_.Traffic(), nullptr, this, nullptr);
}

void SequencePanel::Note(std::span<const DecodedFrame> frames) {
    // Within a batch a later frame of the same channel overwrites an earlier one, so the waits see
    // the last value and not those before it.
    for (const DecodedFrame& frame : frames)
        latest_[static_cast<unsigned char>(frame.channel)] = frame.value;
}

void SequencePanel::Open() {
    const QString path = QFileDialog::getOpenFileName(page_, tr("Open a sequence"), QString(),
                                                      tr("Sequences (*.seq *.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    // The size is asked only once the file is open. Either failure leaves the editor, the sequence
    // and the plan untouched.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestSequenceFile) {
        Say(tr("Could not read %1.").arg(path));
        return;
    }
    editor_->setPlainText(QString::fromUtf8(file.readAll()));
    Check();
}

// Reading comes first, then the limits, then the plan; each step needs the one before it to have
// succeeded. The sequence is set only when all of the text is accepted.
bool SequencePanel::Check() {
    const QByteArray text = editor_->toPlainText().toUtf8();
    SequenceReadResult result =
        ReadSequence(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    std::optional<SequenceError> error = result.error;
    // The sequence is dereferenced only when reading gave no error. A reading error is therefore
    // the one reported, even if the text would break the limits too.
    if (!error)
        error = CheckSequence(*result.sequence, motion_.Limits());
    if (error) {
        sequence_.reset();
        HighlightLine(error->line);
        Say(QString::fromStdString(DescribeSequenceError(*error)));
        return false;
    }
    sequence_ = std::move(result.sequence);
    // Kept beyond the preview, because ShowProgress measures the elapsed time against its
    // duration.
    plan_ = PlanSequence(*sequence_, motion_.Limits());
    ShowPreview(plan_);
    HighlightLine(0);
    QString text2 =
        tr("Checked: %n step(s), %1", nullptr, static_cast<int>(sequence_->steps.size()))
            .arg(Seconds(plan_.duration));
    // Waits are counted apart from the duration, as they may end early. A plan of 5000 ms with
    // waits of at most 10000 ms reads "5.0 s, and the waits up to 10.0 s more".
    if (plan_.waitsAtMost.count() > 0)
        text2 += tr(", and the waits up to %1 more").arg(Seconds(plan_.waitsAtMost));
    Say(text2 + QLatin1Char('.'));
    return true;
}

void SequencePanel::Run() {
    // Running is tested first, so that Check cannot replace the plan under a run. The text is
    // checked again at every start, since it or the limits may have changed after the last check.
    if (runner_.Running() || !Check())
        return;
    switch (runner_.Start(*sequence_)) {
    case RunRefusal::None:
        // Nothing is said here: Started answers the runner's signal and sets the state line.
        return;
    case RunRefusal::AlreadyRunning:
        return;
    case RunRefusal::BeyondLimits:
        Say(tr("The sequence goes beyond the drive limits in force."));
        return;
    case RunRefusal::LinkDown:
        Say(tr("A link is stale or lost: the run would end at once."));
        return;
    }
}

void SequencePanel::Started() {
    SetRunning(true);
    // The bar still holds the value at which the previous run ended.
    progress_->setValue(0);
    progressTimer_.start();
    Say(tr("Running."));
}

void SequencePanel::StepChanged(std::size_t, int line) {
    HighlightLine(line);
}

void SequencePanel::Ended(const RunEnd& end) {
    progressTimer_.stop();
    // Once the runner no longer counts as running, this leaves the bar and its text where they
    // were, so the operator can see how far the run came.
    ShowProgress();
    SetRunning(false);
    HighlightLine(end.line);
    const QString text = RunEndText(end);
    Say(text);
    // The status bar is outside the page, so the reason can be read with another tab in front.
    statusBar_.showMessage(text);
}

void SequencePanel::ShowProgress() {
    const std::chrono::milliseconds elapsed = runner_.Elapsed();
    // At least 1 ms, so that a plan without duration does not divide by zero.
    const auto total = std::max(plan_.duration, std::chrono::milliseconds{1});
    // Waits can carry a run past its planned time. With a plan of 5000 ms, 1250 ms gives 250 of
    // 1000, while 6200 ms is held at 1000 and reads "6.2 s gone, 0.0 s left".
    const auto shown = std::min(elapsed, total);
    progress_->setValue(runner_.Running() ? static_cast<int>(shown.count() * 1000 / total.count())
                                          : progress_->value());
    if (runner_.Running())
        progress_->setFormat(
            tr("%1 gone, %2 left")
                .arg(Seconds(elapsed))
                .arg(Seconds(std::max(plan_.duration - elapsed, std::chrono::milliseconds{0}))));
}

// Lines count from 1, as the messages quote them; 0 means no line and only clears the mark.
void SequencePanel::HighlightLine(int line) {
    QList<QTextEdit::ExtraSelection> selections;
    if (line > 0) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(QColor(255, 230, 150));
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        // The document counts from 0. With wrapping off each text line is one layout line, so the
        // numbers agree however narrow the editor is.
        selection.cursor = QTextCursor(editor_->document()->findBlockByLineNumber(line - 1));
        selections.append(selection);
        // Moving the cursor also scrolls the line into view, which lets a long sequence follow its
        // run.
        editor_->setTextCursor(selection.cursor);
    }
    editor_->setExtraSelections(selections);
}

void SequencePanel::ShowPreview(const SequencePlan& plan) {
    QVector<double> times;
    QVector<double> speeds0;
    QVector<double> speeds1;
    for (const PlannedPoint& point : plan.points) {
        times.append(static_cast<double>(point.time.count()) / 1000.0);
        speeds0.append(point.setPoints.speed0);
        speeds1.append(point.setPoints.speed1);
    }
    // The last argument promises times in ascending order and spares the plot a sort, so the
    // plan's points must come in that order.
    preview_->graph(0)->setData(times, speeds0, true);
    preview_->graph(1)->setData(times, speeds1, true);
    preview_->rescaleAxes();
    // The axis covers at least one second plus 5 percent: a plan of 5 s shows 0 to 5.25, an empty
    // one 0 to 1.05.
    preview_->xAxis->setRange(0, std::max(1.0, times.isEmpty() ? 1.0 : times.back()) * 1.05);
    const QCPRange y = preview_->yAxis->range();
    // Zero is kept in sight whatever the speeds, with 50 units of room on both sides: set-points
    // from 200 to 1000 give -50 to 1050.
    preview_->yAxis->setRange(std::min(y.lower, 0.0) - 50, std::max(y.upper, 0.0) + 50);
    preview_->replot();
}

void SequencePanel::SetRunning(bool running) {
    // The text must not change during a run, or the line numbers the runner reports would mark the
    // wrong lines. It can still be scrolled and copied.
    editor_->setReadOnly(running);
    open_->setEnabled(!running);
    check_->setEnabled(!running);
    run_->setEnabled(!running);
    abort_->setEnabled(running);
}

void SequencePanel::Say(const QString& text) {
    state_->setText(text);
}

} // namespace torvane

#include "app/moc_sequence_panel.cpp"
