// Parcels as another front end wrote them into Redis: whatever decodes
// encodes back to the same bytes, and decodes again.
#include "rooms/redis/parcel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<rooms::Parcel> parcel = rooms::decode_parcel(bytes);
    if (!parcel)
        return 0;
    const std::string encoded = rooms::encode_parcel(*parcel);
    const std::optional<rooms::Parcel> again = rooms::decode_parcel(encoded);
    if (!again || rooms::encode_parcel(*again) != encoded)
        __builtin_trap();
    return 0;
}
