#include "platform/pseudo_terminal_pair.h"
#include "platform/serial_device.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <unistd.h>

namespace torvane::platform {
namespace pseudo_terminal_pair_test {

void Close(const PseudoTerminalPair& pair) {
    ::close(pair.master);
    ::close(pair.slave);
}

// The lock file QSerialPort keeps for a device in the first lock folder: /var/lock.
QString LockFileOf(const QString& devicePath) {
    return QStringLiteral("/var/lock/LCK..") + devicePath.mid(5).replace(u'/', u'_');
}

// The system gives out the lowest free number, so the number just let go of comes back at
// once: with its lock file still there, it must be passed over.
TEST(PseudoTerminalPair, ANumberWhoseLockFileIsStillThereIsPassedOver) {
    if (!QFileInfo(QStringLiteral("/var/lock")).isWritable())
        GTEST_SKIP() << "/var/lock cannot be written here";
    PseudoTerminalPair first;
    ASSERT_TRUE(OpenPseudoTerminalPair(first));
    QFile lock(LockFileOf(first.path));
    ASSERT_TRUE(lock.open(QIODevice::NewOnly | QIODevice::WriteOnly));
    lock.close();
    const auto removeLock = qScopeGuard([&] { lock.remove(); });
    EXPECT_TRUE(SerialLockFilePresent(first.path));
    Close(first);

    PseudoTerminalPair second;
    ASSERT_TRUE(OpenPseudoTerminalPair(second));
    EXPECT_NE(second.path, first.path);
    EXPECT_FALSE(SerialLockFilePresent(second.path));
    Close(second);

    lock.remove();
    EXPECT_FALSE(SerialLockFilePresent(first.path));
}

} // namespace pseudo_terminal_pair_test
} // namespace torvane::platform
