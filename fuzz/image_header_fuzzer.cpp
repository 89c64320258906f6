// Downloaded image bytes of any content: the header is read, and only an
// image within the limits of a downloaded one is decoded, at the size its
// header gave.
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/render/image.h"
#include "fuzz_support.h"

namespace {

constexpr engine::ImageLimits kLimits{512, std::int64_t{512} * 512};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<engine::ImageHeader> header = engine::read_image_header(bytes);
    const std::optional<engine::Image> image = engine::Image::decode(bytes, kLimits);
    if (!image)
        return 0;
    // A decoded image always had a header within the limits, and is its size.
    if (!header || !kLimits.admits(*header) || image->width() != header->width || image->height() != header->height)
        std::abort();
    return 0;
}
