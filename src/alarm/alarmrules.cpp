/*
 * Decides from a meter's readings when a limit alarm is raised or cleared, and when missing
 * answers become an alarm. For the low and the high side of each quantity a Watch keeps a state:
 * quiet, pending since the first reading beyond the limit, or raised until a reading is back
 * inside by the hysteresis. There is no timer; time advances only with the timestamps passed in,
 * so a delay can end only at a reading. One counter numbers the alarms as they are raised, which
 * lets active() list them in that order.
 */
#include "alarm/alarmrules.h"

#include <algorithm>

#include <charconv>
#include <cmath>

namespace Alarm {

namespace {

struct QuantityInfo {
    int reg;
    std::string_view key;
    std::string_view unit;
    int decimals;
};

// Must follow the order of the Quantity enum, whose value is the index in infoOf; a swapped row
// would test another register against the limit.
constexpr std::array<QuantityInfo, QuantityCount> Info{{
    {3, "voltage", "V", 2},
    {4, "current", "A", 2},
    {6, "power", "W", 1},
    {5, "temperature", "℃", 1},
    {7, "capacity", "Ah", 1},
    {11, "percent", "%", 2},
}};

const QuantityInfo& infoOf(Quantity q) { return Info[static_cast<std::size_t>(q)]; }

// Readings are decimal numbers of at most four places and limits are typed
// ones; a difference this small is the binary fraction, not the value.
bool beyondLow(double value, double limit) { return value < limit - 1e-9 * (1 + std::fabs(limit)); }
// For a limit of 11.5 the margin is 1e-9 * 12.5, about 0.0000000125. The 1 in the sum keeps a
// margin when the limit is 0.
bool beyondHigh(double value, double limit) { return value > limit + 1e-9 * (1 + std::fabs(limit)); }

std::optional<double> boundOf(const QuantityRule& rule, Kind kind)
{
    return kind == Kind::Low ? rule.low : rule.high;
}

constexpr std::array<Kind, 2> Sides{Kind::Low, Kind::High};

} // namespace

int registerOf(Quantity quantity) { return infoOf(quantity).reg; }
std::string_view keyOf(Quantity quantity) { return infoOf(quantity).key; }
std::string_view unitOf(Quantity quantity) { return infoOf(quantity).unit; }
int tableDecimals(Quantity quantity) { return infoOf(quantity).decimals; }

std::optional<Quantity> quantityOfKey(std::string_view key)
{
    for (Quantity q : Quantities)
        if (infoOf(q).key == key)
            return q;
    return std::nullopt;
}

// A limit of 12 without its own hysteresis gets 0.12. A limit of 0 gets 0, so such an alarm clears
// as soon as the value is back at the limit.
double QuantityRule::hysteresisFor(double limit) const
{
    return hysteresis ? std::fabs(*hysteresis) : std::fabs(limit) / 100.0;
}

bool Rules::empty() const
{
    for (const QuantityRule& rule : quantity)
        if (!rule.empty())
            return false;
    return true;
}

// Reads a key, a sign and a number: "voltage<11.5" sets the low limit, "current>20" the high one.
// The other side is kept, so two calls can set both, and a repeated side overwrites. On false the
// rules are unchanged.
bool addRule(Rules& rules, std::string_view text)
{
    const std::size_t at = text.find_first_of("<>");
    if (at == std::string_view::npos || at == 0)
        return false;
    const std::optional<Quantity> q = quantityOfKey(text.substr(0, at));
    if (!q)
        return false;
    const std::string_view number = text.substr(at + 1);
    double value = 0;
    // from_chars ignores the locale, so the decimal sign is a point. It stops at the first
    // character that does not fit, and the check on end then refuses "11.5V" or "1e5"; isfinite
    // refuses "inf" and "nan".
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                           std::chars_format::fixed);
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return false;
    QuantityRule& rule = rules.of(*q);
    (text[at] == '<' ? rule.low : rule.high) = value;
    return true;
}

std::string fixedText(double value, int decimals)
{
    // A number too long for the buffer, such as 1e300, gives an empty string and not a cut one.
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                                         decimals < 0 ? 0 : decimals);
    return ec == std::errc() ? std::string(digits, end) : std::string();
}

std::string Event::limitText() const
{
    // Uses the decimals of the reading so that limit and value line up; without a scaled value the
    // table's count applies, and a voltage limit of 11.5 reads "11.50".
    return fixedText(limit, value.scaled ? value.decimals : tableDecimals(quantity));
}

Watch::Watch(int deviceId, Rules rules)
    : deviceId_(deviceId)
    , rules_(rules)
{
}

Watch::State& Watch::state(Quantity q, Kind kind)
{
    return states_[static_cast<std::size_t>(q)][kind == Kind::Low ? 0 : 1];
}

Event Watch::eventOf(std::int64_t timeUs, Quantity q, Kind kind, double limit,
                     const ReadingNumbers::RegisterNumber& number, bool raised) const
{
    Event event;
    event.timeUs = timeUs;
    event.deviceId = deviceId_;
    event.kind = kind;
    event.quantity = q;
    event.limit = limit;
    event.value = number;
    event.raised = raised;
    return event;
}

std::vector<Event> Watch::setRules(const Rules& rules, std::int64_t timeUs)
{
    std::vector<Event> events;
    for (Quantity q : Quantities) {
        for (Kind kind : Sides) {
            State& s = state(q, kind);
            const std::optional<double> bound = boundOf(rules.of(q), kind);
            // Only an unchanged limit keeps its state. Moving it from 11.5 to 11.4 clears a raised
            // alarm, and the next reading is judged afresh with the full delay. A change of
            // hysteresis or delay alone clears nothing.
            const bool same = bound && boundOf(rules_.of(q), kind) == bound;
            // Reported with the limit it was raised for and the last reading seen, because no new
            // reading is at hand.
            if (s.raised && !same)
                events.push_back(eventOf(timeUs, q, kind, s.limit, s.last, false));
            if (!same)
                s = State{};
        }
    }
    rules_ = rules;
    return events;
}

void Watch::step(std::int64_t timeUs, Quantity q, Kind kind, const ReadingNumbers::RegisterNumber& number,
                 std::vector<Event>& events)
{
    const QuantityRule& rule = rules_.of(q);
    const std::optional<double> bound = boundOf(rule, kind);
    if (!bound)
        return;
    State& s = state(q, kind);
    const double value = number.value();
    const double limit = *bound;
    s.last = number;
    if (s.raised) {
        const double back = rule.hysteresisFor(limit);
        // With the default hysteresis a low alarm at 11.5 clears from 11.615 upwards, so 11.6
        // leaves it raised; a high alarm at 20 clears from 19.8 downwards. This keeps a value
        // hovering at the limit from raising and clearing in turn.
        const bool inside = kind == Kind::Low ? !beyondLow(value, limit + back) : !beyondHigh(value, limit - back);
        if (inside) {
            s.raised = false;
            s.pending = false;
            events.push_back(eventOf(timeUs, q, kind, limit, number, false));
        }
        return;
    }
    const bool beyond = kind == Kind::Low ? beyondLow(value, limit) : beyondHigh(value, limit);
    if (!beyond) {
        // One reading inside the limit ends the wait, so the delay has to be filled by readings
        // that are all beyond it.
        s.pending = false;
        return;
    }
    if (!s.pending) {
        s.pending = true;
        s.since = timeUs;
    }
    // Seconds against microseconds: with a delay of 5 and the first reading beyond at 100 s, the
    // alarm comes with the first reading at 105 s or later. A delay of 0 raises at once, as 0 < 0
    // is false.
    if (double(timeUs - s.since) < rule.delaySeconds * 1e6)
        return;
    s.raised = true;
    s.pending = false;
    s.limit = limit;
    s.order = ++raisedCount_;
    s.raisedBy = eventOf(timeUs, q, kind, limit, number, true);
    events.push_back(s.raisedBy);
}

std::vector<Event> Watch::onReading(std::int64_t timeUs, const ReadingNumbers::Reading& reading)
{
    std::vector<Event> events;
    // Any reading starts the count again, so only requests unanswered in a row add up.
    unanswered_ = 0;
    if (noAnswer_.raised) {
        noAnswer_.raised = false;
        // A copy of the raised event with a new time, placed ahead of the limit events of the same
        // reading.
        Event cleared = noAnswer_.raisedBy;
        cleared.timeUs = timeUs;
        cleared.raised = false;
        events.push_back(cleared);
    }
    for (Quantity q : Quantities) {
        const ReadingNumbers::RegisterNumber& number = reading[static_cast<std::size_t>(registerOf(q))];
        // Column 1 shows no number (register 2 asks for more decimals than
        // it can show): nothing is known about the value this time.
        if (!number.scaled)
            continue;
        for (Kind kind : Sides)
            step(timeUs, q, kind, number, events);
    }
    return events;
}

std::vector<Event> Watch::onAnswerOverdue(std::int64_t timeUs)
{
    // Nothing is known of the value during the gap, so delays start over; alarms already raised
    // stay.
    onInterrupted();
    // While the alarm is raised the count is not advanced and nothing is repeated. Otherwise the
    // event comes with the NoAnswerRequests-th miss in a row.
    if (noAnswer_.raised || ++unanswered_ < NoAnswerRequests)
        return {};
    noAnswer_.raised = true;
    noAnswer_.order = ++raisedCount_;
    noAnswer_.raisedBy = Event{};
    noAnswer_.raisedBy.timeUs = timeUs;
    noAnswer_.raisedBy.deviceId = deviceId_;
    noAnswer_.raisedBy.kind = Kind::NoAnswer;
    return {noAnswer_.raisedBy};
}

void Watch::onInterrupted()
{
    for (auto& sides : states_)
        for (State& s : sides)
            s.pending = false;
}

std::vector<Event> Watch::active() const
{
    // Pointers are enough for sorting, as the states do not move meanwhile. What is returned is
    // each raising event, with the time and value of that moment and not of the latest reading.
    std::vector<const State*> raised;
    for (const auto& sides : states_)
        for (const State& s : sides)
            if (s.raised)
                raised.push_back(&s);
    if (noAnswer_.raised)
        raised.push_back(&noAnswer_);
    std::sort(raised.begin(), raised.end(), [](const State* a, const State* b) { return a->order < b->order; });
    std::vector<Event> events;
    for (const State* s : raised)
        events.push_back(s->raisedBy);
    return events;
}

} // namespace Alarm
