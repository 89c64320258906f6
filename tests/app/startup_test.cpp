/*
 * Starts AppDelegate on an offscreen Director and checks what start-up leaves behind: preloaded
 * sounds, the view, the first scenes, the save files and the answer to going to the background and
 * back. The fixture sets the process-wide services first, and each test then calls launch(), which
 * builds a new director around the same application object. Sound is recorded instead of played,
 * so tests compare lists of calls. The scratch data directory lasts for the whole test, which lets
 * a second launch() act as a later run.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bridge/online_session.h"
#include "engine/core/director.h"
#include "engine/host/host_bridge.h"
#include "engine/host/recording_host_bridge.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "screens/app_delegate.h"
#include "service_test_support.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "ui/screen_flow.h"

namespace {

using engine::RecordingAudio;

// Start-up on the offscreen engine, with its own data and asset directories
// and recording audio.
class StartUp : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine::set_writable_directory(data.path()));
        std::filesystem::create_directories(assets.file("etc"));
        // Written under the same path the logo sprite is later checked against, so the logo screen
        // finds an image among the scratch assets.
        ASSERT_TRUE(engine::Image(120, 60, {200, 30, 30, 255}).save_png(assets.file("etc/CI_quenlab.png")));
        engine::set_asset_search_path({assets.path()});
        // The raw pointer is taken before ownership moves to the engine. It stays valid until
        // TearDown() replaces the audio, and the tests read the recorded calls through it.
        auto recording = std::make_unique<RecordingAudio>();
        audio = recording.get();
        engine::set_audio(std::move(recording));
        // These globals outlive a test, so they are set here to keep the play type or flag of one
        // test from reaching the next.
        ex_cPlayType = PLAY_TYPE_MENU;
        ex_bCall = false;
        // The save paths are filled once per process: start as a fresh one.
        for (std::string* path : {&g_strInfoName, &g_strGameInfoName, &g_strLocalName, &g_strAchieveName})
            path->clear();
    }
    void TearDown() override
    {
        // The director goes first, while the audio and the asset path it was launched with are
        // still set.
        director.reset();
        engine::set_audio(nullptr);
        engine::set_asset_search_path({});
    }

    void launch()
    {
        // Destroys the old director before the new one is built. Without this line make_unique
        // would run first, and two directors would exist until the assignment released the old
        // one.
        director.reset();
        director = std::make_unique<engine::Director>(engine::View::create_offscreen());
        director->set_application(&application);
        // A failed ASSERT returns from launch() alone; the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(director->launch());
    }

    test_support::ScratchDirectory data;
    test_support::ScratchDirectory assets;
    RecordingAudio* audio = nullptr;
    AppDelegate application;
    std::unique_ptr<engine::Director> director;
};

TEST_F(StartUp, PreloadsTheSixteenEffectsInOrder)
{
    launch();
    // The numbers in the names jump from 10 to 12, so the sixteen files end at 17.
    const char* effects[] = {
        "snd/01_click.ogg",     "snd/02_popUp.ogg",       "snd/03_check.ogg",    "snd/04_checkmate.ogg",
        "snd/05_stalemate.ogg", "snd/06_castling.ogg",    "snd/07_enpassant.ogg", "snd/08_promotion.ogg",
        "snd/09_overTime.ogg",  "snd/10_select.ogg",      "snd/12_moved.ogg",    "snd/13_addPiece.ogg",
        "snd/14_resultPopUp.ogg", "snd/15_upGrade.ogg",   "snd/16_downGrade.ogg", "snd/17_timer.ogg",
    };
    std::vector<RecordingAudio::Call> expected;
    for (const char* effect : effects)
        expected.push_back({"preload_effect", effect, {}});
    // Compares the whole log, so the order counts, and any other audio call made during launch()
    // would fail the test.
    EXPECT_EQ(audio->calls(), expected);
}

TEST_F(StartUp, StretchesTheDesignAreaOverTheFrame)
{
    launch();
    const engine::View* view = director->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->design_size(), (engine::Size{720, 1280}));
    EXPECT_EQ(view->policy(), engine::ResolutionPolicy::Stretch);
    // The view does the stretching from 720 by 1280 design units to the frame, and both global
    // scale factors are expected to stay at 1.
    EXPECT_EQ(ex_fScreenScaleX, 1.0f);
    EXPECT_EQ(ex_fScreenScaleY, 1.0f);
}

TEST_F(StartUp, ANewScreenSizeKeepsTheDesignAreaAndTheScreen)
{
    struct Case {
        const char* name;
        int width;
        int height;
        engine::Size frameAfter;
    };
    // Sizes that are not positive, or the frame the view already has, change nothing.
    const Case cases[] = {
        {"the current frame", 405, 720, {405, 720}},
        {"no width", 0, 900, {405, 720}},
        {"negative height", 500, -1, {405, 720}},
        {"a new size", 540, 960, {540, 960}},
        {"a landscape size", 1280, 720, {1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new launch for each case brings back the 405 by 720 frame, so a size taken by one case
        // does not carry over into the next.
        launch();
        // Kept to compare by address at the end: a new size must leave the same scene object
        // running, not build another one like it.
        const engine::Scene* pScene = director->running_scene();
        director->screen_size_changed(c.width, c.height);
        const engine::View* view = director->view();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->frame_size(), c.frameAfter);
        EXPECT_EQ(view->design_size(), (engine::Size{720, 1280}));
        EXPECT_EQ(view->policy(), engine::ResolutionPolicy::Stretch);
        EXPECT_EQ(director->visible_size(), (engine::Size{720, 1280}));
        EXPECT_EQ(director->running_scene(), pScene);
    }
}

TEST_F(StartUp, ShowsTheLogoCentredOnALightBackground)
{
    launch();
    const engine::Scene* scene = director->running_scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->name(), "LogoLayer");
    // Asserted, not just expected, because front() on an empty list below would be undefined.
    ASSERT_EQ(scene->children().size(), 1u);

    const engine::Node& layer = *scene->children().front();
    EXPECT_EQ(layer.kind(), "LogoLayer");
    EXPECT_EQ(layer.color(), (engine::Color3{250, 250, 250}));
    EXPECT_EQ(layer.opacity(), 255);
    EXPECT_EQ(layer.content_size(), (engine::Size{720, 1280}));
    ASSERT_EQ(layer.children().size(), 1u);

    // The children are held as plain nodes, so the cast both proves that this one is a sprite and
    // gives access to image_path().
    const auto* logo = dynamic_cast<const engine::Sprite*>(layer.children().front().get());
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->image_path(), "etc/CI_quenlab.png");
    // Half of the 720 by 1280 design area is 360 by 640.
    EXPECT_EQ(logo->position().x, 360.0f);
    EXPECT_EQ(logo->position().y, 640.0f);
}

TEST_F(StartUp, TheLogoLeadsToTheMenuAfterOneSecond)
{
    launch();
    // The change is bracketed: at 0.95 seconds the logo must still run, and at 0.95 + 0.1 = 1.05
    // seconds the menu must have replaced it, so the test does not depend on the exact frame.
    director->step_seconds(0.95f);
    EXPECT_EQ(director->running_scene()->name(), "LogoLayer");
    director->step_seconds(0.1f);
    EXPECT_EQ(director->running_scene()->name(), "MenuScene");
}

TEST_F(StartUp, RegistersTheMenuAndTheSetUpScreen)
{
    launch();
    // makeScreen() hands over a scene that the test owns. Neither scene is run by the director, so
    // the screens are checked without waiting for the logo to end.
    const std::unique_ptr<engine::Scene> menu = makeScreen(ScreenId::Menu);
    const std::unique_ptr<engine::Scene> select = makeScreen(ScreenId::Select);
    ASSERT_TRUE(menu && select);
    EXPECT_EQ(menu->name(), "MenuScene");
    EXPECT_EQ(select->name(), "SelectScene");
}

TEST_F(StartUp, CreatesTheSaveFilesOnTheFirstRunOnly)
{
    launch();
    EXPECT_TRUE(ex_bFirst);
    for (const char* file : {"tmarkinfo.dat", "tmarkgame.dat", "tmarklocal.dat", "tmarkach.dat"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(engine::is_file(data.file(file)));
    }

    // The four files are still in the scratch directory, so this launch finds them and must clear
    // ex_bFirst.
    launch();
    EXPECT_FALSE(ex_bFirst);
}

// A disk with no room at the first start: the player is told once, nothing
// is lost, and going to the background writes what was kept.
TEST_F(StartUp, AFullDiskIsToldOnceAndTheFilesWrittenLater)
{
    auto recording = std::make_unique<engine::RecordingHostBridge>();
    recording->provide_every_method();
    // The reference is taken before the bridge moves into the engine, and it holds until
    // previousHost is put back at the end.
    engine::RecordingHostBridge& host = *recording;
    std::unique_ptr<engine::HostBridge> previousHost = engine::set_host_bridge(std::move(recording));
    // While this is set, each write reports ENOSPC. The empty function after launch() lifts the
    // fault, so later writes reach the disk.
    engine::set_write_fault([](const std::string&) { return ENOSPC; });
    launch();
    engine::set_write_fault({});

    const auto toasts = host.calls_of("doToastMessage");
    // Four files are due at the first start, yet a single message must cover them all. The assert
    // also guards front() below.
    ASSERT_EQ(toasts.size(), 1u);
    const std::string text = std::get<std::string>(toasts.front().args.at(0));
    EXPECT_TRUE(text.starts_with("Could not save")) << text;
    EXPECT_FALSE(engine::is_file(data.file("tmarkinfo.dat")));

    director->enter_background();
    for (const char* file : {"tmarkinfo.dat", "tmarkgame.dat", "tmarklocal.dat", "tmarkach.dat"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(engine::is_file(data.file(file)));
    }
    // Counted over the whole test: the writes that now succeed must not add a second message.
    EXPECT_EQ(host.calls_of("doToastMessage").size(), 1u);
    director->enter_foreground();
    engine::set_host_bridge(std::move(previousHost));
}

TEST_F(StartUp, BackgroundStopsFramesAndSoundUntilTheReturn)
{
    launch();
    // Drops the preload calls from launch(), so the lists below hold just what the change to and
    // from the background causes.
    audio->clear_calls();

    director->enter_background();
    EXPECT_FALSE(director->is_animating());
    EXPECT_EQ(audio->calls(), (std::vector<RecordingAudio::Call>{{"pause_music", "", {}}, {"pause_all_effects", "", {}}}));
    // SetUp() cleared this flag; leaving must not set it, while the return below must.
    EXPECT_FALSE(ex_bCall);

    audio->clear_calls();
    director->enter_foreground();
    EXPECT_TRUE(director->is_animating());
    EXPECT_TRUE(ex_bCall);
    EXPECT_EQ(audio->calls(), (std::vector<RecordingAudio::Call>{{"resume_music", "", {}}, {"resume_all_effects", "", {}}}));
    EXPECT_EQ(director->running_scene()->name(), "LogoLayer");
}

// Notes what the rest of the application had done when the game was ended.
class OnlineSessionProbe final : public OnlineSession {
public:
    // Keeps references, so the director and the audio must outlive the probe.
    OnlineSessionProbe(const engine::Director& director, const RecordingAudio& audio)
        : m_Director(director), m_Audio(audio)
    {
    }
    void connect(const char*, const char*, int) override {}
    void disconnect() override {}
    // Samples both at the moment of the call. Had the background handling already stopped the
    // frames or paused the sound, bAnimatingThen would be false or nSoundCallsThen above 0.
    void set_delay_end() override
    {
        ++nDelayEnds;
        bAnimatingThen = m_Director.is_animating();
        nSoundCallsThen = m_Audio.calls().size();
    }
    void send_rematch() override {}
    void send_move(std::int8_t, std::int8_t, std::int8_t, std::int8_t) override {}
    void send_promotion(std::int8_t) override {}

    int nDelayEnds = 0;
    bool bAnimatingThen = false;
    std::size_t nSoundCallsThen = 0;

private:
    const engine::Director& m_Director;
    const RecordingAudio& m_Audio;
};

TEST_F(StartUp, BackgroundEndsOnlyAnOnlineGameAndDoesSoFirst)
{
    launch();
    const std::int8_t playTypes[] = {PLAY_TYPE_MENU, PLAY_TYPE_AI, PLAY_TYPE_TWO_PLAYERS, PLAY_TYPE_ONLINE,
                                     PLAY_TYPE_REPLAY};
    for (const std::int8_t playType : playTypes) {
        SCOPED_TRACE(static_cast<int>(playType));
        audio->clear_calls();
        // A new probe for each play type starts its count at zero. It lives for one turn of the
        // loop, so the previous session has to be put back before the turn ends.
        OnlineSessionProbe probe(*director, *audio);
        OnlineSession* previous = setOnlineSession(&probe);
        ex_cPlayType = playType;

        director->enter_background();
        // Returning here makes the next play type start with the frames running again, which
        // bAnimatingThen relies on.
        director->enter_foreground();

        setOnlineSession(previous);
        EXPECT_EQ(probe.nDelayEnds, playType == PLAY_TYPE_ONLINE ? 1 : 0);
        if (probe.nDelayEnds == 1) {
            EXPECT_TRUE(probe.bAnimatingThen);
            EXPECT_EQ(probe.nSoundCallsThen, 0u);
        }
    }
}

}  // namespace
