/*
 * Finds, decodes and keeps textures by asset path. A load first swaps the path for its variant
 * when that file exists, and the resulting path is the cache key, so after a change of folder
 * later loads use other entries while the old ones stay. Greyscale copies sit in a second map
 * under the id of the texture they were made from. A mutex guards the folder, but not the maps or
 * the id counter.
 */
#include "engine/render/texture.h"

#include <mutex>

#include "engine/services/files.h"

namespace engine {
namespace {

std::uint64_t g_nNextTextureId = 0;

struct VariantState {
    std::mutex mutex;
    std::string folder;
};

VariantState& variant_state()
{
    static VariantState state;
    return state;
}

std::string variant_folder()
{
    VariantState& state = variant_state();
    const std::lock_guard lock(state.mutex);
    return state.folder;
}

}  // namespace

void set_asset_variant_folder(std::string folder)
{
    // asset_variant_of adds its own slash, so "lang/de/" is stored as "lang/de"; "/" ends up empty
    // and switches variants off.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    VariantState& state = variant_state();
    const std::lock_guard lock(state.mutex);
    state.folder = std::move(folder);
}

std::string asset_variant_of(std::string_view assetPath)
{
    // Works on a copy, so the lock is not held during the file lookup.
    const std::string folder = variant_folder();
    if (folder.empty() || assetPath.empty() || assetPath.front() == '/')
        return std::string(assetPath);
    std::string variant = folder + '/' + std::string(assetPath);
    // full_path_for answers a longer path only when it found the file.
    if (full_path_for(variant).size() > variant.size())
        return variant;
    return std::string(assetPath);
}

// The counter is raised before use, so the first id is 1.
Texture::Texture(Image image, std::string source)
    : m_Image(std::move(image)), m_strSource(std::move(source)), m_nId(++g_nNextTextureId),
      m_bOpaque(m_Image.is_opaque())
{
}

std::shared_ptr<Texture> Texture::create(Image image, std::string source)
{
    return std::shared_ptr<Texture>(new Texture(std::move(image), std::move(source)));
}

TextureCache& TextureCache::shared()
{
    static TextureCache cache;
    return cache;
}

TexturePtr TextureCache::load(std::string_view assetPath)
{
    const std::string key = asset_variant_of(assetPath);
    if (auto found = m_mapByPath.find(key); found != m_mapByPath.end())
        return found->second;
    auto image = Image::load(full_path_for(key));
    // A failure is not remembered: the next load of the same path tries the file again.
    if (!image || image->is_empty())
        return nullptr;
    TexturePtr texture = Texture::create(std::move(*image), key);
    m_mapByPath.emplace(key, texture);
    return texture;
}

TexturePtr TextureCache::greyscale_of(const TexturePtr& texture)
{
    if (!texture)
        return nullptr;
    if (auto found = m_mapGreyById.find(texture->id()); found != m_mapGreyById.end())
        return found->second;
    TexturePtr grey = Texture::create(texture->image().greyscale(), "grey of " + texture->source());
    m_mapGreyById.emplace(texture->id(), grey);
    return grey;
}

}  // namespace engine
