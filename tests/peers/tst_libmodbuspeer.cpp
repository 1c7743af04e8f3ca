/*
 * Checks the host's serial stack against libmodbus, an independent Modbus implementation, over a
 * pseudo-terminal. A server thread answers on the master descriptor while a SerialChannel, opened
 * on the slave path, sends a frame and passes on the reply byte by byte as signals. The read test
 * feeds those bytes to ReplyAssembly and compares the filled table with Rows; the write test
 * collects them and looks into the server's registers. The mutex guards the registers and the
 * request count, which both threads touch. init() builds the chain for each test and cleanup()
 * takes it down from the channel to the directory.
 */
#include "../serial/ptypair.h"
#include "app/appstate.h"
#include "modbus/replyassembly.h"
#include "modbus/requestframe.h"
#include "registers/memorytable.h"
#include "registers/registermap.h"
#include "serial/serialchannel.h"
#include "serial/statuslamp.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <modbus.h>

#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>

namespace {

// libmodbus as the meter: a Modbus RTU server on the master side of a
// pseudo-terminal, our channel on the terminal side.
class LibmodbusServer {
public:
    LibmodbusServer(int masterFd, int slaveId, const std::vector<std::uint16_t>& registers)
        : fd_(masterFd)
    {
        // The device name is never opened: the server works on the master
        // descriptor handed over below.
        ctx_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
        modbus_set_slave(ctx_, slaveId);
        modbus_set_socket(ctx_, masterFd);
        mapping_ = modbus_mapping_new(0, 0, static_cast<int>(registers.size()), 0);
        for (std::size_t i = 0; i < registers.size(); ++i)
            mapping_->tab_registers[i] = registers[i];
        // Started last, when context and registers are complete, because serve() uses them at once
        // without further checks.
        thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }

    ~LibmodbusServer()
    {
        // The thread has to be gone before the context and registers it uses are freed. The
        // descriptor is not closed here: it stays with whoever passed it in.
        thread_.request_stop();
        thread_.join();
        modbus_set_socket(ctx_, -1);
        modbus_mapping_free(mapping_);
        modbus_free(ctx_);
    }

    // address is not checked: it must be below the number of registers given to the constructor.
    std::uint16_t holding(int address)
    {
        std::lock_guard lock(mutex_);
        return mapping_->tab_registers[address];
    }

    int requestsServed()
    {
        std::lock_guard lock(mutex_);
        return served_;
    }

private:
    void serve(const std::stop_token& stop)
    {
        std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop.stop_requested()) {
            pollfd p{fd_, POLLIN, 0};
            // Waking after 50 ms lets a stop request through even when the line is silent.
            if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN))
                continue;
            const int length = modbus_receive(ctx_, query);
            // -1 is a receive error and 0 a request for another slave id; neither is answered or
            // counted.
            if (length <= 0)
                continue;
            // The reply leaves while the lock is held, so a test that has already received it must
            // wait in requestsServed() until the request is counted and cannot read a stale
            // number.
            std::lock_guard lock(mutex_);
            modbus_reply(ctx_, query, length, mapping_);
            ++served_;
        }
    }

    int fd_;
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    std::mutex mutex_;
    int served_ = 0;
    std::jthread thread_;
};

// The register values the server holds, and column 1 of each row as the
// rendering rules give it for them (register 2 = 0x1213: voltage 2 decimals,
// register 30 one decimal, current negative with 3 decimals).
struct ExpectedRow {
    std::uint16_t raw;
    const char* shown;
};

// The index is the register address. Row 5 carries its sign in the value: 4121 is 0x1019, where
// 0x1000 marks minus and leaves 25 for -2.5. Row 20 splits 125 seconds into 2 minutes 5, row 35
// prints its bytes 0xC0 and 0xA8 in decimal, and row 38 splits 0x1509 into year 0x15 = 21 and
// month 9.
const ExpectedRow Rows[42] = {
    {1, "00001"},          {3, "00003"},           {0x1213, "04627"},      {1234, "12.34V"},
    {1500, "-1.500A"},     {4121, "-2.5℃"},        {1185, "118.5W"},       {950, "95.0Ah"},
    {123, "00123Wh"},      {1000, "100.0Ah"},      {144, "14.4V"},         {9567, "95.67%"},
    {1460, "14.60V"},      {1050, "10.50V"},       {5000, "50.00A"},       {7, "0.07A"},
    {600, "60.0℃"},        {15, "1.5℃"},           {65535, "65535"},       {0, "00000"},
    {125, "2分5秒"},       {3600, "60分0秒"},      {50, "0.50A"},          {10240, "10240"},
    {1000, "75mV100.0A"},  {101, "+0.01A"},        {123, "1A+1.23mV"},     {2, "00002"},
    {0x0100, "00256"},     {0x0001, "00001"},      {500, "50.0"},          {9, "00009"},
    {10000, "10000"},      {32768, "32768"},       {3, "00003次"},         {0xC0A8, "192.168"},
    {0x0164, ".1.100"},    {502, ":502"},          {0x1509, "2021年9月"},  {0x1C03, "28日:3"},
    {1234, "01234"},       {0xABCD, "43981"},
};

std::vector<std::uint16_t> serverRegisters()
{
    std::vector<std::uint16_t> values;
    for (const ExpectedRow& row : Rows)
        values.push_back(row.raw);
    return values;
}

} // namespace

class TestLibmodbusPeer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readRequestAnsweredAndRendered();
    void writeRequestStoredAndEchoed();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<PtyPair> pty_;
    std::unique_ptr<LibmodbusServer> server_;
    std::unique_ptr<SerialChannel> channel_;
};

void TestLibmodbusPeer::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    settings_ = std::make_unique<QSettings>(dir_->filePath(QStringLiteral("QRVL_PM4.conf")), QSettings::IniFormat);
    pty_ = std::make_unique<PtyPair>();
    QVERIFY(pty_->isValid());
    // Port number 1 below stands for this device path, so the entry must exist before the channel
    // opens.
    settings_->setValue(QStringLiteral("ports/COM1"), pty_->slavePath());
    server_ = std::make_unique<LibmodbusServer>(pty_->masterFd(), 1, serverRegisters());
    channel_ = std::make_unique<SerialChannel>(*settings_);
    channel_->setPortNumber(1);
    channel_->setBaudRate(9600);
    QCOMPARE(channel_->openChannel(), 1);
}

// Reverse order of init(): the channel was given a reference to settings_, and the server's thread
// polls a descriptor that comes from pty_.
void TestLibmodbusPeer::cleanup()
{
    channel_.reset();
    server_.reset();
    pty_.reset();
    settings_.reset();
    dir_.reset();
}

void TestLibmodbusPeer::readRequestAnsweredAndRendered()
{
    AppState state;
    buildRegisterMap(state);
    PlainLamp lamp;
    MemoryTable table;
    ReplyAssembly assembly(state, lamp, table);
    connect(channel_.get(), &SerialChannel::byteReceived, this, [&](int value) { assembly.onReplyByte(value); });

    buildReadRequest(state, 1);
    QCOMPARE(channel_->sendBytes(state.RequestFrame), 1);
    // QTRY_COMPARE runs the event loop while it waits, so the reply can be delivered.
    QTRY_COMPARE(assembly.renderedReplies, std::uint64_t(1));
    QCOMPARE(assembly.badReplies, std::uint64_t(0));
    QCOMPARE(server_->requestsServed(), 1);
    QCOMPARE(lamp.colour(), LampGreen);
    QCOMPARE(table.rowCount(), 42);

    for (int r = 0; r < 42; ++r) {
        const ExpectedRow& expected = Rows[r];
        const std::string where = "row " + std::to_string(r);
        const QString column0 = QStringLiteral("%1").arg(expected.raw, 5, 10, QLatin1Char('0'));
        // 0x1213 becomes "0x12 0x13", high byte first. toUpper() also raises the x, so the prefix
        // is put back.
        const QString column2 = QStringLiteral("0x%1 0x%2")
                                    .arg(expected.raw >> 8, 2, 16, QLatin1Char('0'))
                                    .arg(expected.raw & 0xFF, 2, 16, QLatin1Char('0'))
                                    .toUpper()
                                    .replace(QLatin1String("0X"), QLatin1String("0x"));
        const QString column3 = QStringLiteral("0x%1").arg(r, 4, 16, QLatin1Char('0')).toUpper().replace(
            QLatin1String("0X"), QLatin1String("0x"));
        QVERIFY2(table.getCellText(r, 0) == column0.toStdString(), where.c_str());
        QVERIFY2(table.getCellText(r, 1) == expected.shown,
                 (where + ": " + table.getCellText(r, 1) + " instead of " + expected.shown).c_str());
        QVERIFY2(table.getCellText(r, 2) == column2.toStdString(), (where + ": " + table.getCellText(r, 2)).c_str());
        QVERIFY2(table.getCellText(r, 3) == column3.toStdString(), (where + ": " + table.getCellText(r, 3)).c_str());
    }
    QCOMPARE(table.getCellText(0, 4), std::string("地址:0000H 本设备地址ID号"));
    QCOMPARE(table.getCellText(18, 4), std::string("地址:0012H "));
    QCOMPARE(table.getCellText(41, 4), std::string("地址:0029H"));
}

void TestLibmodbusPeer::writeRequestStoredAndEchoed()
{
    QByteArray received;
    connect(channel_.get(), &SerialChannel::byteReceived, this,
            [&](int value) { received.append(static_cast<char>(value)); });

    AppState state;
    buildWriteRequest(state, 1, 12, 1200);
    QCOMPARE(channel_->sendBytes(state.RequestFrame), 1);
    const QByteArray request(reinterpret_cast<const char*>(state.RequestFrame.data()),
                             static_cast<qsizetype>(state.RequestFrame.size()));
    // The reply to a single-register write repeats the request, 8 bytes with the CRC.
    QTRY_COMPARE(received.size(), 8);
    QCOMPARE(received, request);
    QCOMPARE(server_->holding(12), std::uint16_t(1200));
    // The neighbours must keep their start values, which catches an address that is off by one.
    QCOMPARE(server_->holding(11), Rows[11].raw);
    QCOMPARE(server_->holding(13), Rows[13].raw);
}

QTEST_GUILESS_MAIN(TestLibmodbusPeer)
#include "tst_libmodbuspeer.moc"
