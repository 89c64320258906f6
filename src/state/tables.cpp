/*
 * Holds the wording and image names that screens and popups show, and turns a language, message,
 * help line, flag or piece number into one entry. Text lookups read the language setting again on
 * each call through currentLanguage(), which replaces a bad value with English before it is used
 * as an index; currentImageSet() narrows that result to the three sets the class help comes in.
 * The tables are constant, so the lookups need no set-up call. Each index a caller passes is
 * checked or wrapped before it reaches a table, so prefer the functions to the bare arrays.
 */
#include "state/tables.h"

#include "state/shared_state.h"

// Blocks follow the numbering of ex_cLanguage and strings follow the message numbers, so neither
// may be reordered. German message 3 is entry 8 × 10 + 3 = 83, the question about closing the
// game. A new message needs a string at the same place in all 16 blocks and a higher
// MESSAGE_COUNT. Watch the commas: a missing one joins two neighbouring literals, which still
// compiles, moves the later entries up by one and leaves a null pointer at the end.
const char* const ex_cLangDesc[LANGUAGE_COUNT * MESSAGE_COUNT] = {
    // 0 Korean
    "게임이 재미있으셨나요?\n마음에 드셨다면 리뷰를 남겨 주세요.",
    "게임을 기권하시겠습니까?",
    "기권하고\n게임을 다시 시작하시겠습니까?",
    "게임을 정말\n종료하시겠습니까?",
    "온라인 대전 기록을 초기화할까요?",
    "네트워크에 연결할 수 없습니다.",
    "잠시만 기다려 주세요...",
    "상대방이 방을 나갔습니다.",
    "오류가 발생했습니다. 메뉴로 돌아갑니다.",
    "게임 센터 로그인이 필요합니다.\niPhone 설정에서\n게임 센터에 로그인하세요.",
    // 1 English
    "Did you enjoy the game?\nPlease review if you liked the game.",
    "Do you want to forfeit the game?",
    "Do you want to forfeit\nand restart the game?",
    "Are you sure you want\nto close the game?",
    "Reset online match history?",
    "Unable to connect to network.",
    "Please wait...",
    "The other player left the room.",
    "Error. Return to the Menu.",
    "Requires game center login.\nLogin to the game center\nin iPhone settings",
    // 2 Japanese
    "ゲームは楽しめましたか？\n気に入っていただけたらレビューをお願いします。",
    "ゲームを棄権しますか？",
    "棄権して\nゲームをやり直しますか？",
    "本当にゲームを\n終了しますか？",
    "オンライン対戦の記録をリセットしますか？",
    "ネットワークに接続できません。",
    "お待ちください...",
    "相手がルームから退出しました。",
    "エラーが発生しました。メニューに戻ります。",
    "Game Centerへのログインが必要です。\niPhoneの設定から\nGame Centerにログインしてください。",
    // 3 Chinese (traditional)
    "您喜歡這款遊戲嗎？\n如果喜歡，請給我們評價。",
    "您要認輸嗎？",
    "您要認輸\n並重新開始遊戲嗎？",
    "您確定要\n關閉遊戲嗎？",
    "要重設線上對戰紀錄嗎？",
    "無法連線到網路。",
    "請稍候...",
    "對手已離開房間。",
    "發生錯誤。返回選單。",
    "需要登入 Game Center。\n請在 iPhone 設定中\n登入 Game Center",
    // 4 Spanish
    "¿Te ha gustado el juego?\nSi te ha gustado, déjanos una reseña.",
    "¿Quieres abandonar la partida?",
    "¿Quieres abandonar\ny reiniciar la partida?",
    "¿Seguro que quieres\ncerrar el juego?",
    "¿Restablecer el historial de partidas en línea?",
    "No se puede conectar a la red.",
    "Espera, por favor...",
    "El otro jugador ha salido de la sala.",
    "Error. Volviendo al menú.",
    "Se requiere iniciar sesión en Game Center.\nInicia sesión en Game Center\nen los ajustes del iPhone",
    // 5 Russian
    "Вам понравилась игра?\nЕсли да, пожалуйста, оставьте отзыв.",
    "Вы хотите сдаться?",
    "Вы хотите сдаться\nи начать игру заново?",
    "Вы действительно хотите\nзакрыть игру?",
    "Сбросить историю онлайн-матчей?",
    "Не удаётся подключиться к сети.",
    "Пожалуйста, подождите...",
    "Соперник покинул комнату.",
    "Ошибка. Возврат в меню.",
    "Требуется вход в Game Center.\nВойдите в Game Center\nв настройках iPhone",
    // 6 Portuguese (Brazil)
    "Você gostou do jogo?\nSe gostou, deixe uma avaliação.",
    "Deseja desistir da partida?",
    "Deseja desistir\ne reiniciar a partida?",
    "Tem certeza de que deseja\nfechar o jogo?",
    "Redefinir o histórico de partidas online?",
    "Não foi possível conectar à rede.",
    "Aguarde...",
    "O outro jogador saiu da sala.",
    "Erro. Voltando ao menu.",
    "É necessário entrar no Game Center.\nEntre no Game Center\nnos Ajustes do iPhone",
    // 7 French
    "Vous avez aimé le jeu ?\nSi oui, laissez-nous un avis.",
    "Voulez-vous abandonner la partie ?",
    "Voulez-vous abandonner\net recommencer la partie ?",
    "Voulez-vous vraiment\nquitter le jeu ?",
    "Réinitialiser l'historique des parties en ligne ?",
    "Impossible de se connecter au réseau.",
    "Veuillez patienter...",
    "L'autre joueur a quitté la salle.",
    "Erreur. Retour au menu.",
    "Connexion à Game Center requise.\nConnectez-vous à Game Center\ndans les réglages de l'iPhone",
    // 8 German
    "Hat dir das Spiel gefallen?\nDann gib uns bitte eine Bewertung.",
    "Möchtest du die Partie aufgeben?",
    "Möchtest du aufgeben\nund die Partie neu starten?",
    "Möchtest du das Spiel\nwirklich beenden?",
    "Online-Spielverlauf zurücksetzen?",
    "Keine Verbindung zum Netzwerk möglich.",
    "Bitte warten...",
    "Der andere Spieler hat den Raum verlassen.",
    "Fehler. Zurück zum Menü.",
    "Game Center-Anmeldung erforderlich.\nMelde dich in den iPhone-Einstellungen\nbei Game Center an",
    // 9 Chinese (simplified)
    "您喜欢这款游戏吗？\n如果喜欢，请给我们评价。",
    "您要认输吗？",
    "您要认输\n并重新开始游戏吗？",
    "您确定要\n关闭游戏吗？",
    "要重置在线对战记录吗？",
    "无法连接到网络。",
    "请稍候...",
    "对手已离开房间。",
    "发生错误。返回菜单。",
    "需要登录 Game Center。\n请在 iPhone 设置中\n登录 Game Center",
    // 10 Italian
    "Ti è piaciuto il gioco?\nSe ti è piaciuto, lascia una recensione.",
    "Vuoi abbandonare la partita?",
    "Vuoi abbandonare\ne ricominciare la partita?",
    "Sei sicuro di voler\nchiudere il gioco?",
    "Azzerare la cronologia delle partite online?",
    "Impossibile connettersi alla rete.",
    "Attendere prego...",
    "L'altro giocatore ha lasciato la stanza.",
    "Errore. Ritorno al menu.",
    "È richiesto l'accesso a Game Center.\nAccedi a Game Center\nnelle impostazioni dell'iPhone",
    // 11 Thai
    "คุณสนุกกับเกมนี้ไหม?\nถ้าชอบ โปรดช่วยรีวิวให้เราด้วย",
    "คุณต้องการยอมแพ้เกมนี้หรือไม่?",
    "คุณต้องการยอมแพ้\nและเริ่มเกมใหม่หรือไม่?",
    "คุณแน่ใจหรือไม่ว่า\nต้องการปิดเกม?",
    "รีเซ็ตประวัติการแข่งขันออนไลน์หรือไม่?",
    "ไม่สามารถเชื่อมต่อเครือข่ายได้",
    "โปรดรอสักครู่...",
    "ผู้เล่นอีกฝ่ายออกจากห้องแล้ว",
    "เกิดข้อผิดพลาด กลับไปที่เมนู",
    "ต้องเข้าสู่ระบบ Game Center\nเข้าสู่ระบบ Game Center\nในการตั้งค่าของ iPhone",
    // 12 Indonesian
    "Apakah kamu menikmati permainan ini?\nBeri ulasan jika kamu menyukainya.",
    "Apakah kamu ingin menyerah?",
    "Apakah kamu ingin menyerah\ndan memulai ulang permainan?",
    "Apakah kamu yakin ingin\nmenutup permainan?",
    "Atur ulang riwayat pertandingan online?",
    "Tidak dapat terhubung ke jaringan.",
    "Harap tunggu...",
    "Pemain lain telah meninggalkan ruangan.",
    "Terjadi kesalahan. Kembali ke Menu.",
    "Perlu masuk ke Game Center.\nMasuk ke Game Center\ndi pengaturan iPhone",
    // 13 Vietnamese
    "Bạn có thích trò chơi này không?\nNếu thích, hãy để lại đánh giá nhé.",
    "Bạn có muốn đầu hàng ván này không?",
    "Bạn có muốn đầu hàng\nvà chơi lại ván mới không?",
    "Bạn có chắc muốn\nđóng trò chơi không?",
    "Đặt lại lịch sử trận đấu trực tuyến?",
    "Không thể kết nối mạng.",
    "Vui lòng chờ...",
    "Người chơi kia đã rời phòng.",
    "Lỗi. Quay lại menu.",
    "Cần đăng nhập Game Center.\nHãy đăng nhập Game Center\ntrong phần Cài đặt của iPhone",
    // 14 Hindi
    "क्या आपको गेम पसंद आया?\nअगर पसंद आया हो तो कृपया समीक्षा दें।",
    "क्या आप यह गेम छोड़ना चाहते हैं?",
    "क्या आप हार मानकर\nगेम फिर से शुरू करना चाहते हैं?",
    "क्या आप वाकई\nगेम बंद करना चाहते हैं?",
    "ऑनलाइन मैच इतिहास रीसेट करें?",
    "नेटवर्क से कनेक्ट नहीं हो सका।",
    "कृपया प्रतीक्षा करें...",
    "दूसरा खिलाड़ी कमरे से चला गया।",
    "त्रुटि। मेनू पर लौट रहे हैं।",
    "गेम सेंटर में लॉगिन आवश्यक है।\niPhone सेटिंग्स में\nगेम सेंटर में लॉगिन करें",
    // 15 Turkish
    "Oyunu beğendiniz mi?\nBeğendiyseniz lütfen değerlendirin.",
    "Oyundan çekilmek istiyor musunuz?",
    "Çekilip oyunu\nyeniden başlatmak istiyor musunuz?",
    "Oyunu kapatmak istediğinizden\nemin misiniz?",
    "Çevrimiçi maç geçmişi sıfırlansın mı?",
    "Ağa bağlanılamıyor.",
    "Lütfen bekleyin...",
    "Diğer oyuncu odadan ayrıldı.",
    "Hata. Menüye dönülüyor.",
    "Game Center girişi gerekli.\niPhone ayarlarından\nGame Center'a giriş yapın",
};

// The row order here is Korean, English, Japanese, which differs from the order of the ImageSet
// enumerators (Korean, Japanese, English). Casting an ImageSet to a row number would therefore
// swap English and Japanese; class_help_row() does the translation.
const char* const ex_cLangClassDesc[3 * CLASS_HELP_LINE_COUNT] = {
    "승리 또는 패배 시, 해당 방향으로 화살표가 채워집니다.",
    "화살표 3개가 채워지면 승급 또는 강등합니다.",
    "Class 1으로 승급하면 승점 3점이 지급됩니다.\n승리 시 +1점, 패배 시 -1점이 되며, 30점까지 누적됩니다.\n승점이 0점이 되면 Class 2로 강등합니다.",
    "The arrow fills in that direction when winning or defeating.",
    "Promoted or demoted when 3 arrows are filled.",
    "Provided 3 points when you reached Class 1.\nAvailable to gather upto 30 points:\nplus one point for victory or subtract one point for defeated.\nDemoted to Class 2 when the number of victory point is 0.",
    "勝利又は敗北の際、該当方向の矢印に明かりがつけます。",
    "先に矢印三つの明かりがつけられた方向に昇級又は降等されます。",
    "Class 1に昇級すると勝点3点が支給されます。\n勝利の際に＋1点、敗北の際にー1になり、\n30点までに累積されます。\n勝点が0になった場合Class 2に降等されます。",
};

// The positions are flag numbers and have nothing to do with language numbers: Japanese is
// language 2, but "jp" is flag 5. Inserting a code in the middle would renumber the flags after
// it.
const char* const g_szNationflag[NATION_FLAG_COUNT] = {
    "kr", "us", "gb", "au", "ca", "jp", "fr", "cn", "de", "br", "mx", "na", "es", "gr", "ru", "tr",
};

// Six white pieces come first, then the six black ones in the same order, so a black piece is its
// white counterpart plus 6: the white rook is 2 and the black rook is 8.
const char* const g_pName[PIECE_IMAGE_COUNT] = {
    "game/ingame_piece_w_king.webp",   "game/ingame_piece_w_queen.webp",
    "game/ingame_piece_w_rook.webp",   "game/ingame_piece_w_bishop.webp",
    "game/ingame_piece_w_knight.webp", "game/ingame_piece_w_pawn.webp",
    "game/ingame_piece_b_king.webp",   "game/ingame_piece_b_queen.webp",
    "game/ingame_piece_b_rook.webp",   "game/ingame_piece_b_bishop.webp",
    "game/ingame_piece_b_knight.webp", "game/ingame_piece_b_pawn.webp",
};

namespace {

// Text lookups return this for a bad index instead of null, so the result can still be passed to
// code that expects a C string, as addMsgLabel() does with langDesc().
constexpr const char* NO_TEXT = "";

// By language index; the names follow the language, not a country.
constexpr const char* LANGUAGE_ASSET_FOLDER[LANGUAGE_COUNT] = {
    "lang/ko", "",        "lang/ja", "lang/zh_hant", "lang/es", "lang/ru", "lang/pt_br", "lang/fr",
    "lang/de", "lang/zh_hans", "lang/it", "lang/th", "lang/id", "lang/vi", "lang/hi", "lang/tr",
};

// Keep these numbers in step with the row order of ex_cLangClassDesc, not with the order of the
// enumerators.
int class_help_row(ImageSet set)
{
    switch (set) {
    case ImageSet::Korean:
        return 0;
    case ImageSet::English:
        return 1;
    case ImageSet::Japanese:
        return 2;
    }
    // Reached only by a value that matches no enumerator; the English row keeps the index inside
    // the table even then.
    return 1;
}

}  // namespace

int currentLanguage()
{
    // langDesc() multiplies this result without checking it again, so the range has to be enforced
    // here. A stored 16 would otherwise point at entry 160 or later, past the last entry, 159.
    if (ex_cLanguage < 0 || ex_cLanguage >= LANGUAGE_COUNT)
        return LANGUAGE_ENGLISH;
    return ex_cLanguage;
}

ImageSet currentImageSet()
{
    // Switching on the corrected language rather than on ex_cLanguage means that a bad setting
    // falls into the default along with languages such as German (8).
    switch (currentLanguage()) {
    case LANGUAGE_KOREAN:
        return ImageSet::Korean;
    case LANGUAGE_JAPANESE:
        return ImageSet::Japanese;
    default:
        return ImageSet::English;
    }
}

const char* languageAssetFolder(int language)
{
    // The language comes from the caller and does not pass through currentLanguage(), so this
    // function needs its own check.
    if (language < 0 || language >= LANGUAGE_COUNT)
        return NO_TEXT;
    return LANGUAGE_ASSET_FOLDER[language];
}

const char* langDesc(int message)
{
    // Without this check a message number that is too high would quietly read another language: 10
    // in English gives 1 × 10 + 10 = 20, the first Japanese message.
    if (message < 0 || message >= MESSAGE_COUNT)
        return NO_TEXT;
    return ex_cLangDesc[currentLanguage() * MESSAGE_COUNT + message];
}

const char* langClassDesc(int line)
{
    if (line < 0 || line >= CLASS_HELP_LINE_COUNT)
        return NO_TEXT;
    return ex_cLangClassDesc[class_help_row(currentImageSet()) * CLASS_HELP_LINE_COUNT + line];
}

const char* nationFlag(int index)
{
    // The remainder takes the sign of the index in C++, so a negative index leaves a value from
    // -15 to 0, and the next line adds 16 to those below zero. Index 18 gives 2 ("gb"), while -1
    // gives -1 + 16 = 15 ("tr").
    const int wrapped = index % NATION_FLAG_COUNT;
    return g_szNationflag[wrapped < 0 ? wrapped + NATION_FLAG_COUNT : wrapped];
}

const char* pieceImage(int pieceType)
{
    // Unlike the text lookups this one can return null, so test the result before making a string
    // or string_view from it.
    if (pieceType < 0 || pieceType >= PIECE_IMAGE_COUNT)
        return nullptr;
    return g_pName[pieceType];
}
