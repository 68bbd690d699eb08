#include "platform/system/headless.h"

#include <atomic>

namespace {
std::atomic<bool> s_headless{false};
}  // namespace

void Platform_SelectHeadless(bool headless) { s_headless.store(headless); }
bool Platform_HeadlessSelected() { return s_headless.load(); }
