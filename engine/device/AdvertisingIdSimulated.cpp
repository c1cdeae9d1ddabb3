/*
 * Counts each call and plays the answer as an event dispatched on the service itself, through a
 * clock timer or directly.
 */
#include "engine/device/AdvertisingIdSimulated.h"

#include "engine/core/Run.h"
#include "engine/time/Clock.h"

namespace engine {

SimulatedAdvertisingIdService::SimulatedAdvertisingIdService() = default;
SimulatedAdvertisingIdService::~SimulatedAdvertisingIdService() = default;

void SimulatedAdvertisingIdService::start(const std::string& key) {
    ++starts_;
    startKey_ = key;
}

void SimulatedAdvertisingIdService::requestId() {
    ++requests_;
    if (!answers) return;
    run().clock().callLater(
        delayMs, [this] { answerNow(); }, std::weak_ptr<const void>(alive_));
}

void SimulatedAdvertisingIdService::answerNow() {
    ++answersSent_;
    // The fields are read now, so changes made during the delay show in the answer.
    AdvertisingIdEvent e(identifier, limitAdTracking);
    dispatchEvent(e);
}

}  // namespace engine
