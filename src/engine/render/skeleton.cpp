/*
 * Turns a JSON animation file and a text atlas into shared, read-only clips, and plays one of
 * those clips on a scene node. Loading reads both texts and the page images, checks each region
 * against its image, and copies the region's rectangle and page into the bones, so that drawing
 * needs no atlas lookup. Parse helpers return false or nothing on bad input, and the first failure
 * rejects the whole file. The player needs set_animation() to pick a clip; after that each tick
 * moves its clock, and draw() computes every bone's pose from that clock alone.
 */
#include "engine/render/skeleton.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/time_step.h"
#include "engine/render/draw_context.h"
#include "engine/render/sprite.h"
#include "engine/services/event_log.h"
#include "engine/services/files.h"

namespace engine {
namespace {

// SkeletonData::parse() refuses a file whose "version" is any other number, or is missing.
constexpr int kFormatVersion = 1;

// `page` is an index into Atlas::pages, and later into the textures passed to parse(), which must
// come in the same order.
struct AtlasRegion {
    Rect source;
    int page = 0;
};

// Pages are images; each region lies on the page named last before it.
struct Atlas {
    std::vector<std::string> pages;
    std::map<std::string, AtlasRegion, std::less<>> regions;
};

// Returns false so that bool parsers can store a reason and leave in one statement; functions with
// another result type call it and then return their own empty value. A null pError drops the
// reason.
bool fail(std::string* pError, std::string reason)
{
    if (pError)
        *pError = std::move(reason);
    return false;
}

// Reads what follows the word "region" on one line. "region king 0 64 32 48" passes, while a fifth
// number, a negative corner or a zero size is refused, because reading `extra` must fail for the
// line to be complete.
bool parse_region(std::istringstream& words, Atlas& atlas, std::string* pError, int lineNumber)
{
    std::string name;
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
    std::string extra;
    if (!(words >> name >> x >> y >> width >> height) || (words >> extra) || x < 0 || y < 0 || width <= 0 ||
        height <= 0)
        return fail(pError, "atlas line " + std::to_string(lineNumber) + ": expected region NAME X Y W H");
    if (atlas.pages.empty())
        return fail(pError, "atlas line " + std::to_string(lineNumber) + ": a region before any image");
    const Rect source{{static_cast<float>(x), static_cast<float>(y)},
                      {static_cast<float>(width), static_cast<float>(height)}};
    // The list is known not to be empty here, so the index is at least 0; after two image lines it
    // is 1.
    const int page = static_cast<int>(atlas.pages.size()) - 1;
    // emplace() keeps the first region of a name and reports the second, which makes a duplicate
    // an error instead of a silent replacement.
    const bool bAdded = atlas.regions.emplace(name, AtlasRegion{source, page}).second;
    return bAdded || fail(pError, "atlas: region " + name + " defined twice");
}

std::optional<Atlas> parse_atlas(std::string_view text, std::string* pError)
{
    Atlas atlas;
    std::istringstream lines{std::string(text)};
    std::string line;
    // Skipped lines count too, so the number in a message matches the one a text editor shows.
    for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
        std::istringstream words(line);
        std::string directive;
        if (!(words >> directive) || directive.front() == '#')
            continue;
        std::string image;
        if (directive == "image" && (words >> image)) {
            atlas.pages.push_back(std::move(image));
            continue;
        }
        // parse_region() has already stored its own reason when it fails; control then falls
        // through to the return below without replacing it.
        if (directive == "region" && parse_region(words, atlas, pError, lineNumber))
            continue;
        if (directive != "region" && directive != "image")
            fail(pError, "atlas line " + std::to_string(lineNumber) + ": unexpected \"" + directive + "\"");
        return std::nullopt;
    }
    if (atlas.pages.empty() || atlas.regions.empty()) {
        fail(pError, "atlas: needs an image and at least one region");
        return std::nullopt;
    }
    return atlas;
}

// Reads an optional number; a value of another type is an error.
bool read_number(const Json::Value& object, const char* key, float& value, std::string* pError,
                 const std::string& where)
{
    // An absent key leaves `value` as it was, which parse_keys() relies on to carry values
    // forward. `object` must already be known to be a JSON object.
    if (!object.isMember(key))
        return true;
    if (!object[key].isNumeric())
        return fail(pError, where + ": \"" + key + "\" is not a number");
    value = object[key].asFloat();
    return true;
}

bool parse_keys(const Json::Value& keys, float duration, SkeletonBone& bone, std::string* pError,
                const std::string& where)
{
    // A missing list reads as null and is refused here too, so pose_at() can count on at least one
    // key.
    if (!keys.isArray() || keys.empty())
        return fail(pError, where + ": needs a list of keys");
    // Declared outside the loop on purpose: a field that an entry leaves out keeps the value of
    // the key before it, or the default in the first key. With {t:0, x:10} and then {t:1, y:5},
    // the second key is at x 10, y 5.
    SkeletonKey key;
    for (Json::ArrayIndex i = 0; i < keys.size(); ++i) {
        const Json::Value& entry = keys[i];
        const std::string keyWhere = where + " key " + std::to_string(i);
        if (!entry.isObject() || !entry["t"].isNumeric())
            return fail(pError, keyWhere + ": needs a time \"t\"");
        // Saved before read_number() overwrites key.time with this entry's own time.
        const float previousTime = key.time;
        if (!read_number(entry, "t", key.time, pError, keyWhere) ||
            !read_number(entry, "x", key.x, pError, keyWhere) || !read_number(entry, "y", key.y, pError, keyWhere) ||
            !read_number(entry, "scale", key.scale, pError, keyWhere) ||
            !read_number(entry, "rotation", key.rotation, pError, keyWhere) ||
            !read_number(entry, "alpha", key.alpha, pError, keyWhere))
            return false;
        // Equal times are allowed and make the pose jump at that moment. The slack accepts a last
        // key that rounding puts just past the duration.
        if (key.time < 0 || key.time > duration + kTimeSlack || (i > 0 && key.time < previousTime))
            return fail(pError, keyWhere + ": times must be sorted and within the duration");
        bone.keys.push_back(key);
    }
    return true;
}

bool parse_color(const Json::Value& bone, SkeletonBone& parsed, std::string* pError, const std::string& where)
{
    // Without a colour the bone keeps its default white.
    if (!bone.isMember("color"))
        return true;
    const Json::Value& color = bone["color"];
    auto channel = [&color](Json::ArrayIndex i) {
        return color[i].isInt() && color[i].asInt() >= 0 && color[i].asInt() <= 255;
    };
    // The array and its length are tested before any channel is read, since indexing a value of
    // another type is an error in JsonCpp. [255, 128, 0] passes; 256 or 12.5 in any place does
    // not.
    if (!color.isArray() || color.size() != 3 || !channel(0) || !channel(1) || !channel(2))
        return fail(pError, where + ": \"color\" must be [r, g, b] with 0..255");
    parsed.color = {static_cast<std::uint8_t>(color[0].asInt()), static_cast<std::uint8_t>(color[1].asInt()),
                    static_cast<std::uint8_t>(color[2].asInt())};
    return true;
}

bool parse_bone(const Json::Value& bone, const Atlas& atlas, float duration, SkeletonClip& clip, std::string* pError,
                const std::string& where)
{
    if (!bone.isObject() || !bone["region"].isString())
        return fail(pError, where + ": needs a \"region\"");
    SkeletonBone parsed;
    parsed.region = bone["region"].asString();
    const auto region = atlas.regions.find(parsed.region);
    if (region == atlas.regions.end())
        return fail(pError, where + ": region " + parsed.region + " is not in the atlas");
    parsed.source = region->second.source;
    parsed.page = region->second.page;
    if (!parse_keys(bone["keys"], duration, parsed, pError, where) || !parse_color(bone, parsed, pError, where))
        return false;
    // The bone joins the clip only once its region, keys and colour have all been accepted.
    clip.bones.push_back(std::move(parsed));
    return true;
}

bool parse_clip(const std::string& name, const Json::Value& animation, const Atlas& atlas, SkeletonClip& clip,
                std::string* pError)
{
    const std::string where = "animation " + name;
    // The duration must be above zero because advance() subtracts it once per finished loop; with
    // zero the clock would never fall below the end.
    if (!animation.isObject() || !animation["duration"].isNumeric() || animation["duration"].asFloat() <= 0)
        return fail(pError, where + ": needs a positive \"duration\"");
    clip.duration = animation["duration"].asFloat();
    const Json::Value& bones = animation["bones"];
    if (!bones.isArray())
        return fail(pError, where + ": needs a list of bones");
    // List order is kept, as it is also the drawing order. An empty list is accepted and gives a
    // clip that draws nothing.
    for (Json::ArrayIndex i = 0; i < bones.size(); ++i) {
        if (!parse_bone(bones[i], atlas, clip.duration, clip, pError, where + " bone " + std::to_string(i)))
            return false;
    }
    return true;
}

std::optional<Json::Value> parse_json(std::string_view text, std::string* pError)
{
    Json::CharReaderBuilder builder;
    // newCharReader() hands ownership to the caller, so the reader is held in a unique_ptr.
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // Takes a begin and an end pointer, so the view needs no terminating zero.
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        fail(pError, "animation file: " + errors);
        return std::nullopt;
    }
    return root;
}

bool regions_fit(const Atlas& atlas, const std::vector<TexturePtr>& pages, std::string* pError)
{
    // Must come before the loop, which indexes `pages` by region and dereferences the texture. It
    // also lets draw() use a bone's page without a null check.
    if (pages.size() != atlas.pages.size() || std::find(pages.begin(), pages.end(), nullptr) != pages.end())
        return fail(pError, "atlas: needs one image per page");
    for (const auto& [name, region] : atlas.regions) {
        const Rect bounds{{}, pages[region.page]->size()};
        const Rect& source = region.source;
        // Regions have positive sizes, so testing two opposite corners covers the whole rectangle.
        if (!bounds.contains(source.origin) || !bounds.contains({source.max_x(), source.max_y()}))
            return fail(pError, "atlas: region " + name + " lies outside the image");
    }
    return true;
}

// The directory part of an asset path, with its trailing '/'.
std::string directory_of(std::string_view assetPath)
{
    // "ani/chess.atlas" gives "ani/", and a bare "chess.atlas" gives an empty string, so a page
    // name can be appended directly in both cases.
    const auto slash = assetPath.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(assetPath.substr(0, slash + 1));
}

}  // namespace

SkeletonKey pose_at(const std::vector<SkeletonKey>& keys, float time)
{
    // Besides holding the first pose, this ensures that the search below finds a key after the
    // first, so `after - 1` is valid.
    if (time <= keys.front().time)
        return keys.front();
    // Finds the first key strictly later than `time`. Where keys share a time inside the list, the
    // last of them becomes `from`, which is what makes the jump.
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](float t, const SkeletonKey& key) { return t < key.time; });
    if (after == keys.end())
        return keys.back();
    const SkeletonKey& from = *(after - 1);
    const SkeletonKey& to = *after;
    // Never divides by zero: `to` is later than `time`, and `from` is not. For keys at 1 s with x
    // 0 and at 3 s with x 10, time 1.5 gives progress 0.25 and x 2.5.
    const float progress = (time - from.time) / (to.time - from.time);
    auto lerp = [progress](float a, float b) { return a + (b - a) * progress; };
    return {time,
            lerp(from.x, to.x),
            lerp(from.y, to.y),
            lerp(from.scale, to.scale),
            lerp(from.rotation, to.rotation),
            lerp(from.alpha, to.alpha)};
}

std::shared_ptr<const SkeletonData> SkeletonData::load(std::string_view jsonPath, std::string_view atlasPath,
                                                       std::string* pError)
{
    // Holds successful loads only, so a failed pair is read again on the next call. The map shares
    // ownership, so an entry outlives its last player.
    static std::map<std::string, std::shared_ptr<const SkeletonData>> s_mapLoaded;
    // A language's copy of the atlas (its words) may come with its own image.
    const std::string atlasFile = asset_variant_of(atlasPath);
    // Uses the resolved atlas name, so each variant of an atlas gets an entry of its own.
    const std::string key = std::string(jsonPath) + '|' + atlasFile;
    if (auto found = s_mapLoaded.find(key); found != s_mapLoaded.end())
        return found->second;
    const auto jsonText = read_file(full_path_for(jsonPath));
    const auto atlasText = read_file(full_path_for(atlasFile));
    if (!jsonText || !atlasText) {
        // When both files are unreadable, the JSON path is the one named.
        fail(pError, "cannot read " + std::string(jsonText ? atlasPath : jsonPath));
        return nullptr;
    }
    // Parsed here just to learn the page names; parse() reads the same text again to build the
    // clips.
    const auto atlas = parse_atlas(*atlasText, pError);
    if (!atlas)
        return nullptr;
    // Pages are named as beside the atlas itself: a language's copy of a page
    // then stands in for it as for any other image.
    std::vector<TexturePtr> pages;
    for (const std::string& page : atlas->pages) {
        const std::string imagePath = directory_of(atlasPath) + page;
        TexturePtr image = TextureCache::shared().load(imagePath);
        if (!image) {
            fail(pError, "cannot read " + imagePath);
            return nullptr;
        }
        pages.push_back(std::move(image));
    }
    auto data = parse(*jsonText, *atlasText, std::move(pages), pError);
    if (data)
        s_mapLoaded.emplace(key, data);
    return data;
}

std::shared_ptr<const SkeletonData> SkeletonData::parse(std::string_view jsonText, std::string_view atlasText,
                                                        TexturePtr atlasImage, std::string* pError)
{
    // A null image, or an atlas that names two images, is refused by regions_fit() in the overload
    // called here.
    return parse(jsonText, atlasText, std::vector<TexturePtr>{std::move(atlasImage)}, pError);
}

std::shared_ptr<const SkeletonData> SkeletonData::parse(std::string_view jsonText, std::string_view atlasText,
                                                        std::vector<TexturePtr> pages, std::string* pError)
{
    const auto atlas = parse_atlas(atlasText, pError);
    // The atlas is settled before the JSON, since each bone looks its region up in it and copies
    // the result.
    if (!atlas || !regions_fit(*atlas, pages, pError))
        return nullptr;
    const auto root = parse_json(jsonText, pError);
    if (!root)
        return nullptr;
    if (!root->isObject() || !(*root)["version"].isInt() || (*root)["version"].asInt() != kFormatVersion) {
        fail(pError, "animation file: unsupported version");
        return nullptr;
    }
    const Json::Value& animations = (*root)["animations"];
    if (!animations.isObject()) {
        fail(pError, "animation file: needs \"animations\"");
        return nullptr;
    }
    // Filled through a non-const pointer and handed out as const, so the data no longer changes
    // once players share it.
    auto data = std::shared_ptr<SkeletonData>(new SkeletonData());
    data->m_vPages = std::move(pages);
    for (const std::string& name : animations.getMemberNames()) {
        SkeletonClip clip;
        // One bad animation discards everything read so far; a half-filled object is never
        // returned.
        if (!parse_clip(name, animations[name], *atlas, clip, pError))
            return nullptr;
        data->m_mapClips.emplace(name, std::move(clip));
    }
    return data;
}

// The pointer leads into the map and stays valid as long as the SkeletonData lives. Null means
// there is no such animation.
const SkeletonClip* SkeletonData::find(std::string_view name) const
{
    const auto found = m_mapClips.find(name);
    return found == m_mapClips.end() ? nullptr : &found->second;
}

// Names come out in the map's sorted order, not in the order of the file.
std::vector<std::string> SkeletonData::animation_names() const
{
    std::vector<std::string> vNames;
    for (const auto& [name, clip] : m_mapClips)
        vNames.push_back(name);
    return vNames;
}

// The player

std::unique_ptr<SkeletonAnimation> SkeletonAnimation::create(std::string_view jsonPath, std::string_view atlasPath,
                                                              float scale)
{
    std::string error;
    // A failed load still yields a player, only without data. The assignment below then replaces
    // the general message from create_with_data() with load()'s exact reason, or with an empty
    // string on success.
    auto player = create_with_data(SkeletonData::load(jsonPath, atlasPath, &error), scale);
    player->m_strLoadError = std::move(error);
    return player;
}

std::unique_ptr<SkeletonAnimation> SkeletonAnimation::create_with_data(std::shared_ptr<const SkeletonData> data,
                                                                       float scale)
{
    auto player = std::make_unique<SkeletonAnimation>();
    player->m_pData = std::move(data);
    player->m_fScale = scale;
    if (!player->m_pData)
        player->m_strLoadError = "no animation data";
    return player;
}

std::string SkeletonAnimation::describe() const
{
    std::string line = Node::describe();
    if (!is_loaded())
        return line + " not-loaded";
    if (!m_strAnimation.empty())
        line += " anim=" + m_strAnimation + (m_bLoop ? " loop" : " once");
    return line;
}

bool SkeletonAnimation::set_animation(int track, std::string_view name, bool bLoop)
{
    // Looks the clip up before touching any state, so a refused call leaves the current animation
    // running.
    const SkeletonClip* pClip = track == 0 && m_pData ? m_pData->find(name) : nullptr;
    if (!pClip)
        return false;
    // Points into m_pData, which this player keeps alive by sharing it.
    m_pClip = pClip;
    m_strAnimation = name;
    m_bLoop = bLoop;
    // Clearing the flag and the time restarts the clip even when the same name is already playing
    // or has ended.
    m_bFinished = false;
    m_fTime = 0;
    // Tells an advance() loop further up the call stack that its clip was replaced from inside the
    // completion handler.
    ++m_nGeneration;
    log_event("anim " + m_strAnimation);
    return true;
}

// Leaves m_fTime alone, so a player that rejoins a screen goes on from where it stopped.
void SkeletonAnimation::on_enter()
{
    // Timers stop for good when a node leaves, so the clock is wound again
    // each time the player joins a running screen.
    schedule_update([this](float dt) { advance(dt); });
}

// Moves the clock and reports each end that the step passes. A looping clip of 1 s at time 0 given
// a step of 2.5 s notifies twice and is left at 0.5 s.
void SkeletonAnimation::advance(float dt)
{
    if (!m_pClip || m_bFinished)
        return;
    m_fTime += dt;
    const std::uint64_t generation = m_nGeneration;
    // Stops once the handler has called set_animation(), so the rest of this step is not applied
    // to the new clip. The slack counts a clock that rounding leaves just short of the end as
    // having reached it.
    while (m_nGeneration == generation && m_fTime + kTimeSlack >= m_pClip->duration) {
        if (!m_bLoop) {
            // The final state is set before the handler runs, so the handler sees a finished
            // player, and anything it starts is not overwritten afterwards.
            m_fTime = m_pClip->duration;
            m_bFinished = true;
            notify_completion();
            return;
        }
        // Keeps the overshoot so that loops do not drift. Because of the slack the time may still
        // be slightly under the duration, and max() stops it from going negative.
        m_fTime = std::max(0.0f, m_fTime - m_pClip->duration);
        notify_completion();
    }
}

void SkeletonAnimation::notify_completion()
{
    // Calling an empty std::function would throw.
    if (!m_fnCompletion)
        return;
    // Copies: the handler may replace itself or start another animation.
    const CompletionHandler handler = m_fnCompletion;
    const std::string name = m_strAnimation;
    handler(name);
}

void SkeletonAnimation::draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const
{
    // A clip can only have come from m_pData, so this test also covers a player without data.
    if (!m_pClip)
        return;
    for (const SkeletonBone& bone : m_pClip->bones) {
        const SkeletonKey pose = pose_at(bone.keys, m_fTime);
        // The key's scale and the player's scale multiply: a region 100 wide at key scale 0.5 and
        // player scale 2 is drawn 100 wide.
        const Size size{bone.source.size.width * pose.scale * m_fScale, bone.source.size.height * pose.scale * m_fScale};
        // The key's offset places the bone's centre, and only the player's scale applies to it.
        // With x 10, player scale 2 and a width of 100, the rectangle runs from -30 to 70.
        const Rect local{{pose.x * m_fScale - size.width / 2, pose.y * m_fScale - size.height / 2}, size};
        context.draw_texture(*m_pData->page(bone.page), bone.source, local, nodeToWorld,
                             draw_modulation(modulate(bone.color, color()), displayedOpacity * pose.alpha),
                             pose.rotation);
    }
}

}  // namespace engine
