#pragma once

#include "app/appstate.h"

#include <QDialog>

#include <memory>

class LineSession;
class PortLink;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class SerialChannel;

// Maps a COM number to a serial device or a gateway on the network (the
// [ports] section of the settings), with a test that opens the address typed
// and reads the meter once.
class PortSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    // baud and deviceId are the window's, for the test.
    PortSettingsDialog(QSettings& settings, int comNumber, int baud, int deviceId, QWidget* parent = nullptr);
    ~PortSettingsDialog() override;

    QComboBox* comList() const { return com_; }
    QLineEdit* addressEdit() const { return address_; }
    QPushButton* testButton() const { return test_; }
    QLabel* resultLabel() const { return result_; }

    // Stores the mapping typed; false, saying why, when it names nothing.
    bool save();

signals:
    // A mapping was stored for this COM number.
    void mapped(int comNumber);

private:
    void showMapping();
    void runTest();
    void endTest(const QString& result);
    int comNumber() const;

    QSettings& settings_;
    int baud_;
    int deviceId_;
    QComboBox* com_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* test_ = nullptr;
    QLabel* result_ = nullptr;

    // The test's own line, apart from the window's.
    AppState testState_;
    std::unique_ptr<SerialChannel> testSerial_;
    std::unique_ptr<PortLink> testLink_;
    std::unique_ptr<LineSession> testSession_;
};
