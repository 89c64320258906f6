#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/texture.h"

namespace engine {

// One keyframe of a bone: seconds from the animation's start, offset (design
// units, y up), uniform scale, rotation (degrees, counter-clockwise), alpha.
struct SkeletonKey {
    float time = 0;
    float x = 0;
    float y = 0;
    float scale = 1;
    float rotation = 0;
    float alpha = 1;
};

// One atlas region moving through its keys.
struct SkeletonBone {
    std::string region;
    // The region's texels in its atlas page, origin top-left.
    Rect source;
    int page = 0;
    std::vector<SkeletonKey> keys;
    Color3 color = colors::kWhite;
};

struct SkeletonClip {
    float duration = 0;
    // Drawn in order, later bones on top.
    std::vector<SkeletonBone> bones;
};

// The bone's pose at `time`: linear between keys, the first key before them
// and the last after them. `keys` is sorted and not empty.
SkeletonKey pose_at(const std::vector<SkeletonKey>& keys, float time);

// The animations of an "ani/chess.json" + "ani/chess.atlas" pair (the format
// is in docs/animation-format.md), parsed once and shared by every player.
class SkeletonData {
public:
    // Reads both asset files and the atlas image; null, with the reason in
    // *pError, when anything is missing or damaged.
    static std::shared_ptr<const SkeletonData> load(std::string_view jsonPath, std::string_view atlasPath,
                                                    std::string* pError = nullptr);
    // Parses the texts of both files; `pages` are the images the atlas names,
    // in its order (each region must lie inside its own).
    static std::shared_ptr<const SkeletonData> parse(std::string_view jsonText, std::string_view atlasText,
                                                     std::vector<TexturePtr> pages, std::string* pError = nullptr);
    // The same for an atlas of one page.
    static std::shared_ptr<const SkeletonData> parse(std::string_view jsonText, std::string_view atlasText,
                                                     TexturePtr atlasImage, std::string* pError = nullptr);

    const SkeletonClip* find(std::string_view name) const;
    // Page `index` of the atlas; every bone's page exists.
    const TexturePtr& page(int index) const { return m_vPages[static_cast<std::size_t>(index)]; }
    std::vector<std::string> animation_names() const;

private:
    std::vector<TexturePtr> m_vPages;
    std::map<std::string, SkeletonClip, std::less<>> m_mapClips;
};

// Plays the named animations of a skeleton file on track 0, at a scale. A
// player whose files could not be read shows nothing and plays nothing.
class SkeletonAnimation : public Node {
public:
    using CompletionHandler = std::function<void(const std::string& animationName)>;

    static std::unique_ptr<SkeletonAnimation> create(std::string_view jsonPath, std::string_view atlasPath,
                                                     float scale = 1);
    static std::unique_ptr<SkeletonAnimation> create_with_data(std::shared_ptr<const SkeletonData> data,
                                                               float scale = 1);

    std::string_view kind() const override { return "SkeletonAnimation"; }
    std::string describe() const override;

    bool is_loaded() const { return m_pData != nullptr; }
    // Why the files could not be read; empty when they were.
    const std::string& load_error() const { return m_strLoadError; }

    // Plays `name` from its start, once or looping. Only track 0 exists:
    // another track, or an unknown name, changes nothing and returns false.
    bool set_animation(int track, std::string_view name, bool bLoop);
    // Called at the end of a played-once animation, and at the end of every
    // loop of a looping one.
    void set_completion_handler(CompletionHandler handler) { m_fnCompletion = std::move(handler); }

    const std::string& animation_name() const { return m_strAnimation; }
    bool is_looping() const { return m_bLoop; }
    float animation_time() const { return m_fTime; }
    // A played-once animation that reached its end (it holds its last pose).
    bool is_finished() const { return m_bFinished; }

protected:
    void draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const override;
    void on_enter() override;

private:
    void advance(float dt);
    void notify_completion();

    std::shared_ptr<const SkeletonData> m_pData;
    std::string m_strLoadError;
    float m_fScale = 1;
    const SkeletonClip* m_pClip = nullptr;
    std::string m_strAnimation;
    bool m_bLoop = false;
    bool m_bFinished = false;
    float m_fTime = 0;
    // Counts set_animation calls, so a completion handler that starts
    // another animation is noticed.
    std::uint64_t m_nGeneration = 0;
    CompletionHandler m_fnCompletion;
};

}  // namespace engine
