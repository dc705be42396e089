// Whether a lost serial device is back as itself: its name names a device again and, when the
// system reported a USB serial number at open, it reports the same one now.
#include "links/serial_device_identity.h"
#include "test_support/row_name.h"
#include "test_support/serial_pty.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace torvane {
namespace serial_device_identity_test {

using testing::PseudoTerminal;
using testing::RowName;

// A stable name in the test's working directory, as /dev/serial/by-id/... is for an adapter.
const QString kName = QStringLiteral("robot-line");

struct BackRow {
    const char* name;
    bool present;         // the name leads to a device (else to nothing)
    const char* recorded; // serial number recorded at open
    const char* reported; // serial number the system reports now
    bool back;
    int lookups; // how often the serial number is asked for
};
using testing::PrintTo;

class SerialDeviceBackTest : public ::testing::TestWithParam<BackRow> {};

TEST_P(SerialDeviceBackTest, SameNameAndSameSerialNumberWhereOneWasRecorded) {
    const BackRow& row = GetParam();
    PseudoTerminal pty;
    std::filesystem::create_symlink(row.present ? pty.Path().toStdString()
                                                : "/dev/torvane-no-such-device",
                                    kName.toStdString());
    int lookups = 0;
    const SerialNumberLookup lookup = [&](const QString& device) {
        ++lookups;
        EXPECT_EQ(device, kName);
        return QString::fromLatin1(row.reported);
    };
    const SerialDeviceIdentity identity{kName, QString::fromLatin1(row.recorded)};
    EXPECT_EQ(SerialDeviceIsBack(identity, lookup), row.back);
    EXPECT_EQ(lookups, row.lookups) << "the serial number is looked up only when it decides";
}

INSTANTIATE_TEST_SUITE_P(
    Identity, SerialDeviceBackTest,
    ::testing::Values(BackRow{"NameAloneWithoutANumber", true, "", "FT5X9", true, 0},
                      BackRow{"SameNumber", true, "FT5X9", "FT5X9", true, 1},
                      BackRow{"AnotherAdapterUnderTheName", true, "FT5X9", "A10K2", false, 1},
                      BackRow{"NoNumberReportedNow", true, "FT5X9", "", false, 1},
                      BackRow{"NameLeadsNowhere", false, "FT5X9", "FT5X9", false, 0},
                      BackRow{"NameLeadsNowhereWithoutANumber", false, "", "", false, 0}),
    RowName());

TEST(SerialDeviceIdentity, APseudoTerminalHasNoSerialNumber) {
    PseudoTerminal pty;
    std::filesystem::create_symlink(pty.Path().toStdString(), kName.toStdString());
    EXPECT_EQ(SystemSerialNumber(pty.Path()), QString());
    EXPECT_EQ(IdentifySerialDevice(kName), (SerialDeviceIdentity{kName, QString()}));
    EXPECT_EQ(SystemSerialNumber(QStringLiteral("/dev/torvane-no-such-device")), QString());
}

} // namespace serial_device_identity_test
} // namespace torvane
