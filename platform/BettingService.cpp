/*
 * Holds one process-wide service pointer; the setter stores it without taking ownership.
 */
#include "BettingService.h"

namespace platform {

namespace {
BettingService* gService = nullptr;
}

BettingService* CurrentBettingService() { return gService; }
void SetBettingService(BettingService* service) { gService = service; }

}  // namespace platform
