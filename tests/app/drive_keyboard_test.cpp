// The keyboard layer under driving, fed time-stamped key events as X11 delivers them: presses,
// real releases, a held key's repeats as release-press pairs with one stamp (whole or split by
// other keys' events), several keys let go within the repeat grace, and the window letting go.
// Whatever the sequence, once the grace has passed the keys it says are held are exactly the
// keys the operator holds.
#include "app/drive_keyboard.h"

#include "test_support/event_wait.h"
#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace torvane::testing {
namespace drive_keyboard_test {

using namespace std::chrono_literals;

constexpr std::array<Qt::Key, 4> kKeys{Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};

DriveKeys KeysOf(const std::array<bool, 4>& held) {
    return {held[0], held[1], held[2], held[3]};
}

class DriveKeyboardTest : public ::testing::Test {
protected:
    DriveKeyboardTest() {
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Drive"), &window);
        layout->addWidget(button);
        keyboard = std::make_unique<DriveKeyboard>(
            window, [this](const DriveKeys& keys, bool) { changes.push_back(keys); });
        keyboard->SetActive(true);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        button->setFocus();
    }

    void Send(QEvent::Type type, Qt::Key key, unsigned long stamp) {
        QKeyEvent event(type, key, Qt::NoModifier);
        event.setTimestamp(stamp);
        QApplication::sendEvent(button, &event);
    }
    // Long enough for every release waiting on its grace to count.
    void PassGrace() {
        WaitUntil([] { return false; }, DriveKeyboard::kRepeatGrace * 5);
    }

    QWidget window;
    QPushButton* button = nullptr;
    std::unique_ptr<DriveKeyboard> keyboard;
    std::vector<DriveKeys> changes;
};

struct TogetherRow {
    const char* name;
    std::array<int, 2> order;  // which of the two keys is let go first
    unsigned long secondStamp; // the second release's stamp, after the first's (1000)
};

class KeysLetGoTogether : public DriveKeyboardTest,
                          public ::testing::WithParamInterface<TogetherRow> {};

// Up and Left held, both let go at once (xdotool keyup --delay 0): every release counts.
TEST_P(KeysLetGoTogether, EveryReleaseCounts) {
    Send(QEvent::KeyPress, Qt::Key_Up, 100);
    Send(QEvent::KeyPress, Qt::Key_Left, 200);
    ASSERT_EQ(keyboard->Held(), (DriveKeys{.forward = true, .left = true}));
    const std::array<Qt::Key, 2> keys{Qt::Key_Up, Qt::Key_Left};
    Send(QEvent::KeyRelease, keys[GetParam().order[0]], 1000);
    Send(QEvent::KeyRelease, keys[GetParam().order[1]], GetParam().secondStamp);
    PassGrace();
    EXPECT_EQ(keyboard->Held(), DriveKeys{});
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), DriveKeys{});
}

INSTANTIATE_TEST_SUITE_P(Orders, KeysLetGoTogether,
                         ::testing::Values(TogetherRow{"LeftThenUpSameStamp", {1, 0}, 1000},
                                           TogetherRow{"UpThenLeftSameStamp", {0, 1}, 1000},
                                           TogetherRow{"LeftThenUpNextStamp", {1, 0}, 1001},
                                           TogetherRow{"UpThenLeftNextStamp", {0, 1}, 1001}),
                         RowName());

// One key repeating while another is let go within the grace: the repeat holds, the release
// counts.
TEST_F(DriveKeyboardTest, ARepeatPairSplitByAnotherKeysReleaseKeepsOnlyThatKeyHeld) {
    Send(QEvent::KeyPress, Qt::Key_Up, 100);
    Send(QEvent::KeyPress, Qt::Key_Left, 200);
    Send(QEvent::KeyRelease, Qt::Key_Up, 1000); // the first half of Up's repeat
    Send(QEvent::KeyRelease, Qt::Key_Left, 1000);
    Send(QEvent::KeyPress, Qt::Key_Up, 1000); // the second half
    PassGrace();
    EXPECT_EQ(keyboard->Held(), DriveKeys{.forward = true});
}

// Random sequences over the four keys against a model of the operator's fingers.
TEST_F(DriveKeyboardTest, AfterTheGraceTheKeysHeldAreTheKeysTheOperatorHolds) {
    std::mt19937 random(7);
    std::array<bool, 4> fingers{};
    unsigned long stamp = 1000;
    for (int step = 0; step < 600; ++step) {
        const std::size_t k = random() % kKeys.size();
        switch (random() % 6) {
        case 0: // press
            if (!fingers[k]) {
                fingers[k] = true;
                Send(QEvent::KeyPress, kKeys[k], ++stamp);
            }
            break;
        case 1: // let go
            if (fingers[k]) {
                fingers[k] = false;
                Send(QEvent::KeyRelease, kKeys[k], ++stamp);
            }
            break;
        case 2: { // let go of several keys in one burst, in a random order
            const unsigned long burst = ++stamp;
            for (std::size_t i = 0; i < kKeys.size(); ++i) {
                const std::size_t j = (k + i) % kKeys.size();
                if (fingers[j] && random() % 2 == 0) {
                    fingers[j] = false;
                    Send(QEvent::KeyRelease, kKeys[j], random() % 2 ? burst : ++stamp);
                }
            }
            break;
        }
        case 3: // a held key repeats: a release-press pair with one stamp, maybe split
            if (fingers[k]) {
                const unsigned long pair = ++stamp;
                Send(QEvent::KeyRelease, kKeys[k], pair);
                const std::size_t other = (k + 1) % kKeys.size();
                if (random() % 2 && fingers[other]) {
                    fingers[other] = false; // another key let go between the halves
                    Send(QEvent::KeyRelease, kKeys[other], pair);
                }
                Send(QEvent::KeyPress, kKeys[k], pair);
            }
            break;
        case 4: // the window lets go (a popup, the focus elsewhere): every key counts as up
            if (random() % 4 == 0) {
                keyboard->ReleaseAll();
                // The fingers stay; a held key counts again only when pressed anew.
                for (std::size_t i = 0; i < kKeys.size(); ++i) {
                    if (fingers[i]) {
                        fingers[i] = false;
                        Send(QEvent::KeyRelease, kKeys[i], ++stamp);
                    }
                }
            }
            break;
        default:
            PassGrace();
            ASSERT_EQ(keyboard->Held(), KeysOf(fingers)) << "step " << step;
            break;
        }
    }
    PassGrace();
    EXPECT_EQ(keyboard->Held(), KeysOf(fingers));
}

} // namespace drive_keyboard_test
} // namespace torvane::testing
