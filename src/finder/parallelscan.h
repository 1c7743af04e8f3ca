#pragma once

#include "finder/meterscanner.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QSettings;

// Scans every port of a plan at once, each on its own line with a scanner of
// its own: a scan of four ports takes as long as the slowest of them, and a
// meter on the last port is found as soon as one on the first.
class ParallelScan : public QObject {
    Q_OBJECT
public:
    // settings resolves COM numbers for the channels; it must outlive the scan.
    explicit ParallelScan(const QSettings& settings, QObject* parent = nullptr);
    ~ParallelScan() override;

    void setHeldCheck(std::function<bool(const QString& device)> held) { held_ = std::move(held); }

    // False when the plan has no combination or a scan runs.
    bool start(const ScanPlan& plan);
    // Ends every port's scan at once; finished() is emitted before this returns.
    void stop();
    bool isRunning() const { return running_; }

    // Summed over the ports.
    int combinationsDone() const;
    int combinationCount() const;
    int unansweredWithBytes() const;
    // The waits still ahead on the port with the most of them.
    qint64 remainingMs() const;
    // The ports still being scanned.
    int portsRunning() const;
    const std::vector<MeterFind>& finds() const { return finds_; }
    const std::vector<LateAnswer>& lateAnswers() const { return late_; }
    // The port lost last, when the scan ended as PortLost.
    const ScanPort& currentPort() const { return lost_; }

signals:
    void trying(const ScanPort& port, int baud, int deviceId);
    void found(const MeterFind& find);
    void lateAnswerSeen(const LateAnswer& late);
    void portSkipped(const ScanPort& port, MeterScanner::Skip why, const QString& detail);
    // A port went away while the others go on.
    void portLost(const ScanPort& port);
    // Found: stopped at the first find; Stopped: stop(); PortLost: every port
    // went away; Completed otherwise.
    void finished(MeterScanner::End end);

private:
    void onPortFinished(MeterScanner* scanner, MeterScanner::End end);
    void finish(MeterScanner::End end);
    int sumOf(int (MeterScanner::*count)() const) const;

    const QSettings& settings_;
    std::function<bool(const QString&)> held_;
    std::vector<std::unique_ptr<MeterScanner>> scanners_;
    std::vector<MeterFind> finds_;
    std::vector<LateAnswer> late_;
    ScanPort lost_;
    bool running_ = false;
    bool stopAtFirstFind_ = true;
    int ended_ = 0;
    int endedLost_ = 0;
};
