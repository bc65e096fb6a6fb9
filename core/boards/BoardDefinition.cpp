#include "core/boards/BoardDefinition.h"

#include <algorithm>

namespace vek {

std::string SlotDefinition::label() const
{
    return "[" + std::to_string(key) + " Key]\n" + name + "\n";
}

std::int32_t BoardDefinition::longestRespawn() const
{
    std::int32_t longest = 0;
    for (const SlotDefinition& slot : slots)
        longest = std::max(longest, slot.respawn);
    return longest;
}

std::string BoardDefinition::threadTag() const
{
    return id.substr(0, 4);
}

std::string BoardDefinition::canonicalRules() const
{
    // One line per fact, in a fixed order; texts are written with their length, so that no text can
    // pass for another line.
    std::string out;
    const auto text = [&out](const std::string& value) {
        out += std::to_string(value.size());
        out += ':';
        out += value;
        out += '\n';
    };
    const auto number = [&out](long long value) {
        out += std::to_string(value);
        out += '\n';
    };
    text(id);
    number(rule == BoardRule::Chain ? 1 : 0);
    number(leadSeconds);
    text(placeholder);
    for (const SlotDefinition& slot : slots) {
        number(slot.key);
        text(slot.name);
        number(slot.respawn);
        number(int(slot.press));
        number(slot.marksKilled ? 1 : 0);
        number(slot.leavesAfter);
        text(slot.summary);
        text(slot.summaryFirst);
        text(slot.summaryUnknown);
        for (int known : slot.knownWhenKilled)
            number(known);
        number(-1);
    }
    for (const ChainLink& link : chain) {
        number(link.after);
        number(link.start);
        number(link.clear);
        number(link.ifKilled);
        number(link.unlessKilled);
    }
    return out;
}

} // namespace vek
