// The window backend: a resizable SDL window drawn through an SDL_Renderer
// (accelerated where the machine has it), which also reports the window's
// events.
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"
#include "engine/services/quiet_output.h"

namespace engine {
namespace {

// Textures are uploaded in the usual output format so that blits need no
// conversion.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ARGB8888;

SDL_Rect outer_pixels(const PixelRect& r)
{
    const int left = static_cast<int>(std::floor(r.x));
    const int top = static_cast<int>(std::floor(r.y));
    return {left, top, static_cast<int>(std::ceil(r.x + r.width)) - left,
            static_cast<int>(std::ceil(r.y + r.height)) - top};
}

// Widens a cropped source span to whole texels and the destination span with
// it, so that the texels keep their place; the clip rectangle trims the rest.
void snap_span(float sourceStart, float sourceLength, int textureLength, float& destStart, float& destLength,
               int& texelStart, int& texelLength, bool bFlipped)
{
    // The small tolerance absorbs float error: a start of 9.9995 still counts as texel 10 instead
    // of pulling in texel 9. Both ends are clamped to the texture.
    const int first = std::max(0, static_cast<int>(std::floor(sourceStart + 1e-3f)));
    const int last = std::min(textureLength, static_cast<int>(std::ceil(sourceStart + sourceLength - 1e-3f)));
    const float pixelsPerTexel = destLength / sourceLength;
    const float before = (sourceStart - first) * pixelsPerTexel;
    const float after = (last - (sourceStart + sourceLength)) * pixelsPerTexel;
    // A flipped image has its later texels on the leading side, so the start moves by the other
    // margin. With source 2.25 to 5.25 shown on 30 pixels from 100, texels 2 to 6 are taken at 10
    // pixels each: before is 2.5 and after 7.5, the length becomes 40, and the start 97.5, or 92.5
    // when flipped.
    destStart -= bFlipped ? after : before;
    destLength += before + after;
    texelStart = first;
    texelLength = std::max(0, last - first);
}

// A null name, which SDL gives when no video driver is running, counts as not headless.
bool is_headless_driver(const char* name)
{
    return name && (std::string_view(name) == "offscreen" || std::string_view(name) == "dummy");
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* pSurface) const { SDL_FreeSurface(pSurface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Owns the window, its SDL_Renderer and one SDL_Texture for each Texture drawn. The SDL copies are
// made on first draw and released at the end of a frame once their Texture is gone. The other
// methods need an open that succeeded; destruction also copes with one that stopped halfway.
class WindowRenderer : public Renderer {
public:
    // Returns false at the first step that fails and leaves what was already made to the
    // destructor.
    bool open(std::string_view title, int width, int height)
    {
        // On a phone: keep the main loop running while the app is paused, so
        // that the host's reports are still applied and saved, and hand the
        // back key over as a key.
        SDL_SetHint(SDL_HINT_ANDROID_BLOCK_ON_PAUSE, "0");
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        {
            // The inner scope limits this guard to the initialisation call.
            const QuietStandardError quiet;
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return false;
        }
        // Set once initialisation has succeeded, so that the destructor's quit is matched by an
        // init.
        m_bVideoStarted = true;
        // Without a display SDL falls back to a driver that shows nothing;
        // a window there is one nobody sees, unless asked for by name.
        if (is_headless_driver(SDL_GetCurrentVideoDriver()) && !SDL_getenv("SDL_VIDEODRIVER"))
            return false;
        // A string_view need not end in a null character, hence the copy. High-DPI output is not
        // requested, and the code treats window units and output pixels as the same.
        m_pWindow = SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, SDL_WINDOW_RESIZABLE);
        if (!m_pWindow)
            return false;
        // Must come before start_within_display, which reads it; it is also the size the first
        // drag is measured from.
        m_LastWindowSize = {static_cast<float>(width), static_cast<float>(height)};
        start_within_display();
        // Index -1 lets SDL pick the driver, and with no flags it prefers an accelerated one.
        m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
        return m_pRenderer != nullptr;
    }

    ~WindowRenderer() override
    {
        // Textures belong to the SDL_Renderer and go before it.
        for (auto& [id, entry] : m_mapTextures)
            SDL_DestroyTexture(entry.pTexture);
        // The renderer draws into the window and therefore goes first; the video subsystem is shut
        // down last.
        if (m_pRenderer)
            SDL_DestroyRenderer(m_pRenderer);
        if (m_pWindow)
            SDL_DestroyWindow(m_pWindow);
        if (m_bVideoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool resize(int width, int height) override
    {
        if (width <= 0 || height <= 0)
            return false;
        // A size the window already has causes no new request, so handing a reported size back
        // through View does not set off another resize.
        if (width != output_width() || height != output_height())
            SDL_SetWindowSize(m_pWindow, width, height);
        // True means the request was passed on; the window manager has the last word on the size.
        return true;
    }
    bool presents() const override { return true; }
    int output_width() const override { return output_size().x; }
    int output_height() const override { return output_size().y; }

    void begin_frame(Color4 clearColor) override
    {
        // The clip belongs to the SDL_Renderer and outlives a frame, so one left over from the
        // last draw would cut this frame's drawing too.
        SDL_RenderSetClipRect(m_pRenderer, nullptr);
        SDL_SetRenderDrawBlendMode(m_pRenderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_pRenderer, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
        SDL_RenderClear(m_pRenderer);
    }

    void set_clip(const std::optional<PixelRect>& clip) override
    {
        if (!clip) {
            SDL_RenderSetClipRect(m_pRenderer, nullptr);
            return;
        }
        const SDL_Rect pixels = outer_pixels(*clip);
        SDL_RenderSetClipRect(m_pRenderer, &pixels);
    }

    void draw_texture(const TextureDraw& draw) override
    {
        // When the upload fails the draw is skipped, and since nothing was stored the next draw
        // tries again.
        SDL_Texture* pTexture = texture_for(*draw.pTexture);
        if (!pTexture)
            return;
        SDL_FRect destination{draw.destination.x, draw.destination.y, draw.destination.width,
                              draw.destination.height};
        // SDL takes the source in whole texels but the destination in fractions, so both axes are
        // snapped before the copy.
        SDL_Rect source{};
        snap_span(draw.source.origin.x, draw.source.size.width, draw.pTexture->width(), destination.x, destination.w,
                  source.x, source.w, draw.bFlipX);
        snap_span(draw.source.origin.y, draw.source.size.height, draw.pTexture->height(), destination.y,
                  destination.h, source.y, source.h, draw.bFlipY);
        if (source.w == 0 || source.h == 0)
            return;
        // Opaque pixels can be copied without blending, unless the modulation makes them
        // translucent.
        const bool bBlend = !draw.pTexture->is_opaque() || draw.modulate.a < 255;
        SDL_SetTextureBlendMode(pTexture, bBlend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        // Colour and alpha modulation stay on the SDL_Texture, which all sprites showing this
        // image share, so they are set for each draw; otherwise one sprite's tint would show on
        // the next.
        SDL_SetTextureColorMod(pTexture, draw.modulate.r, draw.modulate.g, draw.modulate.b);
        SDL_SetTextureAlphaMod(pTexture, draw.modulate.a);
        if (draw.rotation == 0 && !draw.bFlipX && !draw.bFlipY) {
            SDL_RenderCopyF(m_pRenderer, pTexture, &source, &destination);
            return;
        }
        const int flip = (draw.bFlipX ? SDL_FLIP_HORIZONTAL : 0) | (draw.bFlipY ? SDL_FLIP_VERTICAL : 0);
        // With a null centre SDL turns the image about the middle of its destination, by clockwise
        // degrees.
        SDL_RenderCopyExF(m_pRenderer, pTexture, &source, &destination, draw.rotation, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
    }

    void fill_rect(const PixelRect& rect, Color4 color) override
    {
        // The blend mode is renderer state as well, and begin_frame leaves it at none, so a
        // translucent fill has to set it.
        SDL_SetRenderDrawBlendMode(m_pRenderer, color.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_pRenderer, color.r, color.g, color.b, color.a);
        const SDL_FRect area{rect.x, rect.y, rect.width, rect.height};
        SDL_RenderFillRectF(m_pRenderer, &area);
    }

    void end_frame() override
    {
        SDL_RenderPresent(m_pRenderer);
        // Cleaning up after the present means that no texture is destroyed between the draws of a
        // frame.
        drop_unused_textures();
    }

    // Reads the frame drawn since begin_frame (the back buffer).
    bool save_screenshot(const std::string& fullPath) override
    {
        // SDL does not keep the back buffer's contents through a present, so this has to run after
        // the drawing and before end_frame.
        const SDL_Point size = output_size();
        SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888));
        // The chain stops at the first failure, and the surface is freed on each path.
        return surface &&
               SDL_RenderReadPixels(m_pRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels,
                                    surface->pitch) == 0 &&
               IMG_SavePNG(surface.get(), fullPath.c_str()) == 0;
    }

    void poll_events(InputSink& sink) override
    {
        SDL_Event event;
        // Drains the queue, so events gathered since the last call reach the sink in order before
        // this returns.
        while (SDL_PollEvent(&event))
            dispatch(event, sink);
    }

private:
    // The weak reference tells when the Texture is gone without keeping it alive. The SDL_Texture
    // is a plain pointer that drop_unused_textures or the destructor must destroy.
    struct Entry {
        std::weak_ptr<const Texture> owner;
        SDL_Texture* pTexture = nullptr;
    };

    SDL_Point output_size() const
    {
        SDL_Point size{};
        SDL_GetRendererOutputSize(m_pRenderer, &size.x, &size.y);
        return size;
    }

    SDL_Texture* texture_for(const Texture& texture)
    {
        // Looked up by id rather than by address, because a new Texture can land at a freed one's
        // address while ids are not reused.
        if (auto found = m_mapTextures.find(texture.id()); found != m_mapTextures.end())
            return found->second.pTexture;
        SDL_Texture* pTexture = upload(texture);
        // Texture::create hands out shared pointers, which weak_from_this depends on; without an
        // owner the entry would count as expired at the next end_frame.
        if (pTexture)
            m_mapTextures.emplace(texture.id(), Entry{texture.weak_from_this(), pTexture});
        return pTexture;
    }

    SDL_Texture* upload(const Texture& texture) const
    {
        const Image& image = texture.image();
        // Static access suits pixels that are uploaded once and do not change afterwards.
        SDL_Texture* pTexture =
            SDL_CreateTexture(m_pRenderer, kTextureFormat, SDL_TEXTUREACCESS_STATIC, image.width(), image.height());
        if (!pTexture)
            return nullptr;
        // Both formats take four bytes a pixel, so the copy is as large as the source and a row of
        // 100 texels spans 400 bytes. The image's rows must be packed, with no padding between
        // them.
        std::vector<std::uint8_t> vConverted(image.bytes().size());
        SDL_ConvertPixels(image.width(), image.height(), SDL_PIXELFORMAT_RGBA32, image.bytes().data(),
                          image.width() * 4, kTextureFormat, vConverted.data(), image.width() * 4);
        SDL_UpdateTexture(pTexture, nullptr, vConverted.data(), image.width() * 4);
        return pTexture;
    }

    void drop_unused_textures()
    {
        // Textures held by TextureCache do not expire while it keeps them; this releases the
        // others once their last owner lets go.
        std::erase_if(m_mapTextures, [](auto& item) {
            if (!item.second.owner.expired())
                return false;
            SDL_DestroyTexture(item.second.pTexture);
            return true;
        });
    }

    static bool is_back_key(SDL_Keycode key)
    {
        // SDLK_AC_BACK is how Android's back button arrives; Escape and Backspace do the same job
        // on a keyboard.
        return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
    }

    // Positions go out as SDL gives them, from the top-left corner with y down;
    // View::pixel_to_world turns such points into design units. Touches need no case of their own,
    // since SDL by default reports them as mouse events too.
    void dispatch(const SDL_Event& event, InputSink& sink)
    {
        switch (event.type) {
        case SDL_QUIT:
            sink.quit_requested();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                sink.pointer_down(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            break;
        case SDL_MOUSEMOTION:
            // Movement counts while the left button is held; plain hovering is not reported.
            if (event.motion.state & SDL_BUTTON_LMASK)
                sink.pointer_moved(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            // The place of the turn is the pointer's current position, asked from SDL rather than
            // read from the event.
            SDL_GetMouseState(&x, &y);
            // preciseY carries fractions of a notch. A flipped wheel reports the opposite sign, so
            // 1.5 becomes -1.5 and the direction means the same for both settings.
            const float notches = event.wheel.preciseY * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
            sink.wheel_turned(static_cast<float>(x), static_cast<float>(y), notches);
            break;
        }
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                sink.pointer_up(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            break;
        // Acting on the release makes a held key count once, however often it repeats.
        case SDL_KEYUP:
            if (is_back_key(event.key.keysym.sym))
                sink.back_key_released();
            break;
        case SDL_WINDOWEVENT:
            dispatch_window(event.window, sink);
            break;
        // A phone's lifecycle, as SDL's glue reports it.
        case SDL_APP_WILLENTERBACKGROUND:
            sink.went_to_background();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            sink.came_to_foreground();
            break;
        default:
            break;
        }
    }

    void dispatch_window(const SDL_WindowEvent& event, InputSink& sink)
    {
        switch (event.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            // The app lifecycle events call the same two sink methods, so a sink should bear
            // hearing of one pause or return twice.
            sink.went_to_background();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            sink.came_to_foreground();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The sink is told the size the window has now, not the corrected one; a correction
            // asked for here comes back as another event of this kind.
            keep_design_shape(event.data1, event.data2);
            sink.output_resized(event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            sink.output_exposed();
            break;
        default:
            break;
        }
    }

    // On the desktop a resized window takes the design area's shape again, so
    // nothing is stretched; a phone's screen is what it is. The size asked
    // for arrives as a further resize (a window manager may refuse it).
    void keep_design_shape(int width, int height)
    {
        const Size resized{static_cast<float>(width), static_cast<float>(height)};
        const Size before = m_LastWindowSize;
        // Recorded before the early return, so the next drag is measured from the latest size even
        // if the window was maximised then.
        m_LastWindowSize = resized;
#if !defined(__ANDROID__)
        // A maximised or full-screen window has its size from the display, and asking for another
        // would work against that.
        if (SDL_GetWindowFlags(m_pWindow) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))
            return;
        const Size shaped = fitted_window_size(before, resized, View::kDefaultDesignSize, room_on_display());
        // Asking just when the size differs lets the exchange settle. A drag from 405x720 to
        // 505x730 asks for 505x898 if there is room; when that arrives the height leads, gives 505
        // again, and nothing more is requested.
        if (shaped.width != resized.width || shaped.height != resized.height)
            SDL_SetWindowSize(m_pWindow, static_cast<int>(shaped.width), static_cast<int>(shaped.height));
#endif
    }

    // A window asked for at a size its display cannot hold opens smaller, in
    // the same shape, centred.
    void start_within_display()
    {
#if !defined(__ANDROID__)
        // The default 405x720 in a room of 1366x700 becomes 393x699. A size that fits is kept as
        // asked, whatever its proportions.
        const Size fitted = window_size_within(m_LastWindowSize, View::kDefaultDesignSize, room_on_display());
        if (fitted == m_LastWindowSize)
            return;
        // Stored ahead of the resize event that the request below causes, which then finds no
        // change to correct.
        m_LastWindowSize = fitted;
        SDL_SetWindowSize(m_pWindow, static_cast<int>(fitted.width), static_cast<int>(fitted.height));
        // The window was centred for its old size, so it is placed again after shrinking.
        SDL_SetWindowPosition(m_pWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
#endif
    }

    // What the window's contents may take of its display: the usable bounds
    // (without panels and docks) less the window's own frame. Empty when the
    // display cannot say, and then nothing is limited.
    Size room_on_display() const
    {
        const int display = SDL_GetWindowDisplayIndex(m_pWindow);
        SDL_Rect usable{};
        if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0)
            return {};
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
        // Not every video driver can tell the border sizes; the room is then the whole usable
        // area.
        if (SDL_GetWindowBordersSize(m_pWindow, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
        // Usable bounds of 1920x1040 with a 30 pixel title bar and no other borders leave
        // 1920x1010.
        return {static_cast<float>(usable.w - left - right), static_cast<float>(usable.h - top - bottom)};
    }

    SDL_Window* m_pWindow = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
    // The size last asked for at opening or last reported by an event, used to tell which side a
    // drag moved further.
    Size m_LastWindowSize;
    std::unordered_map<std::uint64_t, Entry> m_mapTextures;
    bool m_bVideoStarted = false;
};

}  // namespace

// Returns null when opening fails; the half-opened renderer is destroyed on the way out and
// releases what it had made.
std::unique_ptr<Renderer> create_window_renderer(std::string_view title, int width, int height)
{
    auto renderer = std::make_unique<WindowRenderer>();
    return renderer->open(title, width, height) ? std::move(renderer) : nullptr;
}

}  // namespace engine
