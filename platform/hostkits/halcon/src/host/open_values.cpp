// The open operator's values, over the interface's defaults, into the instance record.
#include "open_values.h"

#include <cstring>

namespace velm::halconhost {
namespace {

// Turns an entry of the interface's defaults table into a Value, so that defaults and the
// operator's own values pass through the same checks. A type that is neither integer nor double is
// read as a text, and a null text becomes an empty one.
Value value_of(const Hcpar& par) {
    switch (par.type) {
    case HACQ_PAR_INT:
        return par.par.l;
    case HACQ_PAR_DOUBLE:
        return par.par.d;
    default:
        return std::string(par.par.s ? par.par.s : "");
    }
}

// Looks at the value alone, not at the field it is meant for: "default" in an integer field such
// as the width also takes the default. A double never does, so a gain of -1.0 is kept while the
// integer -1 is replaced.
bool takes_default(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        return *text == "default";
    if (const auto* number = std::get_if<int64_t>(&value))
        return *number == -1;
    return false;
}

bool to_int(const Value& value, int32_t& out) {
    const auto* number = std::get_if<int64_t>(&value);
    // The range is checked before the cast, so 2147483648 is refused instead of turning into
    // another number. A double is refused too, even a whole one.
    if (!number || *number < INT32_MIN || *number > INT32_MAX)
        return false;
    out = int32_t(*number);
    return true;
}

// An integer is welcome where a double is wanted, so a gain given as 1 becomes 1.0. The other
// direction is refused by to_int.
bool to_double(const Value& value, double& out) {
    if (const auto* number = std::get_if<int64_t>(&value)) {
        out = double(*number);
        return true;
    }
    if (const auto* number = std::get_if<double>(&value)) {
        out = *number;
        return true;
    }
    return false;
}

// The text into the host's storage of the instance, which the field then points to.
template <size_t N> bool to_text(const Value& value, char (&storage)[N], const char*& field) {
    const auto* text = std::get_if<std::string>(&value);
    // The longest text that fits has N - 1 characters, as the last place is needed for the
    // terminating zero.
    if (!text || text->size() >= N)
        return false;
    // The terminating zero is copied as well. Because the field points into this very record, a
    // plain copy of the record would still point at the first one's storage.
    std::memcpy(storage, text->c_str(), text->size() + 1);
    field = storage;
    return true;
}

} // namespace

HAcqErr fill_instance(HAcqInstance& instance, const OpenParams& params, const Hcpar* defaults) {
    std::array<Value, HACQ_NUM_DEFAULTS> v;
    // Both lists use the HACQ_DEF_ positions as index, so defaults must hold at least
    // HACQ_NUM_DEFAULTS entries.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = takes_default(params.values[i]) ? value_of(defaults[i]) : params.values[i];
    auto& host = instance.host;
    // The chain stops at the first value that does not fit. Fields before it are written by then,
    // so after HACQ_ERR_PARAMETER the record is partly filled.
    const bool ok = to_int(v[HACQ_DEF_HORIZONTAL_RESOLUTION], host.horizontal_resolution) &&
                    to_int(v[HACQ_DEF_VERTICAL_RESOLUTION], host.vertical_resolution) &&
                    to_int(v[HACQ_DEF_IMAGE_WIDTH], instance.width) &&
                    to_int(v[HACQ_DEF_IMAGE_HEIGHT], instance.height) &&
                    to_int(v[HACQ_DEF_START_ROW], host.start_row) &&
                    to_int(v[HACQ_DEF_START_COLUMN], host.start_column) &&
                    to_int(v[HACQ_DEF_FIELD], host.field) &&
                    to_int(v[HACQ_DEF_BITS_PER_CHANNEL], instance.bits_per_channel) &&
                    to_text(v[HACQ_DEF_COLOR_SPACE], host.color_space, instance.color_space) &&
                    to_double(v[HACQ_DEF_GAIN], instance.gain) &&
                    to_int(v[HACQ_DEF_EXTERNAL_TRIGGER], instance.external_trigger) &&
                    to_text(v[HACQ_DEF_CAMERA_TYPE], host.camera_type, instance.camera_type) &&
                    to_text(v[HACQ_DEF_DEVICE], host.device, instance.device) &&
                    to_int(v[HACQ_DEF_PORT], instance.port) &&
                    to_int(v[HACQ_DEF_LINE_IN], instance.line_in);
    return ok ? HACQ_OK : HACQ_ERR_PARAMETER;
}

} // namespace velm::halconhost
