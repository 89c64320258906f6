/*
 * Turns messages into length-prefixed binary frames and back. Writer and Reader offer the same
 * call operators, one per field type, and the fields() overloads walk each record through either
 * of them, so both directions share one field order. Encoding writes a kind byte taken from the
 * variant index, then the fields, then the header. Decoding maps the kind byte back to an
 * alternative through a table, reads its fields, and accepts the result only if the body was used
 * up exactly.
 */
#include "rooms/protocol.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace rooms {
namespace {

// The kind byte of alternative i of each message variant.
constexpr std::uint8_t kClientKindBase = 0x01;
// Kinds follow the order of the variant, so Welcome is 0x81 and Pong 0x88. Inserting or reordering
// alternatives changes the kinds of later messages on the wire.
constexpr std::uint8_t kServerKindBase = 0x81;
// Only a first reservation; longer frames grow as usual.
constexpr std::size_t kTypicalFrameBytes = 64;
// The largest value a 16-bit prefix can hold, used for byte lengths and for item counts alike.
constexpr std::size_t kMaxFieldLength = std::numeric_limits<std::uint16_t>::max();

// Builds one frame by appending fields. Overload resolution picks the encoding: exact types such
// as int or std::string win over the templates, and the Record template takes the structs.
class Writer {
public:
    // The header's place is kept at the front and filled in by finish().
    Writer()
    {
        m_vBytes.reserve(kTypicalFrameBytes);
        m_vBytes.resize(kFrameHeaderBytes);
    }

    std::vector<std::uint8_t> m_vBytes;

    void operator()(std::uint8_t value) { m_vBytes.push_back(value); }
    void operator()(bool value) { m_vBytes.push_back(value ? 1 : 0); }
    void operator()(JoinKind value) { m_vBytes.push_back(static_cast<std::uint8_t>(value)); }
    // The cast keeps the bit pattern of negative values: -1 becomes four 0xFF bytes, which Reader
    // turns back into -1.
    void operator()(int value) { put_u32(static_cast<std::uint32_t>(value)); }
    void operator()(std::string& text) { put_bytes(text); }
    void operator()(std::vector<std::uint8_t>& bytes) { put_bytes(bytes); }
    template <typename Item>
    void operator()(std::vector<Item>& items)
    {
        // The same capped count is written and looped over, so the prefix agrees with the items
        // that follow.
        const std::size_t count = std::min(items.size(), kMaxFieldLength);
        put_u16(count);
        for (std::size_t i = 0; i < count; ++i)
            (*this)(items[i]);
    }
    void operator()(Properties& properties)
    {
        const std::size_t count = std::min(properties.size(), kMaxFieldLength);
        put_u16(count);
        auto entry = properties.begin();
        for (std::size_t i = 0; i < count; ++i, ++entry) {
            // A copy is needed because map keys are const, and the string overload takes a
            // non-const reference.
            std::string name = entry->first;
            (*this)(name);
            (*this)(static_cast<int>(entry->second));
        }
    }
    template <typename Record>
    void operator()(Record& record)
    {
        // Nested records come back through this operator. The fields() overloads stand further
        // down and are found when the template is instantiated, through the namespace of the
        // archive type.
        fields(*this, record);
    }

    // Call it once, last: it moves the buffer out. The length leaves out the header, so a Pong,
    // whose body is its kind byte alone, gets the header 00 00 00 01.
    std::vector<std::uint8_t> finish()
    {
        const std::size_t length = m_vBytes.size() - kFrameHeaderBytes;
        for (std::size_t i = 0; i < kFrameHeaderBytes; ++i)
            m_vBytes[i] = static_cast<std::uint8_t>(length >> (8 * (kFrameHeaderBytes - 1 - i)));
        return std::move(m_vBytes);
    }

private:
    // Keeps just the low 16 bits, so callers cap the value first; 300 is written as 01 2C.
    void put_u16(std::size_t value)
    {
        m_vBytes.push_back(static_cast<std::uint8_t>(value >> 8));
        m_vBytes.push_back(static_cast<std::uint8_t>(value));
    }
    void put_u32(std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_vBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    template <typename Bytes>
    void put_bytes(const Bytes& bytes)
    {
        const std::size_t length = std::min(bytes.size(), kMaxFieldLength);
        put_u16(length);
        m_vBytes.insert(m_vBytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    }
};

// Reads fields in order; once a field does not fit, every later read fails
// too and the message is dropped as a whole.
class Reader {
public:
    // Holds a view, so the body must outlive the reader; decoded strings and byte vectors are
    // copies.
    explicit Reader(std::span<const std::uint8_t> bytes) : m_Bytes(bytes) {}

    bool m_bFailed = false;

    void operator()(std::uint8_t& value) { value = static_cast<std::uint8_t>(take(1)); }
    void operator()(bool& value)
    {
        const std::uint32_t raw = take(1);
        // Only 0 and 1 are booleans on the wire; a 2 fails the whole message.
        m_bFailed |= raw > 1;
        value = raw == 1;
    }
    void operator()(JoinKind& value)
    {
        const std::uint32_t raw = take(1);
        // The bound is the last enumerator, so a 3 fails. A kind added after it needs this line
        // changed.
        m_bFailed |= raw > static_cast<std::uint32_t>(JoinKind::RandomOrCreate);
        value = static_cast<JoinKind>(raw);
    }
    void operator()(int& value) { value = static_cast<std::int32_t>(take(4)); }
    void operator()(std::string& text) { text = take_bytes<std::string>(); }
    void operator()(std::vector<std::uint8_t>& bytes) { bytes = take_bytes<std::vector<std::uint8_t>>(); }
    template <typename Item>
    void operator()(std::vector<Item>& items)
    {
        const std::uint32_t count = take(2);
        items.clear();
        // Nothing is reserved from the announced count, and the loop stops at the first failed
        // read, so a count of 65535 in a short body ends early.
        for (std::uint32_t i = 0; i < count && !m_bFailed; ++i)
            (*this)(items.emplace_back());
    }
    void operator()(Properties& properties)
    {
        const std::uint32_t count = take(2);
        properties.clear();
        for (std::uint32_t i = 0; i < count && !m_bFailed; ++i) {
            std::string name;
            int value = 0;
            (*this)(name);
            (*this)(value);
            // A repeated name keeps its last value.
            properties[name] = value;
        }
    }
    template <typename Record>
    void operator()(Record& record)
    {
        fields(*this, record);
    }

    bool finished_cleanly() const { return !m_bFailed && m_nOffset == m_Bytes.size(); }

private:
    std::uint32_t take(std::size_t width)
    {
        // Failure is sticky and yields 0 without moving the offset, so callers need no check after
        // each field. The offset never passes the size, so the subtraction cannot wrap.
        if (m_bFailed || m_Bytes.size() - m_nOffset < width) {
            m_bFailed = true;
            return 0;
        }
        std::uint32_t value = 0;
        // The most significant byte comes first: 01 2C gives (1 << 8) | 44 = 300. Widths above 4
        // would not fit the result.
        for (std::size_t i = 0; i < width; ++i)
            value = (value << 8) | m_Bytes[m_nOffset++];
        return value;
    }
    template <typename Bytes>
    Bytes take_bytes()
    {
        const std::size_t length = take(2);
        // Checked before the iterators are formed: a prefix of 5 with 3 bytes left fails and
        // returns an empty value.
        if (m_bFailed || m_Bytes.size() - m_nOffset < length) {
            m_bFailed = true;
            return {};
        }
        const auto first = m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_nOffset);
        m_nOffset += length;
        return Bytes(first, first + static_cast<std::ptrdiff_t>(length));
    }

    std::span<const std::uint8_t> m_Bytes;
    std::size_t m_nOffset = 0;
};

// The fields of every record, in wire order; one list serves both directions.
template <typename Archive>
void fields(Archive& a, JoinRandomRequest& r)
{
    // The comma operator runs from left to right, so this order is the wire format; swapping two
    // fields breaks exchange with peers using the old order.
    a(r.expectedProperties), a(r.maxPlayers), a(r.lobbyName), a(r.lobbyType), a(r.sqlFilter);
}
template <typename Archive>
void fields(Archive& a, RoomOptions& r)
{
    a(r.visible), a(r.open), a(r.maxPlayers), a(r.customProperties), a(r.listedProperties), a(r.lobbyName),
        a(r.lobbyType);
}
template <typename Archive>
void fields(Archive& a, Player& r)
{
    a(r.number), a(r.name), a(r.isMasterClient);
}
template <typename Archive>
void fields(Archive& a, RoomState& r)
{
    a(r.name), a(r.maxPlayers), a(r.properties), a(r.players), a(r.masterNumber);
}
template <typename Archive>
void fields(Archive& a, Hello& r)
{
    a(r.appId), a(r.appVersion), a(r.userId), a(r.userName);
}
template <typename Archive>
void fields(Archive& a, Join& r)
{
    // All four fields travel for each kind, even those the kind does not use, so decoding needs no
    // branch.
    a(r.kind), a(r.request), a(r.roomName), a(r.options);
}
// No fields means the body is the kind byte alone; one extra byte makes decoding fail.
template <typename Archive>
void fields(Archive&, Leave&) {}
template <typename Archive>
void fields(Archive& a, RaiseEvent& r)
{
    a(r.code), a(r.content);
}
template <typename Archive>
void fields(Archive&, Ping&) {}
template <typename Archive>
void fields(Archive& a, Welcome& r)
{
    a(r.errorCode), a(r.playerNumber), a(r.message);
}
template <typename Archive>
void fields(Archive& a, JoinResult& r)
{
    a(r.kind), a(r.errorCode), a(r.message), a(r.room);
}
template <typename Archive>
void fields(Archive& a, PlayerJoined& r)
{
    a(r.player);
}
template <typename Archive>
void fields(Archive& a, PlayerLeft& r)
{
    a(r.playerNumber), a(r.masterNumber);
}
template <typename Archive>
void fields(Archive& a, LeaveResult& r)
{
    a(r.errorCode), a(r.message);
}
template <typename Archive>
void fields(Archive& a, Event& r)
{
    a(r.senderNumber), a(r.code), a(r.content);
}
template <typename Archive>
void fields(Archive& a, ErrorReply& r)
{
    a(r.errorCode), a(r.message);
}
template <typename Archive>
void fields(Archive&, Pong&) {}

template <typename Message>
std::vector<std::uint8_t> encode(const Message& message, std::uint8_t kindBase)
{
    Writer writer;
    // The sum is the kind byte: Event has index 5 among server messages, so it is sent as 0x86.
    writer(static_cast<std::uint8_t>(kindBase + message.index()));
    // The writer only reads; the field lists are shared with the reader.
    std::visit([&](const auto& alternative) { writer(const_cast<std::decay_t<decltype(alternative)>&>(alternative)); },
               message);
    return writer.finish();
}

template <typename Message, std::size_t Index>
std::optional<Message> decode_as(Reader& reader)
{
    std::variant_alternative_t<Index, Message> alternative;
    reader(alternative);
    if (!reader.finished_cleanly())
        return std::nullopt;
    return Message(std::move(alternative));
}

template <typename Message, std::size_t... Index>
std::optional<Message> decode(std::span<const std::uint8_t> body, std::uint8_t kindBase,
                              std::index_sequence<Index...>)
{
    using Decoder = std::optional<Message> (*)(Reader&);
    // One decoder per alternative, in variant order, so the run-time kind can select a
    // compile-time type.
    static constexpr std::array<Decoder, sizeof...(Index)> kDecoders = {&decode_as<Message, Index>...};
    // For client messages, 0x05 selects index 4, Ping, while 0x06 gives 5 and is refused. A server
    // kind such as 0x81 is also out of range there.
    if (body.empty() || body[0] < kindBase || body[0] - kindBase >= static_cast<int>(kDecoders.size()))
        return std::nullopt;
    Reader reader(body.subspan(1));
    return kDecoders[body[0] - kindBase](reader);
}

}  // namespace

std::vector<std::uint8_t> encode_frame(const ClientMessage& message)
{
    return encode(message, kClientKindBase);
}

std::vector<std::uint8_t> encode_frame(const ServerMessage& message)
{
    return encode(message, kServerKindBase);
}

std::optional<std::size_t> read_frame_length(std::span<const std::uint8_t, kFrameHeaderBytes> header)
{
    // The header 00 00 40 00 gives 16384, which is still accepted; 00 00 40 01 is not. Zero is
    // refused because a body has at least its kind byte.
    std::size_t length = 0;
    for (const std::uint8_t byte : header)
        length = (length << 8) | byte;
    if (length == 0 || length > kMaxFrameBytes)
        return std::nullopt;
    return length;
}

std::optional<ClientMessage> decode_client_message(std::span<const std::uint8_t> body)
{
    // The index sequence comes from the variant's size, so a new alternative extends the table by
    // itself but still needs a fields() overload.
    return decode<ClientMessage>(body, kClientKindBase, std::make_index_sequence<std::variant_size_v<ClientMessage>>());
}

std::optional<ServerMessage> decode_server_message(std::span<const std::uint8_t> body)
{
    return decode<ServerMessage>(body, kServerKindBase, std::make_index_sequence<std::variant_size_v<ServerMessage>>());
}

}  // namespace rooms
