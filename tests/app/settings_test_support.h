// Shared by the settings tests: a stand-in for the console window with the stored controls
// (and one that is not stored), named as in the real window and holding its design values;
// with the design config.ini and the named table rows of tests/support.
#pragma once

#include "app/ini_prop_storage.h"

#include "test_support/config_file.h"
#include "test_support/row_name.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace torvane::testing {

class FakeMainWindow : public QWidget {
public:
    FakeMainWindow() {
        setObjectName("FMain");
        autoOpen = AddCheckBox(this, "CBAutoOpen");
        serialName = AddEdit(this, "EditSerialName", R"(\\.\COM10)");
        udpPort = AddEdit(this, "EditUDPPort", "9632");
        sendRaw = AddEdit(this, "EditSendRaw", "R0000");
        udpIp = AddEdit(this, "EditUDPIP", "192.168.1.79");
        udpSendPort = AddEdit(this, "EditUDPSendPort", "4210");
        sendChannel = AddEdit(this, "EditSendChannel", "M");
        sendValue = AddEdit(this, "EditSendValue", "12");

        pageControl = new QTabWidget(this);
        pageControl->setObjectName("PageControl");
        pageControl->setGeometry(1, 128, 728, 360);
        tabDebug = AddPage("TabDebug", "Debug");
        tabConfig = AddPage("TabConfig", "Config");
        tabData = AddPage("TabData", "Data");
        batVoltageConv = AddEdit(tabConfig, "EditBatVoltageConv", "0.003902912621359");
        batVoltageTresh = AddEdit(tabConfig, "EditBatVoltageTresh", "10.0");
        staleTime = AddEdit(tabConfig, "EditStaleTime", "1.0");
        blinkMute = AddCheckBox(tabData, "CBComBlinkMute");
        m0SetAcc = AddEdit(tabData, "EditM0SetAcc", "100");
        pageControl->setCurrentWidget(tabData);

        resize(729, 510);
        move(497, 137);
    }

    QCheckBox* autoOpen;
    QCheckBox* blinkMute;
    QLineEdit* serialName;
    QLineEdit* udpPort;
    QLineEdit* sendRaw;
    QLineEdit* udpIp;
    QLineEdit* udpSendPort;
    QLineEdit* sendChannel;
    QLineEdit* sendValue;
    QLineEdit* batVoltageConv;
    QLineEdit* batVoltageTresh;
    QLineEdit* staleTime;
    QLineEdit* m0SetAcc; // not a stored control
    QTabWidget* pageControl;
    QWidget* tabDebug;
    QWidget* tabConfig;
    QWidget* tabData;

private:
    static QCheckBox* AddCheckBox(QWidget* parent, const char* name) {
        auto* box = new QCheckBox(parent);
        box->setObjectName(name);
        return box;
    }
    static QLineEdit* AddEdit(QWidget* parent, const char* name, const char* text) {
        auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
        edit->setObjectName(name);
        return edit;
    }
    QWidget* AddPage(const char* name, const char* caption) {
        auto* page = new QWidget;
        page->setObjectName(name);
        pageControl->addTab(page, caption);
        return page;
    }
};

// What the window shows, by control: read straight from the widgets, so a test sees every
// change a restore makes, also to controls that are not stored.
using WindowState = std::map<std::string, std::string>;

inline WindowState Observe(const FakeMainWindow& w) {
    const auto text = [](const QLineEdit* edit) { return edit->text().toStdString(); };
    const auto checked = [](const QCheckBox* box) {
        return box->isChecked() ? "checked" : "clear";
    };
    const QWidget* page = ActivePage(*w.pageControl);
    return {
        {"CBAutoOpen", checked(w.autoOpen)},
        {"CBComBlinkMute", checked(w.blinkMute)},
        {"EditSerialName", text(w.serialName)},
        {"EditUDPPort", text(w.udpPort)},
        {"EditSendRaw", text(w.sendRaw)},
        {"EditUDPIP", text(w.udpIp)},
        {"EditUDPSendPort", text(w.udpSendPort)},
        {"EditSendChannel", text(w.sendChannel)},
        {"EditSendValue", text(w.sendValue)},
        {"EditBatVoltageConv", text(w.batVoltageConv)},
        {"EditBatVoltageTresh", text(w.batVoltageTresh)},
        {"EditM0SetAcc", text(w.m0SetAcc)},
        {"Page", page == nullptr ? "(none)" : page->objectName().toStdString()},
        {"Left", std::to_string(w.pos().x())},
        {"Top", std::to_string(w.pos().y())},
        {"Width", std::to_string(w.width())},
        {"Height", std::to_string(w.height())},
    };
}

inline WindowState DesignState() {
    return Observe(FakeMainWindow());
}

// `state` with the entries of `changes` replaced; every name in `changes` must be in `state`.
inline WindowState With(WindowState state, const WindowState& changes) {
    for (const auto& [name, value] : changes)
        state.at(name) = value;
    return state;
}

} // namespace torvane::testing
