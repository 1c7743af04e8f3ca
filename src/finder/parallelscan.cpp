/*
 * Runs one MeterScanner per port and merges what they report into one list of finds and one
 * finished() signal. start() builds and connects every scanner before it starts the first, because
 * onPortFinished() compares the ends counted so far with the number of scanners. The last end, a
 * find that stops the scan, or stop() leads to finish(), which silences and stops the remaining
 * scanners. They are kept until the next start(), so the counts stay readable after the end.
 */
#include "finder/parallelscan.h"

#include <QSettings>

#include <algorithm>

ParallelScan::ParallelScan(const QSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
}

ParallelScan::~ParallelScan()
{
    // finds_ and late_ are destroyed before scanners_, so a signal sent by a dying scanner must
    // not reach the lambdas that fill them.
    for (auto& scanner : scanners_)
        scanner->disconnect(this);
}

bool ParallelScan::start(const ScanPlan& plan)
{
    if (running_ || plan.ports.empty())
        return false;
    ScanPlan each = plan;
    if (each.tries.empty())
        each.tries = ScanOrder::idByIdTries(plan.deviceIds, plan.bauds);
    // Refused before anything is cleared, so the last scan's finds stay readable.
    if (each.tries.empty())
        return false;
    // The last scan's scanners may be inside a signal of theirs still.
    for (auto& old : scanners_)
        old.release()->deleteLater();
    // release() left null pointers behind, which the loops over scanners_ would dereference.
    scanners_.clear();
    finds_.clear();
    late_.clear();
    lost_ = {};
    ended_ = 0;
    endedLost_ = 0;
    stopAtFirstFind_ = plan.stopAtFirstFind;

    for (std::size_t k = 0; k < plan.ports.size(); ++k) {
        auto scanner = std::make_unique<MeterScanner>(settings_);
        scanner->setHeldCheck(held_);
        MeterScanner* s = scanner.get();
        connect(s, &MeterScanner::trying, this, &ParallelScan::trying);
        connect(s, &MeterScanner::found, this, [this](const MeterFind& find) {
            // Stored before it is passed on, so a slot of found() already sees it in finds().
            finds_.push_back(find);
            emit found(find);
        });
        connect(s, &MeterScanner::lateAnswerSeen, this, [this](const LateAnswer& late) {
            late_.push_back(late);
            emit lateAnswerSeen(late);
        });
        connect(s, &MeterScanner::portSkipped, this, &ParallelScan::portSkipped);
        connect(s, &MeterScanner::finished, this, [this, s](MeterScanner::End end) { onPortFinished(s, end); });
        scanners_.push_back(std::move(scanner));
    }
    // Set before any scanner starts, since onPortFinished() ignores ends that come while this is
    // false.
    running_ = true;
    // Each port with a plan of its own; a port that cannot be opened ends at
    // once, inside start(), which the counting of ends allows for.
    for (std::size_t k = 0; k < plan.ports.size() && running_; ++k) {
        each.ports = {plan.ports[k]};
        scanners_[k]->start(each);
    }
    return true;
}

void ParallelScan::stop()
{
    if (running_)
        finish(MeterScanner::End::Stopped);
}

void ParallelScan::onPortFinished(MeterScanner* scanner, MeterScanner::End end)
{
    if (!running_)
        return;
    ++ended_;
    if (end == MeterScanner::End::Found && stopAtFirstFind_) {
        finish(MeterScanner::End::Found);
        return;
    }
    // With three ports of which one is lost, portLost() is emitted for it and the scan ends as
    // Completed. If all three are lost, the first two emit portLost() and the third only
    // finished(PortLost).
    const bool last = ended_ == int(scanners_.size());
    if (end == MeterScanner::End::PortLost) {
        ++endedLost_;
        lost_ = scanner->currentPort();
        if (last && endedLost_ == ended_) {
            finish(MeterScanner::End::PortLost);
            return;
        }
        emit portLost(lost_);
    }
    if (last)
        finish(MeterScanner::End::Completed);
}

void ParallelScan::finish(MeterScanner::End end)
{
    running_ = false;
    // Their own ends are of no interest now: this one is the scan's.
    for (auto& scanner : scanners_) {
        scanner->disconnect(this);
        scanner->stop();
    }
    // Emitted last, when isRunning() is already false, so a slot may start the next scan from
    // here.
    emit finished(end);
}

int ParallelScan::sumOf(int (MeterScanner::*count)() const) const
{
    int sum = 0;
    for (const auto& scanner : scanners_)
        sum += (scanner.get()->*count)();
    return sum;
}

int ParallelScan::combinationsDone() const
{
    return sumOf(&MeterScanner::combinationsDone);
}

int ParallelScan::combinationCount() const
{
    return sumOf(&MeterScanner::combinationCount);
}

int ParallelScan::unansweredWithBytes() const
{
    return sumOf(&MeterScanner::unansweredWithBytes);
}

qint64 ParallelScan::remainingMs() const
{
    // The ports run side by side, so the waits are not added: 40 s on one and 90 s on another
    // leave 90 s.
    qint64 longest = 0;
    for (const auto& scanner : scanners_)
        longest = std::max(longest, scanner->remainingMs());
    return longest;
}

int ParallelScan::portsRunning() const
{
    return int(std::count_if(scanners_.begin(), scanners_.end(), [](const auto& s) { return s->isRunning(); }));
}
