// The default sleep of the protocol code.
#include "platform/serial/serialport.h"

#include <chrono>
#include <thread>

namespace serial {

void TSerialHooks::SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace serial
