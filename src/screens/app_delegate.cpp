/*
 * Carries the application through its life: launch, going to the background, coming back and
 * shutdown. Launch is one fixed sequence in which later steps lean on earlier ones, ending with
 * the scene chosen by the consent managers' answers. Flags shared with the screens sit in ex_
 * globals, not in this object.
 */
#include "screens/app_delegate.h"

#include "bridge/host_calls.h"
#include "bridge/online_session.h"
#include "bridge/sound_helpers.h"
#include "consent/agree_layer.h"
#include "consent/agree_manager.h"
#include "consent/gdpr_layer.h"
#include "consent/gdpr_manager.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "game/game_scene.h"
#include "more/more_layer.h"
#include "more/more_manager.h"
#include "online/photon_manager.h"
#include "screens/logo_layer.h"
#include "screens/menu_scene.h"
#include "screens/select_scene.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"
#include "ui/screen_flow.h"

namespace {

constexpr const char* SAVE_FAILED_NOTICE = "Could not save: the storage is full or unavailable. Tidemark keeps "
                                           "your progress and tries again.";

}  // namespace

AppDelegate::AppDelegate()
{
    // The host may report its catalogue as soon as the library is loaded.
    MoreManager::connect_host_entry_points();
}

AppDelegate::~AppDelegate()
{
    // The sound calls need the audio service still installed, which holds because the application
    // loop destroys this object before removing the services.
    PhotonManager::closeInstance();
    engine::Audio& audio = engine::audio();
    audio.stop_all_effects();
    audio.stop_music();
}

bool AppDelegate::on_launched()
{
    engine::Director& director = engine::director();
    prepareView(director);
    preloadAllEffect();
    loadSavedGameState();
    BasePopup::clearPopupList();
    registerScreens();
    // The bridge's online functions reach the manager from here on.
    PhotonManager::getInstance();
    GdprManager::getInstance()->checkGdprOn();
    // Choosing the screen comes after checkGdprOn(), and makeScreen() needs the makers stored by
    // registerScreens().
    director.run_with_scene(makeScreen(firstScreen()));
    return true;
}

ScreenId AppDelegate::firstScreen()
{
    // The agreement wins when both are due: the GDPR screen is then not returned here, and that
    // manager is not even asked.
    if (AgreeManager::getInstance()->is_AgreeSceneView())
        return ScreenId::Agree;
    if (GdprManager::getInstance()->is_need_consent())
        return ScreenId::Gdpr;
    return ScreenId::Logo;
}

void AppDelegate::on_background()
{
    if (ex_cPlayType == PLAY_TYPE_ONLINE)
        doMultiPlayDelayEnd();
    engine::director().stop_animation();
    // The last chance before the system may end a backgrounded app.
    retryFailedWrites();
    engine::Audio& audio = engine::audio();
    audio.pause_music();
    audio.pause_all_effects();
}

void AppDelegate::on_foreground()
{
    ex_bCall = true;
    engine::director().start_animation();
    engine::Audio& audio = engine::audio();
    audio.resume_music();
    audio.resume_all_effects();
}

void AppDelegate::prepareView(engine::Director& director)
{
    // A view that is already set is kept; a window is created only when there is none.
    if (!director.view())
        director.set_view(engine::View::create_window(VIEW_TITLE));
    // Without a display there is no view: the game still runs, unseen.
    if (engine::View* view = director.view())
        view->set_design_resolution(DESIGN_SIZE, engine::ResolutionPolicy::Stretch);
    // The shared scale factors are reset to 1 even when there is no view.
    ex_fScreenScaleX = 1.0f;
    ex_fScreenScaleY = 1.0f;
}

void AppDelegate::registerScreens()
{
    registerScreen(ScreenId::Agree, &AgreeLayer::createScene);
    registerScreen(ScreenId::Gdpr, &GdprLayer::createScene);
    registerScreen(ScreenId::Logo, &LogoLayer::createScene);
    registerScreen(ScreenId::More, &MoreLayer::createScene);
    registerScreen(ScreenId::Menu, &MenuScene::createScene);
    registerScreen(ScreenId::Select, &SelectScene::createScene);
    registerScreen(ScreenId::Game, &GameScene::createScene);
}

void AppDelegate::loadSavedGameState()
{
    setSaveDirectory(engine::writable_directory());
    // Installed before the load, so a write that fails from here on is reported to the player. The
    // lambda captures nothing and can outlive this call.
    setSaveFailureListener([] { doToastMessage(SAVE_FAILED_NOTICE); });
    loadSavedState();
    GameScene::book_unfinished_online_game();
}
