/*
 * Hands out the one shared network and its ends, each of which keeps the network alive.
 */
#include "core/net/memory_net.h"

#include "core/net/memory_transport.h"

namespace quorl {

std::shared_ptr<MemoryNet> MemoryNet::make() { return std::shared_ptr<MemoryNet>(new MemoryNet()); }

std::unique_ptr<NetTransport> MemoryNet::transport() { return std::make_unique<MemoryTransport>(shared_from_this()); }

}  // namespace quorl
