/*
 * Guards one process-wide reference count with a mutex, so only its steps from 0 to 1 and from 1
 * to 0 reach ENet.
 */
#include "engine/net/enet_library.h"

#include <enet/enet.h>

#include <mutex>

namespace quorl {

namespace {
std::mutex g_mutex;
int g_refs = 0;
}  // namespace

bool EnetLibrary::acquire() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A failed start leaves the count at 0, so the next acquire tries again.
  if (g_refs == 0 && enet_initialize() != 0) return false;
  ++g_refs;
  return true;
}

void EnetLibrary::release() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_refs == 0) return;
  if (--g_refs == 0) enet_deinitialize();
}

int EnetLibrary::references() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_refs;
}

}  // namespace quorl
