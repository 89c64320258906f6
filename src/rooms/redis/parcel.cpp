/*
 * Packs a server message and its routing fields into one byte string, and unpacks it again. The
 * head goes through the same archives as the protocol's records, and the message through the
 * protocol's own encoder and decoder. The message comes last and carries no length: it runs to the
 * end of the string.
 */
#include "rooms/redis/parcel.h"

#include "rooms/wire.h"

#include <span>
#include <vector>

namespace rooms {
namespace {

// The fields before the message.
struct ParcelHead {
    int recipient = 0;
    std::string roomKey;
    std::string frontEnd;
};

}  // namespace

namespace wire {

template <typename Archive>
void fields(Archive& a, ParcelHead& r)
{
    a(r.recipient), a(r.roomKey), a(r.frontEnd);
}

}  // namespace wire

std::string encode_parcel(const Parcel& parcel)
{
    ParcelHead head{parcel.recipient, parcel.roomKey, parcel.frontEnd};
    wire::Writer writer;
    writer(head);
    std::vector<std::uint8_t> bytes = writer.take();
    const std::vector<std::uint8_t> frame = encode_frame(parcel.message);
    // Skips the frame's length header.
    bytes.insert(bytes.end(), frame.begin() + kFrameHeaderBytes, frame.end());
    return std::string(bytes.begin(), bytes.end());
}

std::optional<Parcel> decode_parcel(std::string_view bytes)
{
    wire::Reader reader(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ParcelHead head;
    reader(head);
    // Only a failed read counts here, since the message's bytes are still unread.
    if (reader.failed())
        return std::nullopt;
    // Takes all that is left, so stray bytes after the message refuse the whole parcel.
    std::optional<ServerMessage> message = decode_server_message(reader.rest());
    if (!message)
        return std::nullopt;
    return Parcel{head.recipient, std::move(head.roomKey), std::move(head.frontEnd), std::move(*message)};
}

}  // namespace rooms
