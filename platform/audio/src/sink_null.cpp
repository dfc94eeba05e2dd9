/*
 * Discards sound by reporting each write as played at once, without any pacing.
 */
#include "sink.h"

namespace velm::audio {
namespace {

class NullSink final : public Sink {
public:
    bool write(const BYTE*, size_t) override { return true; }
};

} // namespace

std::unique_ptr<Sink> make_null_sink() {
    return std::make_unique<NullSink>();
}

} // namespace velm::audio
