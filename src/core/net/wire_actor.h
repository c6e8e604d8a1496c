// An actor's side of the unreliable records: what the server packs of an
// actor into snapshots, what a client applies of a public record to the
// actors it shows, and how a received command frame becomes a queued frame.
// Free functions rather than Actor methods, so the wire layouts stay in the
// wire files.
#pragma once

#include "core/actor/actor.h"
#include "core/net/wire_records.h"
#include "engine/io/byte_reader.h"
#include "engine/io/byte_writer.h"

#include <optional>

namespace quorl {

// --- packing (server)
ActorPublicState public_state(const Actor& a);
// Appends the actor's 13-byte public record.
void pack_state(ByteWriter& b, const Actor& a);
ActorPrivateState private_state(const Actor& a);
// Appends the actor's private record (91 + 3 w bytes).
void pack_private(ByteWriter& b, const Actor& a);

// --- reading (client)
// One private record; changes nothing (the client's reconciliation applies it).
std::optional<ActorPrivateState> read_private(ByteReader& b);
// Applies a public record to the actor it names: every actor takes its
// health; a puppet (not `is_me`) also takes the exploration flag, a new
// interpolation sample at snapshot tick `tick`, its stance, sprint, slide,
// aim and a changed weapon.
void apply_public(Actor& a, const ActorPublicState& s, double tick, bool is_me);
// Reads the 12 bytes after the id byte and applies them; false (and nothing
// applied, the bytes still consumed when present) for a record that does not
// read.
bool unpack_state(Actor& a, ByteReader& b, uint8_t id, double tick, bool is_me);

// --- server input
// A received frame as the server queues it, with its message's view tick.
ActorQueuedFrame queued_frame(const CmdFrame& f, double view_tick);

}  // namespace quorl
