/*
 * Fills one-cycle sample tables from waveform formulas or random steps, edits ranges of them and
 * converts them to and from JSON. The generating constructor sizes the storage, then generate()
 * turns the phase into a sample offset through phaseOffset() and overwrites every value. The
 * constructor that takes samples skips generation, and decode() builds on it so that stored values
 * come back as they were.
 */
#include "framework/Common/Internals/VLTable.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace {

// The cycle constant of the sine shapes, written to eight decimals.
constexpr double kSineCycle = 6.2831853;

// Half the positive int64 range, which leaves room to add a sample index. A power of two also
// converts to double exactly, so the comparisons in phaseOffset() are exact.
constexpr std::int64_t kPhaseOffsetLimit = std::int64_t{1} << 62;

constexpr const char* kDecodingErrorDomain = "VLTableDecodingError";

// An integer operand taken to single precision and then to double.
double viaFloat(std::int64_t value) {
    return static_cast<double>(static_cast<float>(value));
}

// One engine per thread, seeded at its first use there, so draws need no lock and successive noise
// tables continue a single sequence.
std::mt19937_64& randomSource() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

Error decodingError(std::int64_t code, const std::string& description) {
    return Error::withDescription(kDecodingErrorDomain, code, description);
}

} // namespace

// A negative count becomes 0 before the cast to size_t, which would otherwise turn it into a huge
// size.
VLTable::VLTable(VLTableType type, float phase, int count)
    : content_(static_cast<std::size_t>(count > 0 ? count : 0), 0.0f), phase_(phase), type_(type) {
    generate();
}

VLTable::VLTable(std::vector<float> content, float phase)
    : content_(std::move(content)), phase_(phase), type_(VLTableType::custom) {}

void VLTable::setPhase(float phase) {
    if (phase <= 0) {
        phase_ = 0;
    } else if (phase > 1) {
        phase_ = 1;
    } else {
        phase_ = phase;
    }
}

// A phase of 0.25 in 4096 values gives 1024. NaN is tested first because it fails both limit
// comparisons and has no defined conversion to an integer.
std::int64_t VLTable::phaseOffset() const {
    const double offset = std::trunc(static_cast<double>(phase_) * static_cast<double>(content_.size()));
    if (std::isnan(offset)) {
        return 0;
    }
    if (offset >= static_cast<double>(kPhaseOffsetLimit)) {
        return kPhaseOffsetLimit;
    }
    if (offset <= -static_cast<double>(kPhaseOffsetLimit)) {
        return -kPhaseOffsetLimit;
    }
    return static_cast<std::int64_t>(offset);
}

// The span views the table's own storage, so it must not be used after replaceRange() has changed
// the table.
std::span<const float> VLTable::range(int lower, int upper) const {
    if (lower < 0 || upper < lower || upper > count()) {
        return {};
    }
    return std::span<const float>(content_).subspan(static_cast<std::size_t>(lower),
                                                    static_cast<std::size_t>(upper - lower));
}

bool VLTable::replaceRange(int lower, int upper, std::span<const float> values) {
    if (lower < 0 || upper < lower || upper > count()) {
        return false;
    }
    // Copied first: `values` may view this table's own values.
    const std::vector<float> replacement(values.begin(), values.end());
    const auto first = content_.begin() + lower;
    content_.erase(first, content_.begin() + upper);
    // The insertion point is computed again because erase() invalidates iterators from the erased
    // position on. Replacing 2..<4 of 8 values by three leaves 9, and an empty range inserts
    // without removing.
    content_.insert(content_.begin() + lower, replacement.begin(), replacement.end());
    return true;
}

void VLTable::generate() {
    const auto n = static_cast<std::int64_t>(content_.size());
    // An empty table must stop here, since the remainder by n below would divide by zero.
    if (n == 0) {
        return;
    }
    const std::int64_t o = phaseOffset();
    const std::int64_t h = n / 2;
    const auto nf = static_cast<float>(n);
    const double nd = viaFloat(n);

    if (type_ == VLTableType::noise) {
        std::mt19937_64& engine = randomSource();
        // Draws map linearly onto -1...1: 0 gives -1, 2^23 gives 0 and 2^24 gives 1.
        std::uniform_int_distribution<std::int64_t> valueDraw(0, std::int64_t{1} << 24);
        std::uniform_int_distribution<std::int64_t> holdDraw(50, 256);
        std::int64_t i = 0;
        while (i < n) {
            const std::int64_t r = valueDraw(engine);
            const float v = r == (std::int64_t{1} << 24) ? 1.0f : static_cast<float>(r) * 0x1p-24f * 2.0f - 1.0f;
            // Each value is held for 50 to 256 samples, so 4096 samples take between 16 and 82
            // draws. The last run is cut at the table's end, and the phase plays no part.
            const std::int64_t hold = holdDraw(engine);
            for (std::int64_t k = 0; k < hold && i < n; ++k, ++i) {
                content_[static_cast<std::size_t>(i)] = v;
            }
        }
        return;
    }

    for (std::int64_t i = 0; i < n; ++i) {
        // Position within the cycle, with the sign of i + o (truncated remainder).
        const std::int64_t x = (i + o) % n;
        const auto xf = static_cast<float>(x);
        float value = 0;
        switch (type_) {
        case VLTableType::sine:
            // The unwrapped i + o is enough because sine is periodic: with n = 8 and o = 2 the
            // first value is about 1.
            value = static_cast<float>(std::sin(kSineCycle * viaFloat(i + o) / nd));
            break;
        case VLTableType::triangle: {
            // With n = 8 and no offset, s is 0.5 and the values rise from -1 at x = 0 to 1 at x =
            // 4, then fall to -0.5 at x = 7.
            const float s = 4.0f / nf;
            value = x < h ? s * xf - 1.0f : 3.0f - s * xf;
            break;
        }
        case VLTableType::square:
            value = x < h ? -1.0f : 1.0f;
            break;
        case VLTableType::sawtooth:
            // With n = 8 and no offset this climbs from -1 to 0.75; the value 1 is left out
            // because the next cycle restarts at -1.
            value = static_cast<float>(2.0 * viaFloat(x) / nd - 1.0);
            break;
        case VLTableType::reverseSawtooth:
            value = static_cast<float>(1.0 - 2.0 * viaFloat(x) / nd);
            break;
        case VLTableType::positiveSine:
            value = static_cast<float>(0.5 * std::sin(kSineCycle * viaFloat(i + o) / nd) + 0.5);
            break;
        case VLTableType::positiveTriangle: {
            const float s = 2.0f / nf;
            value = x < h ? s * xf : 2.0f - s * xf;
            break;
        }
        case VLTableType::positiveSquare:
            value = x < h ? 0.0f : 1.0f;
            break;
        case VLTableType::positiveSawtooth:
            value = xf / nf;
            break;
        case VLTableType::positiveReverseSawtooth:
            value = 1.0f - xf / nf;
            break;
        // Noise has already returned above and is listed to complete the switch.
        case VLTableType::zero:
        case VLTableType::custom:
        case VLTableType::noise:
            value = 0;
            break;
        }
        content_[static_cast<std::size_t>(i)] = value;
    }
}

void VLTable::encode(nlohmann::json& to) const {
    to = nlohmann::json::object();
    to["content"] = content_;
    to["phase"] = phase_;
    to["type"] = VLTableTypeRawValue(type_);
}

// Keys are checked in the order content, phase, type, and no table is built until all pass. Error
// codes: 1 for a non-object, 2 for a missing key, 3 for a wrong kind of value, 4 for an unknown
// type.
std::expected<std::shared_ptr<VLTable>, Error> VLTable::decode(const nlohmann::json& from) {
    if (!from.is_object()) {
        return std::unexpected(decodingError(1, "a stored table must be a keyed container"));
    }
    const auto content = from.find("content");
    if (content == from.end()) {
        return std::unexpected(decodingError(2, "a stored table has no \"content\""));
    }
    if (!content->is_array()) {
        return std::unexpected(decodingError(3, "the \"content\" of a stored table is not a list of numbers"));
    }
    std::vector<float> values;
    values.reserve(content->size());
    for (const nlohmann::json& element : *content) {
        if (!element.is_number()) {
            return std::unexpected(decodingError(3, "the \"content\" of a stored table is not a list of numbers"));
        }
        values.push_back(element.get<float>());
    }
    const auto phase = from.find("phase");
    if (phase == from.end()) {
        return std::unexpected(decodingError(2, "a stored table has no \"phase\""));
    }
    if (!phase->is_number()) {
        return std::unexpected(decodingError(3, "the \"phase\" of a stored table is not a number"));
    }
    const auto type = from.find("type");
    if (type == from.end()) {
        return std::unexpected(decodingError(2, "a stored table has no \"type\""));
    }
    if (!type->is_number_integer()) {
        return std::unexpected(decodingError(3, "the \"type\" of a stored table is not an integer"));
    }
    // Unsigned values above 12, the highest raw value, are refused before the signed conversion,
    // so the result never depends on how a huge number would wrap. A new table type must raise
    // this bound too.
    const std::optional<VLTableType> tableType =
        type->is_number_unsigned() && type->get<std::uint64_t>() > 12
            ? std::nullopt
            : VLTableTypeFromRawValue(type->get<std::int64_t>());
    if (!tableType) {
        return std::unexpected(decodingError(4, "the \"type\" of a stored table is not a table type: " + type->dump()));
    }
    // This constructor marks the table custom, so the stored type is put back afterwards; the
    // generating constructor would overwrite the samples.
    auto table = std::make_shared<VLTable>(std::move(values), phase->get<float>());
    table->type_ = *tableType;
    return table;
}
