/*
 * Runs the simulated robot between its links and its simulation. Start opens the links chosen in
 * the options and then the timer; from then on each tick moves the simulation to the present and
 * sends one telemetry line to every open link. Incoming bytes go through a frame reader kept per
 * link, so a half-received pty frame can't mix with UDP data, and both paths meet in Apply.
 * Telemetry over UDP goes to the configured console until a datagram arrives from another
 * endpoint, which then becomes the target.
 */
#include "robot/robot_node.h"

#include "robot/telemetry.h"

#include <algorithm>
#include <chrono>

namespace torvane::robot {

namespace {

constexpr std::chrono::milliseconds kShortestTick{1}; // the timer's resolution

// Rounds to whole milliseconds but never down to 0, which would make the timer fire without pause:
// 0.4 ms rounds to 0 and becomes 1 ms, 16.7 ms becomes 17 ms.
std::chrono::milliseconds TimerInterval(std::chrono::nanoseconds tick) {
    return std::max(kShortestTick, std::chrono::round<std::chrono::milliseconds>(tick));
}

} // namespace

RobotNode::RobotNode(const RobotOptions& options, QObject* parent)
    : QObject(parent), options_(options), simulation_(options.seed, RobotSimulation::Clock::now()),
      telemetryTarget_(options.console) {
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &RobotNode::Tick);
    simulation_.SetCommandTimeout(options.commandTimeout);
    simulation_.SetHeating(options.heat);
}

// Returns an empty string on success. Each link is stored in its member only once it is open, so a
// failed start leaves no half-open link behind.
QString RobotNode::Start() {
    if (options_.udp) {
        auto udp = std::make_unique<UdpLink>();
        if (QString error = udp->Bind(options_.bindAddress, options_.udpPort); !error.isEmpty())
            return error;
        connect(udp.get(), &UdpLink::DatagramReceived, this, &RobotNode::HandleDatagram);
        udp_ = std::move(udp);
    }
    if (options_.pty) {
        auto pty = std::make_unique<PtyLink>();
        if (QString error = pty->Open(options_.ptyLink); !error.isEmpty()) {
            // The UDP socket is already bound here; dropping it frees the port when the pty fails.
            udp_.reset();
            return error;
        }
        connect(pty.get(), &PtyLink::BytesReceived, this, &RobotNode::HandlePtyBytes);
        pty_ = std::move(pty);
    }
    simulation_.AdvanceTo(RobotSimulation::Clock::now());
    ticker_.start(TimerInterval(options_.TickInterval()));
    return {};
}

quint16 RobotNode::UdpPort() const {
    return udp_ ? udp_->LocalPort() : 0;
}

QString RobotNode::PtyPath() const {
    return pty_ ? pty_->DevicePath() : QString();
}

void RobotNode::Tick() {
    // Read before advancing, so the message appears once, on the tick where the timeout strikes,
    // and not on every tick after it.
    const bool timedOut = simulation_.TimedOut();
    simulation_.AdvanceTo(RobotSimulation::Clock::now());
    if (simulation_.TimedOut() && !timedOut)
        LogLine(QStringLiteral("no set-point for %1 ms: the motors ramp down")
                    .arg(options_.commandTimeout.count()));
    const QByteArray line = QByteArray::fromStdString(
        options_.moreChannels ? TelemetryLine(simulation_.Sample(), simulation_.MoreSample())
                              : TelemetryLine(simulation_.Sample()));
    if (udp_)
        udp_->Send(line, telemetryTarget_);
    if (pty_)
        pty_->Send(line);
}

void RobotNode::HandleDatagram(const QByteArray& payload, const Endpoint& from) {
    // The console sends each message whole, so a datagram never continues an earlier one.
    const std::vector<Frame> frames = udpReader_.Read(payload.toStdString());
    // Must be asked before EndMessage, which ends the frame under way that this test looks for.
    const Remainder remainder =
        udpReader_.FrameUnderWay() ? Remainder::kFrameDropped : Remainder::kNone;
    udpReader_.EndMessage();
    Apply(QStringLiteral("udp ") + EndpointText(from), payload, frames, remainder);
    // The console sends from the port it listens on, so its sender address is where it
    // wants telemetry.
    if (!(from == telemetryTarget_)) {
        telemetryTarget_ = from;
        emit LogLine(QStringLiteral("telemetry now goes to ") + EndpointText(from));
    }
}

void RobotNode::HandlePtyBytes(const QByteArray& bytes) {
    // A terminal is a stream: a frame may be cut anywhere and finish in a later read.
    const std::vector<Frame> frames = ptyReader_.Read(bytes.toStdString());
    Apply(QStringLiteral("pty"), bytes, frames,
          ptyReader_.FrameUnderWay() ? Remainder::kFrameUnderWay : Remainder::kNone);
}

void RobotNode::Apply(const QString& source, const QByteArray& bytes,
                      const std::vector<Frame>& frames, Remainder remainder) {
    // Brings the simulation to the arrival time first: an accepted set-point is stamped with the
    // simulation's own time, and a stale one would shorten the command timeout.
    simulation_.AdvanceTo(RobotSimulation::Clock::now());
    for (const Frame& frame : frames)
        simulation_.HandleFrame(frame);
    emit LogLine(QString::fromStdString(
        DescribeMessage(source.toStdString(), bytes.toStdString(), frames, remainder)));
}

} // namespace torvane::robot

#include "robot/moc_robot_node.cpp"
