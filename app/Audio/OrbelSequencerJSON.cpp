/*
 * Turns a step sequencer's state into a JSON object and back. Encoding loads the fields and builds
 * the object in one expression. Decoding fills a fresh local sequencer through one Decoder, whose
 * reason text is shared by its reads: the first failure fills it, and later field lookups then
 * give up at once. The reason is therefore checked once, after the last key, and a partly filled
 * sequencer is dropped instead of returned. The text overload parses without exceptions and hands
 * the result to the object overload.
 */
#include "app/Audio/OrbelSequencerJSON.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

using nlohmann::json;

// Why a decoding failed; empty while it has not.
struct Decoder {
    // Held by reference, and field returns pointers into it, so the JSON object must outlive the
    // decoder.
    const json& object;
    std::string reason;

    // Finds a key and tests its type through a pointer to one of json's is_... members, so one
    // lookup serves numbers, arrays and booleans. Null means stop: either this key failed or an
    // earlier one did, and the first reason is kept.
    const json* field(const char* key, bool (json::*isType)() const noexcept, std::string_view typeName) {
        if (!reason.empty()) return nullptr;
        const auto found = object.find(key);
        if (found == object.end()) {
            reason = std::string("the key \"") + key + "\" is missing";
            return nullptr;
        }
        if (!((*found).*isType)()) {
            reason = std::string("\"") + key + "\" is not " + std::string(typeName);
            return nullptr;
        }
        return &*found;
    }

    // `Out` is a double or a relaxed atomic double.
    template <class Out>
    void number(const char* key, Out& out, double low = -INFINITY, double high = INFINITY) {
        const json* value = field(key, &json::is_number, "a number");
        if (!value) return;
        const double v = value->get<double>();
        // Written as a negated conjunction so that NaN, which fails both comparisons, is refused
        // too; v < low || v > high would let it through.
        if (!(v >= low && v <= high)) {
            reason = std::string("\"") + key + "\" lies outside " + describeRange(low, high);
            return;
        }
        out = v;
    }

    std::optional<std::int64_t> integer(const json& value, const char* key, std::int64_t low, std::int64_t high) {
        if (!value.is_number_integer()) {
            reason = std::string("\"") + key + "\" holds a value that is not an integer";
            return std::nullopt;
        }
        // The parser stores non-negative integers as unsigned, so this test comes before the
        // signed read: 9223372036854775808 is above INT64_MAX and would turn negative in
        // get<std::int64_t>, passing the full-range test of currentStepIndex. The cast needs high
        // to be non-negative.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
            reason = std::string("\"") + key + "\" holds an integer outside " + std::to_string(low) + "..." +
                     std::to_string(high);
            return std::nullopt;
        }
        const auto v = value.get<std::int64_t>();
        if (v < low || v > high) {
            reason = std::string("\"") + key + "\" holds an integer outside " + std::to_string(low) + "..." +
                     std::to_string(high);
            return std::nullopt;
        }
        return v;
    }

    void byte(const char* key, RelaxedAtomic<std::uint8_t>& out) {
        const json* value = field(key, &json::is_number, "a number");
        if (!value) return;
        // The number check in field also accepts fractions, so integer does the stricter test: 64
        // is stored, while 64.0 is held as floating point and refused.
        if (const auto v = integer(*value, key, 0, 255)) out = static_cast<std::uint8_t>(*v);
    }

    void stepList(const char* key, std::array<RelaxedAtomic<double>, OrbelSequencer::kStepCount>& out, double low,
                  double high) {
        const json* value = field(key, &json::is_array, "an array");
        if (!value) return;
        if (value->size() != OrbelSequencer::kStepCount) {
            reason = std::string("\"") + key + "\" holds " + std::to_string(value->size()) + " steps, not 16";
            return;
        }
        for (std::size_t k = 0; k < out.size(); ++k) {
            const json& entry = (*value)[k];
            if (!entry.is_number()) {
                reason = std::string("\"") + key + "\" holds a value that is not a number";
                return;
            }
            const double v = entry.get<double>();
            if (!(v >= low && v <= high)) {
                reason = std::string("\"") + key + "\" holds a value outside " + describeRange(low, high);
                return;
            }
            // Entries are stored as they pass, so a bad entry at index 5 leaves 0 to 4 already
            // overwritten; the caller must discard the target when reason is set.
            out[k] = v;
        }
    }

    void noteList(const char* key, NoteList& out) {
        const json* value = field(key, &json::is_array, "an array");
        if (!value) return;
        // Checked before clear, so an overlong array leaves the list untouched and the loop never
        // pushes more than kCapacity notes.
        if (value->size() > NoteList::kCapacity) {
            reason = std::string("\"") + key + "\" holds more notes than the list takes";
            return;
        }
        out.clear();
        for (const json& entry : *value) {
            const auto v = integer(entry, key, 0, 255);
            if (!v) return;
            out.push_back(static_cast<std::uint8_t>(*v));
        }
    }

    static std::string describeRange(double low, double high) {
        auto text = [](double v) {
            const double whole = std::trunc(v);
            return whole == v ? std::to_string(static_cast<long long>(v)) : std::to_string(v);
        };
        return text(low) + "..." + text(high);
    }
};

json stepArray(const std::array<RelaxedAtomic<double>, OrbelSequencer::kStepCount>& steps) {
    json array = json::array();
    for (const double step : steps) array.push_back(step);
    return array;
}

json noteArray(const NoteList& list) {
    json array = json::array();
    for (const std::uint8_t note : list) array.push_back(note);
    return array;
}

} // namespace

json encodeSequencer(const OrbelSequencer& s) {
    // Every inner pair starts with a string, which is what makes json build an object from the
    // braces and not an array. The atomic loads are separate and relaxed, so fields another thread
    // changes meanwhile may come from different moments.
    return json{{"tempo", s.tempo.load()},
                {"isEnabledButtonOn", s.isEnabledButtonOn.load()},
                {"isRunning", s.isRunning.load()},
                {"steps", s.steps.load()},
                {"gate", s.gate.load()},
                {"division", s.division.load()},
                {"destination", s.destination.load()},
                {"velocity", s.velocity.load()},
                {"isStepOn", stepArray(s.isStepOn)},
                {"stepOffset", stepArray(s.stepOffset)},
                {"currentStepIndex", s.currentStepIndex},
                {"nextStepPosition", s.nextStepPosition},
                {"nextGateEndPosition", s.nextGateEndPosition},
                {"previousStepPosition", s.previousStepPosition},
                {"previousBeatPosition", s.previousBeatPosition},
                {"heldNotes", noteArray(s.heldNotes)},
                {"sequencerNotes", noteArray(s.sequencerNotes)},
                {"resetSequencerIfNotHoldingNotes", s.resetSequencerIfNotHoldingNotes.load()}};
}

std::optional<OrbelSequencer> decodeSequencer(const json& object) {
    if (!object.is_object()) {
        VLLog(std::string("Error: the sequencer state is not a JSON object"));
        return std::nullopt;
    }
    OrbelSequencer s;
    Decoder d{object, {}};
    d.number("tempo", s.tempo);
    // This field and isRunning are read as numbers despite their names, so a JSON true or false is
    // refused.
    d.number("isEnabledButtonOn", s.isEnabledButtonOn);
    d.number("isRunning", s.isRunning);
    d.number("steps", s.steps, 1, 16);
    d.number("gate", s.gate);
    d.number("division", s.division, 0, 1);
    d.number("destination", s.destination);
    d.byte("velocity", s.velocity);
    d.stepList("isStepOn", s.isStepOn, -INFINITY, INFINITY);
    d.stepList("stepOffset", s.stepOffset, -24, 24);
    if (const json* index = d.field("currentStepIndex", &json::is_number, "a number"))
        if (const auto v = d.integer(*index, "currentStepIndex", INT64_MIN, INT64_MAX)) s.currentStepIndex = *v;
    d.number("nextStepPosition", s.nextStepPosition);
    d.number("nextGateEndPosition", s.nextGateEndPosition);
    d.number("previousStepPosition", s.previousStepPosition);
    d.number("previousBeatPosition", s.previousBeatPosition);
    d.noteList("heldNotes", s.heldNotes);
    d.noteList("sequencerNotes", s.sequencerNotes);
    if (const json* reset = d.field("resetSequencerIfNotHoldingNotes", &json::is_boolean, "a boolean"))
        s.resetSequencerIfNotHoldingNotes = reset->get<bool>();
    if (!d.reason.empty()) {
        VLLog("Error: the sequencer state cannot be decoded: " + d.reason);
        return std::nullopt;
    }
    return s;
}

std::optional<OrbelSequencer> decodeSequencer(const std::string& text) {
    // With exceptions off, malformed text gives a discarded value, which is tested first. Valid
    // JSON of another kind, such as 5, gets past that test and is refused by the object overload.
    const json object = json::parse(text, nullptr, false);
    if (object.is_discarded()) {
        VLLog(std::string("Error: the sequencer state is not JSON"));
        return std::nullopt;
    }
    return decodeSequencer(object);
}
