// One end of a MemoryNet (see memory_net.h).
#pragma once

#include "core/net/net_transport.h"

#include <deque>
#include <map>
#include <memory>

namespace quorl {

class MemoryNet;

class MemoryTransport : public NetTransport {
 public:
  explicit MemoryTransport(std::shared_ptr<MemoryNet> net);
  ~MemoryTransport() override;
  MemoryTransport(const MemoryTransport&) = delete;
  MemoryTransport& operator=(const MemoryTransport&) = delete;

  int listen(int port, int max_clients) override;
  int connect(const std::string& ip, int port, uint32_t* conn) override;
  void close() override;
  bool is_open() const override { return _open; }

  bool send(uint32_t conn, const std::vector<uint8_t>& data, bool reliable) override;
  void service(std::vector<Event>& out) override;

  void disconnect(uint32_t conn) override;
  State state(uint32_t conn) const override;

  // The port a server end listens on, or 0.
  int port() const { return _port; }

 private:
  struct Link {
    MemoryTransport* remote = nullptr;  // set while up and the far end is there
    uint32_t remote_conn = 0;
    bool up = false;
    bool ended = false;
  };
  // A note from another end; `from` is only read for REQUEST and ACCEPT,
  // which an end takes back from every inbox when it closes.
  struct Note {
    enum class Kind { REQUEST, ACCEPT, PACKET, END, LOCAL_END };
    Kind kind = Kind::PACKET;
    uint32_t conn = 0;       // the receiver's connection
    uint32_t from_conn = 0;  // the sender's connection
    MemoryTransport* from = nullptr;
    bool reliable = false;
    std::vector<uint8_t> data;
  };

  void _end_remote(Link& link);
  void _take_back_notes(uint32_t only_conn);
  size_t _links_up() const;

  std::shared_ptr<MemoryNet> _net;
  bool _open = false;
  bool _server = false;
  int _port = 0;
  int _max_clients = 0;
  uint32_t _next_conn = 1;
  std::map<uint32_t, Link> _links;
  std::deque<Note> _inbox;
};

}  // namespace quorl
