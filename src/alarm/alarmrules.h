#pragma once

#include "record/readingnumbers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Limits on the numbers of a reading and the alarms they raise, one meter at a
// time. No clock and no Qt: the caller passes the time of each reading, so the
// same sequence of readings always gives the same events.
namespace Alarm {

// The quantities the log records with a unit that a limit makes sense on.
enum class Quantity { Voltage, Current, Power, Temperature, CapacityAh, CapacityPercent };
inline constexpr int QuantityCount = 6;
inline constexpr std::array<Quantity, QuantityCount> Quantities{
    Quantity::Voltage, Quantity::Current,    Quantity::Power,
    Quantity::Temperature, Quantity::CapacityAh, Quantity::CapacityPercent,
};

// The register that carries the quantity.
int registerOf(Quantity quantity);
// The word of a rule and of the settings: "voltage", "current", "power",
// "temperature", "capacity" (Ah), "percent".
std::string_view keyOf(Quantity quantity);
std::optional<Quantity> quantityOfKey(std::string_view key);
// The unit as the table shows it ("V", "℃", "%").
std::string_view unitOf(Quantity quantity);
// The decimals the table shows where they do not depend on register 2
// (voltage and current take theirs from each reading; 2 is the usual).
int tableDecimals(Quantity quantity);

struct QuantityRule {
    std::optional<double> low;  // raised below it
    std::optional<double> high; // raised above it
    // How far back inside a value must come to clear; absent: 1 % of the limit.
    std::optional<double> hysteresis;
    // How long a value must stay beyond a limit before the alarm is raised.
    double delaySeconds = 0;

    bool empty() const { return !low && !high; }
    double hysteresisFor(double limit) const;
};

struct Rules {
    std::array<QuantityRule, QuantityCount> quantity{};

    QuantityRule& of(Quantity q) { return quantity[static_cast<std::size_t>(q)]; }
    const QuantityRule& of(Quantity q) const { return quantity[static_cast<std::size_t>(q)]; }
    bool empty() const;
};

// A rule as the command line writes it, "voltage<11.5" or "temperature>45",
// added to rules; false (rules unchanged) when it is not one.
bool addRule(Rules& rules, std::string_view text);

enum class Kind { Low, High, NoAnswer };

struct Event {
    std::int64_t timeUs = 0;
    int deviceId = 0;
    Kind kind = Kind::Low;
    Quantity quantity = Quantity::Voltage; // not meaningful for NoAnswer
    double limit = 0;
    // The number that raised or cleared it, as the table shows it; not
    // scaled for NoAnswer.
    ReadingNumbers::RegisterNumber value;
    bool raised = true;

    // The limit with the decimals the value has ("11.50"), "." as decimal point.
    std::string limitText() const;
    std::string valueText() const { return value.text(); }
};

// A number with a fixed count of decimals, "." as decimal point whatever the
// locale, rounded to the nearest.
std::string fixedText(double value, int decimals);

// The alarms of one meter.
class Watch {
public:
    // Requests in a row without an answer that make a meter silent.
    static constexpr int NoAnswerRequests = 3;

    explicit Watch(int deviceId = 1, Rules rules = {});

    int deviceId() const { return deviceId_; }
    const Rules& rules() const { return rules_; }
    // New limits; the alarms of a limit removed or changed clear (with the
    // last value seen), the others carry on.
    std::vector<Event> setRules(const Rules& rules, std::int64_t timeUs);

    // A reading taken at timeUs (any steady clock in microseconds).
    std::vector<Event> onReading(std::int64_t timeUs, const ReadingNumbers::Reading& reading);
    // A request went unanswered for the response timeout.
    std::vector<Event> onAnswerOverdue(std::int64_t timeUs);
    // Readings stopped (no answer, line lost or closed): a value beyond a
    // limit has to stay there for its delay again from the next reading.
    void onInterrupted();

    // The alarms raised now, oldest first.
    std::vector<Event> active() const;

private:
    struct State {
        bool raised = false;
        bool pending = false;
        std::int64_t since = 0;
        double limit = 0;
        Event raisedBy;
        ReadingNumbers::RegisterNumber last;
        bool seen = false;
        std::uint64_t order = 0;
    };
    State& state(Quantity q, Kind kind);
    void step(std::int64_t timeUs, Quantity q, Kind kind, const ReadingNumbers::RegisterNumber& number,
              std::vector<Event>& events);
    Event eventOf(std::int64_t timeUs, Quantity q, Kind kind, double limit,
                  const ReadingNumbers::RegisterNumber& number, bool raised) const;

    int deviceId_;
    Rules rules_;
    std::array<std::array<State, 2>, QuantityCount> states_{};
    int unanswered_ = 0;
    State noAnswer_;
    std::uint64_t raisedCount_ = 0;
};

} // namespace Alarm
