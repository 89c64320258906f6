#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/geometry.h"
#include "engine/render/image.h"

namespace engine {

// An image ready to be drawn, shared by every sprite that shows it. The
// pixels never change; renderers keep their own copy per texture.
class Texture : public std::enable_shared_from_this<Texture> {
public:
    static std::shared_ptr<Texture> create(Image image, std::string source = {});

    int width() const { return m_Image.width(); }
    int height() const { return m_Image.height(); }
    Size size() const { return {static_cast<float>(width()), static_cast<float>(height())}; }
    const Image& image() const { return m_Image; }
    bool is_opaque() const { return m_bOpaque; }
    // Unique for the process, never reused.
    std::uint64_t id() const { return m_nId; }
    // The asset path it came from, or a description ("grey of ...", "text").
    const std::string& source() const { return m_strSource; }

private:
    Texture(Image image, std::string source);

    Image m_Image;
    std::string m_strSource;
    std::uint64_t m_nId = 0;
    bool m_bOpaque = false;
};

using TexturePtr = std::shared_ptr<const Texture>;

// Per-language copies of assets: while a variant folder such as "lang/de" is
// set, an asset found on the search path as "FOLDER/PATH" is used in place of
// "PATH", and "PATH" itself stays the fallback. Any thread may set it; an
// empty folder switches variants off.
void set_asset_variant_folder(std::string folder);
// The path to load for `assetPath`: its variant when that file exists, else
// `assetPath` itself.
std::string asset_variant_of(std::string_view assetPath);

// Textures by asset path, loaded once and kept; main thread only.
class TextureCache {
public:
    static TextureCache& shared();

    // The texture of the asset at `assetPath` (its variant when one exists,
    // looked up on the asset search path); null when it is missing or cannot
    // be decoded.
    TexturePtr load(std::string_view assetPath);
    // A greyscale copy of `texture`, made once per texture.
    TexturePtr greyscale_of(const TexturePtr& texture);

private:
    std::unordered_map<std::string, TexturePtr> m_mapByPath;
    std::unordered_map<std::uint64_t, TexturePtr> m_mapGreyById;
};

}  // namespace engine
