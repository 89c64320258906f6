"""The words drawn into images, in every language the game speaks. The images are drawn
in English; while a language is in use, every text the drawing code letters is looked
up here first, so one drawing function makes every language's copy of its image.
A text with no entry stays as it is (numbers, names, signs)."""

import re

# Language codes in the game's table order, English left out: each also names the
# folder of that language's copies, lang/CODE/.
LANGUAGES = ("ko", "ja", "zh_hant", "es", "ru", "pt_br", "fr", "de", "zh_hans", "it", "th", "id", "vi", "hi", "tr")

# The font a language's Han characters or letters are drawn with, where the text
# alone cannot tell (Han characters look foreign in the other country's font).
FONT_LANG = {"ko": "ko", "ja": "ja", "zh_hant": "zh", "zh_hans": "zh", "th": "th", "hi": "hi"}


def row(*texts):
    """A text in every language, in the order of LANGUAGES."""
    if len(texts) != len(LANGUAGES):
        raise ValueError(f"{texts[0]!r}: {len(texts)} translations for {len(LANGUAGES)} languages")
    return dict(zip(LANGUAGES, texts))


WORDS = {
    # Main menu and its bar.
    "ONLINE MATCH": row("온라인 대전", "オンライン対戦", "線上對戰", "PARTIDA EN LÍNEA", "ИГРА ОНЛАЙН", "PARTIDA ONLINE",
                        "MATCH EN LIGNE", "ONLINE-PARTIE", "在线对战", "PARTITA ONLINE", "แข่งออนไลน์",
                        "TANDING DARING", "ĐẤU TRỰC TUYẾN", "ऑनलाइन मैच", "ÇEVRİMİÇİ MAÇ"),
    "VS COMPUTER": row("컴퓨터 대전", "コンピュータ対戦", "電腦對戰", "CONTRA LA MÁQUINA", "ПРОТИВ КОМПЬЮТЕРА",
                       "CONTRA O COMPUTADOR", "CONTRE L'ORDINATEUR", "GEGEN DEN COMPUTER", "电脑对战",
                       "CONTRO IL COMPUTER", "เล่นกับคอมพิวเตอร์", "LAWAN KOMPUTER", "ĐẤU VỚI MÁY",
                       "कंप्यूटर से खेलें", "BİLGİSAYARA KARŞI"),
    "2 PLAYERS": row("2인 대전", "2人対戦", "雙人對戰", "2 JUGADORES", "2 ИГРОКА", "2 JOGADORES", "2 JOUEURS",
                     "2 SPIELER", "双人对战", "2 GIOCATORI", "2 ผู้เล่น", "2 PEMAIN", "2 NGƯỜI CHƠI", "2 खिलाड़ी",
                     "2 OYUNCU"),
    "RECORDS": row("기보", "棋譜", "棋譜", "HISTORIAL", "ЗАПИСИ", "REGISTROS", "HISTORIQUE", "PARTIEN", "棋谱",
                   "PARTITE", "บันทึกเกม", "REKAMAN", "VÁN ĐÃ LƯU", "रिकॉर्ड", "KAYITLAR"),
    "SERVICES": row("서비스", "サービス", "服務", "SERVICIOS", "СЕРВИСЫ", "SERVIÇOS", "SERVICES", "DIENSTE", "服务",
                    "SERVIZI", "บริการ", "LAYANAN", "DỊCH VỤ", "सेवाएँ", "HİZMETLER"),
    "AWARDS": row("업적", "実績", "成就", "LOGROS", "НАГРАДЫ", "CONQUISTAS", "SUCCÈS", "ERFOLGE", "成就", "OBIETTIVI",
                  "ความสำเร็จ", "PRESTASI", "THÀNH TÍCH", "उपलब्धियाँ", "BAŞARILAR"),
    "RANKING": row("순위", "ランキング", "排行榜", "LÍDERES", "РЕЙТИНГ", "PLACAR", "PODIUM", "RANGLISTE",
                   "排行榜", "PODIO", "อันดับ", "PERINGKAT", "XẾP HẠNG", "रैंकिंग", "SIRALAMA"),
    "SHARE": row("공유", "シェア", "分享", "ENVIAR", "ПОДЕЛИТЬСЯ", "ENVIAR", "PARTAGER", "TEILEN", "分享",
                 "CONDIVIDI", "แชร์", "BAGIKAN", "CHIA SẺ", "शेयर करें", "PAYLAŞ"),
    "MORE": row("더보기", "その他", "更多", "MÁS", "ЕЩЁ", "MAIS", "PLUS", "MEHR", "更多", "ALTRO", "เพิ่มเติม",
                "LAINNYA", "THÊM", "और", "DİĞER"),
    "OPTIONS": row("설정", "設定", "設定", "OPCIONES", "НАСТРОЙКИ", "OPÇÕES", "OPTIONS", "OPTIONEN", "设置", "OPZIONI",
                   "ตั้งค่า", "SETELAN", "CÀI ĐẶT", "सेटिंग्स", "AYARLAR"),
    # Questions and the exit popup.
    "YES": row("예", "はい", "是", "SÍ", "ДА", "SIM", "OUI", "JA", "是", "SÌ", "ใช่", "YA", "CÓ", "हाँ", "EVET"),
    "NO": row("아니요", "いいえ", "否", "NO", "НЕТ", "NÃO", "NON", "NEIN", "否", "NO", "ไม่", "TIDAK", "KHÔNG", "नहीं",
              "HAYIR"),
    "MORE GAMES": row("다른 게임", "他のゲーム", "更多遊戲", "MÁS JUEGOS", "ДРУГИЕ ИГРЫ", "MAIS JOGOS", "PLUS DE JEUX",
                      "MEHR SPIELE", "更多游戏", "ALTRI GIOCHI", "เกมอื่นๆ", "PERMAINAN LAIN", "TRÒ CHƠI KHÁC",
                      "और गेम", "DİĞER OYUNLAR"),
    # Options.
    "MUSIC ON": row("음악 켬", "音楽オン", "音樂開", "CON MÚSICA", "МУЗЫКА ВКЛ", "COM MÚSICA", "AVEC MUSIQUE",
                    "MUSIK AN", "音乐开", "CON MUSICA", "เพลง เปิด", "MUSIK NYALA", "NHẠC BẬT", "संगीत चालू",
                    "MÜZİK AÇIK"),
    "MUSIC OFF": row("음악 끔", "音楽オフ", "音樂關", "SIN MÚSICA", "МУЗЫКА ВЫКЛ", "SEM MÚSICA", "SANS MUSIQUE",
                     "MUSIK AUS", "音乐关", "SENZA MUSICA", "เพลง ปิด", "MUSIK MATI", "NHẠC TẮT", "संगीत बंद",
                     "MÜZİK KAPALI"),
    "SOUND ON": row("효과음 켬", "効果音オン", "音效開", "CON SONIDO", "ЗВУК ВКЛ", "COM SOM", "AVEC SON", "TON AN",
                    "音效开", "CON SUONI", "เสียง เปิด", "SUARA NYALA", "ÂM THANH BẬT", "ध्वनि चालू", "SES AÇIK"),
    "SOUND OFF": row("효과음 끔", "効果音オフ", "音效關", "SIN SONIDO", "ЗВУК ВЫКЛ", "SEM SOM", "SANS SON", "TON AUS",
                     "音效关", "SENZA SUONI", "เสียง ปิด", "SUARA MATI", "ÂM THANH TẮT", "ध्वनि बंद", "SES KAPALI"),
    "VIDEOS": row("동영상", "動画", "影片", "VÍDEOS", "ВИДЕО", "VÍDEOS", "VIDÉOS", "VIDEOS", "视频", "VIDEO", "วิดีโอ",
                  "VIDEO", "VIDEO", "वीडियो", "VİDEOLAR"),
    "COMMUNITY": row("커뮤니티", "コミュニティ", "社群", "COMUNIDAD", "СООБЩЕСТВО", "COMUNIDADE", "COMMUNAUTÉ",
                     "GEMEINSCHAFT", "社区", "COMUNITÀ", "ชุมชน", "KOMUNITAS", "CỘNG ĐỒNG", "समुदाय", "TOPLULUK"),
    "RATE US": row("평가하기", "評価する", "評分", "VALÓRANOS", "ОЦЕНИТЬ", "AVALIE", "NOTEZ-NOUS", "BEWERTEN", "评分",
                   "VALUTACI", "ให้คะแนน", "BERI NILAI", "ĐÁNH GIÁ", "रेटिंग दें", "PUAN VER"),
    "SUPPORT": row("고객 지원", "サポート", "客服", "ASISTENCIA", "ПОДДЕРЖКА", "SUPORTE", "ASSISTANCE", "KUNDENDIENST",
                   "客服", "ASSISTENZA", "ฝ่ายบริการ", "BANTUAN", "HỖ TRỢ", "सहायता", "DESTEK"),
    "RULES": row("규칙", "ルール", "規則", "REGLAS", "ПРАВИЛА", "REGRAS", "RÈGLES", "REGELN", "规则", "REGOLE", "กติกา",
                 "ATURAN", "LUẬT CHƠI", "नियम", "KURALLAR"),
    "RESET": row("초기화", "リセット", "重設", "REINICIAR", "СБРОС", "REDEFINIR", "EFFACER", "ZURÜCKSETZEN", "重置",
                 "AZZERA", "รีเซ็ต", "ATUR ULANG", "ĐẶT LẠI", "रीसेट", "SIFIRLA"),
    "PRIVACY": row("개인정보", "プライバシー", "隱私", "PRIVACIDAD", "ПРИВАТНОСТЬ", "PRIVACIDADE", "VIE PRIVÉE",
                   "DATENSCHUTZ", "隐私", "RISERVATEZZA", "ความเป็นส่วนตัว", "PRIVASI", "QUYỀN RIÊNG TƯ", "गोपनीयता",
                   "GİZLİLİK"),
    # Pause and game services.
    "MENU": row("메뉴", "メニュー", "選單", "MENÚ", "МЕНЮ", "MENU", "MENU", "MENÜ", "菜单", "MENU", "เมนู", "MENU",
                "TRÌNH ĐƠN", "मेनू", "MENÜ"),
    "RETRY": row("다시 하기", "やり直す", "重來", "REINTENTAR", "ЗАНОВО", "REINICIAR", "REJOUER", "NOCHMAL", "重来",
                 "RIPROVA", "เล่นใหม่", "ULANGI", "CHƠI LẠI", "फिर से", "TEKRAR"),
    "ACHIEVEMENTS": row("업적", "実績", "成就", "LOGROS", "ДОСТИЖЕНИЯ", "CONQUISTAS", "SUCCÈS", "ERFOLGE", "成就",
                        "OBIETTIVI", "ความสำเร็จ", "PENCAPAIAN", "THÀNH TÍCH", "उपलब्धियाँ", "BAŞARIMLAR"),
    "LEADERBOARD": row("순위표", "ランキング", "排行榜", "CLASIFICACIÓN", "ТАБЛИЦА ЛИДЕРОВ", "CLASSIFICAÇÃO",
                       "CLASSEMENT", "BESTENLISTE", "排行榜", "CLASSIFICA", "กระดานผู้นำ", "PAPAN PERINGKAT",
                       "BẢNG XẾP HẠNG", "लीडरबोर्ड", "LİDER TABLOSU"),
    "SIGN IN": row("로그인", "サインイン", "登入", "INICIAR SESIÓN", "ВОЙТИ", "ENTRAR", "CONNEXION", "ANMELDEN", "登录",
                   "ACCEDI", "ลงชื่อเข้าใช้", "MASUK", "ĐĂNG NHẬP", "साइन इन", "GİRİŞ YAP"),
    "SIGN OUT": row("로그아웃", "サインアウト", "登出", "CERRAR SESIÓN", "ВЫЙТИ", "SAIR", "DÉCONNEXION", "ABMELDEN",
                    "退出登录", "ESCI", "ออกจากระบบ", "KELUAR", "ĐĂNG XUẤT", "साइन आउट", "ÇIKIŞ YAP"),
    # Consent.
    "I AGREE": row("동의합니다", "同意する", "我同意", "ACEPTO", "Я СОГЛАСЕН", "CONCORDO", "J'ACCEPTE", "ZUSTIMMEN",
                   "我同意", "ACCETTO", "ยอมรับ", "SAYA SETUJU", "TÔI ĐỒNG Ý", "मैं सहमत हूँ", "KABUL EDİYORUM"),
    "AGREE": row("동의", "同意", "同意", "ACEPTAR", "ПРИНЯТЬ", "ACEITAR", "ACCEPTER", "ZUSTIMMEN", "同意", "ACCETTA",
                 "ยอมรับ", "SETUJU", "ĐỒNG Ý", "सहमत", "KABUL ET"),
    "DISAGREE": row("거부", "同意しない", "不同意", "RECHAZAR", "ОТКАЗАТЬ", "RECUSAR", "REFUSER", "ABLEHNEN", "不同意",
                    "RIFIUTA", "ปฏิเสธ", "TOLAK", "TỪ CHỐI", "असहमत", "REDDET"),
    "YOUR PRIVACY": row("개인정보 보호", "プライバシー", "您的隱私", "TU PRIVACIDAD", "КОНФИДЕНЦИАЛЬНОСТЬ",
                        "SUA PRIVACIDADE", "VOTRE VIE PRIVÉE", "DATENSCHUTZ", "您的隐私", "RISERVATEZZA",
                        "ความเป็นส่วนตัว", "PRIVASI ANDA", "QUYỀN RIÊNG TƯ", "आपकी गोपनीयता", "GİZLİLİĞİNİZ"),
    "NOTICE": row("알림", "お知らせ", "通知", "AVISO", "УВЕДОМЛЕНИЕ", "AVISO", "AVIS", "HINWEIS", "通知", "AVVISO",
                  "ประกาศ", "PEMBERITAHUAN", "THÔNG BÁO", "सूचना", "BİLDİRİM"),
    "Learn more \u203a": row("자세히 보기 \u203a", "詳しく見る \u203a", "了解詳情 \u203a", "Más información \u203a",
                             "Подробнее \u203a", "Saiba mais \u203a", "En savoir plus \u203a", "Mehr erfahren \u203a",
                             "了解详情 \u203a", "Scopri di più \u203a", "ดูเพิ่มเติม \u203a", "Selengkapnya \u203a",
                             "Tìm hiểu thêm \u203a", "और जानें \u203a", "Daha fazla bilgi \u203a"),
    # Words of the buttons made per language folder (Korean and Japanese have their own).
    "REMATCH": row("재대결", "再戦", "再戰", "REVANCHA", "РЕВАНШ", "REVANCHE", "REVANCHE", "REVANCHE", "再战",
                   "RIVINCITA", "แข่งอีกครั้ง", "TANDING ULANG", "ĐẤU LẠI", "दोबारा मैच", "RÖVANŞ"),
    "SAVE": row("기보 저장", "棋譜保存", "儲存", "GUARDAR", "СОХРАНИТЬ", "SALVAR", "SAUVEGARDER", "SPEICHERN", "保存",
                "SALVA", "บันทึก", "SIMPAN", "LƯU", "सहेजें", "KAYDET"),
    "REPLAY": row("불러오기", "再生", "重播", "REPRODUCIR", "ПРОСМОТР", "REVER", "REVOIR", "ANSEHEN", "回放", "RIVEDI",
                  "ดูซ้ำ", "PUTAR ULANG", "XEM LẠI", "दोबारा देखें", "İZLE"),
    "DELETE": row("삭제", "削除", "刪除", "BORRAR", "УДАЛИТЬ", "EXCLUIR", "SUPPRIMER", "LÖSCHEN", "删除", "ELIMINA",
                  "ลบ", "HAPUS", "XÓA", "हटाएँ", "SİL"),
    "START": row("시작", "スタート", "開始", "EMPEZAR", "НАЧАТЬ", "INICIAR", "COMMENCER", "STARTEN", "开始", "INIZIA",
                 "เริ่ม", "MULAI", "BẮT ĐẦU", "शुरू करें", "BAŞLA"),
    # Game and set-up screens.
    "UNDO": row("무르기", "待った", "悔棋", "VOLVER", "ОТМЕНА", "DESFAZER", "ANNULER", "ZURÜCK", "悔棋", "ANNULLA",
                "ย้อน", "BATAL", "ĐI LẠI", "वापस लें", "GERİ AL"),
    "WHITE": row("백", "白", "白方", "BLANCAS", "БЕЛЫЕ", "BRANCAS", "BLANCS", "WEISS", "白方", "BIANCO", "ฝ่ายขาว",
                 "PUTIH", "QUÂN TRẮNG", "सफ़ेद", "BEYAZ"),
    "BLACK": row("흑", "黒", "黑方", "NEGRAS", "ЧЁРНЫЕ", "PRETAS", "NOIRS", "SCHWARZ", "黑方", "NERO", "ฝ่ายดำ",
                 "HITAM", "QUÂN ĐEN", "काला", "SİYAH"),
    "LEVEL": row("레벨", "レベル", "等級", "NIVEL", "УРОВЕНЬ", "NÍVEL", "NIVEAU", "STUFE", "等级", "LIVELLO", "ระดับ",
                 "TINGKAT", "CẤP", "स्तर", "SEVİYE"),
    "GAME SERVICES": row("게임 서비스", "ゲームサービス", "遊戲服務", "SERVICIOS DE JUEGO", "ИГРОВЫЕ СЕРВИСЫ",
                         "SERVIÇOS DE JOGOS", "SERVICES DE JEU", "SPIELDIENSTE", "游戏服务", "SERVIZI DI GIOCO",
                         "บริการเกม", "LAYANAN PERMAINAN", "DỊCH VỤ TRÒ CHƠI", "गेम सेवाएँ", "OYUN HİZMETLERİ"),
    "PROMOTION": row("프로모션", "プロモーション", "升變", "CORONACIÓN", "ПРЕВРАЩЕНИЕ", "PROMOÇÃO", "PROMOTION",
                     "UMWANDLUNG", "升变", "PROMOZIONE", "เลื่อนขั้น", "PROMOSI", "PHONG CẤP", "पदोन्नति", "TERFİ"),
    "GAME RECORDS": row("기보 목록", "棋譜一覧", "棋譜記錄", "PARTIDAS GUARDADAS", "ЗАПИСИ ПАРТИЙ", "PARTIDAS SALVAS",
                        "PARTIES SAUVÉES", "PARTIEARCHIV", "棋谱记录", "PARTITE SALVATE", "บันทึกเกม",
                        "REKAMAN PERMAINAN", "VÁN CỜ ĐÃ LƯU", "खेल रिकॉर्ड", "OYUN KAYITLARI"),
    "CHOOSE YOUR CLASS": row("클래스 선택", "クラスを選択", "選擇等級", "ELIGE TU CLASE", "ВЫБЕРИТЕ КЛАСС",
                             "ESCOLHA SUA CLASSE", "CHOISIS TA CLASSE", "WÄHLE DEINE KLASSE", "选择等级",
                             "SCEGLI LA CLASSE", "เลือกคลาส", "PILIH KELAS", "CHỌN HẠNG", "अपनी क्लास चुनें",
                             "SINIFINI SEÇ"),
    "CHOOSE YOUR SIDE": row("진영 선택", "色を選択", "選擇棋色", "ELIGE TU COLOR", "ВЫБЕРИТЕ ЦВЕТ", "ESCOLHA SUA COR",
                            "CHOISIS TA COULEUR", "WÄHLE DEINE FARBE", "选择棋色", "SCEGLI IL COLORE", "เลือกฝ่าย",
                            "PILIH WARNA", "CHỌN PHE", "अपना रंग चुनें", "RENGİNİ SEÇ"),
    "COMPUTER LEVEL": row("컴퓨터 난이도", "コンピュータの強さ", "電腦難度", "DIFICULTAD", "УРОВЕНЬ КОМПЬЮТЕРА",
                          "NÍVEL DO COMPUTADOR", "NIVEAU DE L'ORDINATEUR", "COMPUTERSTÄRKE", "电脑难度",
                          "LIVELLO DEL COMPUTER", "ระดับคอมพิวเตอร์", "TINGKAT KOMPUTER", "ĐỘ KHÓ CỦA MÁY",
                          "कंप्यूटर का स्तर", "BİLGİSAYAR SEVİYESİ"),
    "ME": row("나", "自分", "我", "YO", "Я", "EU", "MOI", "ICH", "我", "IO", "ฉัน", "SAYA", "TÔI", "मैं", "BEN"),
    "OPPONENT": row("상대", "相手", "對手", "RIVAL", "СОПЕРНИК", "ADVERSÁRIO", "ADVERSAIRE", "GEGNER", "对手",
                    "AVVERSARIO", "คู่แข่ง", "LAWAN", "ĐỐI THỦ", "प्रतिद्वंद्वी", "RAKİP"),
    "TWO PLAYERS": row("2인 대전", "2人対戦", "雙人對戰", "DOS JUGADORES", "ДВА ИГРОКА", "DOIS JOGADORES",
                       "DEUX JOUEURS", "ZWEI SPIELER", "双人对战", "DUE GIOCATORI", "สองผู้เล่น", "DUA PEMAIN",
                       "HAI NGƯỜI CHƠI", "दो खिलाड़ी", "İKİ OYUNCU"),
    # The class ladder.
    "CURRENT CLASS": row("현재 클래스", "現在のクラス", "目前等級", "CLASE ACTUAL", "ТЕКУЩИЙ КЛАСС", "CLASSE ATUAL",
                         "CLASSE ACTUELLE", "AKTUELLE KLASSE", "当前等级", "CLASSE ATTUALE", "คลาสปัจจุบัน",
                         "KELAS SAAT INI", "HẠNG HIỆN TẠI", "वर्तमान क्लास", "MEVCUT SINIF"),
    "DOWN": row("강등", "降格", "降級", "BAJA", "ВНИЗ", "DESCE", "DESCENTE", "ABSTIEG", "降级", "GIÙ", "ลดขั้น", "TURUN",
                "XUỐNG", "नीचे", "DÜŞÜŞ"),
    "UP": row("승급", "昇格", "升級", "SUBE", "ВВЕРХ", "SOBE", "MONTÉE", "AUFSTIEG", "升级", "SU", "เลื่อนขั้น", "NAIK",
              "LÊN", "ऊपर", "YÜKSELİŞ"),
    "PTS": row("점", "点", "分", "PTS", "ОЧК.", "PTS", "PTS", "PKT.", "分", "PTI", "แต้ม", "POIN", "ĐIỂM", "अंक", "PUAN"),
    "New to chess: climb from the bottom": row(
        "체스 입문자: 맨 아래부터 도전", "初心者向け：一番下から挑戦", "西洋棋新手：從最底層開始", "Nuevo en el ajedrez: sube desde abajo",
        "Новичок: начните с самого низа", "Novo no xadrez: suba desde a base", "Débutant : partez du bas de l'échelle",
        "Neu im Schach: von unten aufsteigen", "国际象棋新手：从最底层开始", "Nuovo agli scacchi: parti dal basso",
        "มือใหม่: ไต่จากขั้นล่างสุด", "Baru main catur: mulai dari bawah", "Mới chơi cờ: leo từ bậc thấp nhất",
        "शतरंज में नए: नीचे से शुरू करें", "Satranca yeni: en alttan tırman"),
    "Know your openings: start mid-ladder": row(
        "오프닝을 안다면: 중간부터 시작", "定跡を知るなら：中段から開始", "熟悉開局：從中段開始", "Conoces las aperturas: empieza a media tabla",
        "Знаете дебюты: начните с середины", "Conhece as aberturas: comece no meio", "Vous connaissez les ouvertures : partez du milieu",
        "Eröffnungen sicher: in der Mitte starten", "熟悉开局：从中段开始", "Conosci le aperture: parti da metà",
        "รู้จักการเปิดเกม: เริ่มกลางทาง", "Paham pembukaan: mulai dari tengah", "Biết khai cuộc: bắt đầu giữa thang",
        "ओपनिंग जानते हैं: बीच से शुरू करें", "Açılışları bilenler: ortadan başla"),
    # Result and matchmaking panels.
    "WINS": row("승리", "の勝ち", "獲勝", "GANA", "ПОБЕДИЛ", "VENCEU", "GAGNE", "GEWINNT", "获胜", "VINCE", "ชนะ", "MENANG",
                "THẮNG", "जीता", "KAZANDI"),
    "YOU": row("나", "あなた", "你", "TÚ", "ВЫ", "VOCÊ", "VOUS", "DU", "你", "TU", "คุณ", "KAMU", "BẠN", "आप", "SEN"),
    "RIVAL": row("상대", "相手", "對手", "RIVAL", "СОПЕРНИК", "RIVAL", "ADVERSAIRE", "GEGNER", "对手", "RIVALE",
                 "คู่แข่ง", "LAWAN", "ĐỐI THỦ", "प्रतिद्वंद्वी", "RAKİP"),
    "ONLINE LADDER": row("온라인 등급", "オンラインランク", "線上天梯", "CLASIFICACIÓN EN LÍNEA", "ОНЛАЙН-РЕЙТИНГ",
                         "CLASSIFICAÇÃO ONLINE", "CLASSEMENT EN LIGNE", "ONLINE-RANGLISTE", "在线天梯",
                         "CLASSIFICA ONLINE", "อันดับออนไลน์", "PERINGKAT DARING", "XẾP HẠNG TRỰC TUYẾN",
                         "ऑनलाइन रैंकिंग", "ÇEVRİMİÇİ SIRALAMA"),
    "NEW": row("새 기록", "新規", "新", "NUEVA", "НОВАЯ", "NOVA", "NEUVE", "NEU", "新", "NUOVA", "ใหม่", "BARU", "MỚI",
               "नया", "YENİ"),
    "THE CLASS LADDER": row("클래스 단계", "クラスの階段", "等級階梯", "LA ESCALERA DE CLASES", "ЛЕСТНИЦА КЛАССОВ",
                            "A ESCADA DE CLASSES", "L'ÉCHELLE DES CLASSES", "DIE KLASSENLEITER", "等级阶梯",
                            "LA SCALA DELLE CLASSI", "บันไดคลาส", "TANGGA KELAS", "THANG HẠNG", "क्लास की सीढ़ी",
                            "SINIF MERDİVENİ"),
}

# Words with a number in them: the English pattern and each language's, {n} the number.
# Classes keep their names, "Class 1" to "Class 18", in every language, as the game's
# own texts under the emblems and in the class help do.
NUMBERED = {
    r"PLAYER (\d+)": row("플레이어 {n}", "プレイヤー{n}", "玩家{n}", "JUGADOR {n}", "ИГРОК {n}", "JOGADOR {n}",
                         "JOUEUR {n}", "SPIELER {n}", "玩家{n}", "GIOCATORE {n}", "ผู้เล่น {n}", "PEMAIN {n}",
                         "NGƯỜI CHƠI {n}", "खिलाड़ी {n}", "OYUNCU {n}"),
    r"CPU LV\.(\d+)": row("컴퓨터 {n}단계", "コンピュータ{n}", "電腦 {n}級", "IA NIVEL {n}", "ИИ УР. {n}", "IA NÍVEL {n}",
                          "IA NIV. {n}", "KI STUFE {n}", "电脑 {n}级", "IA LIV. {n}", "คอม ระดับ {n}", "KOMPUTER {n}",
                          "MÁY CẤP {n}", "कंप्यूटर {n}", "YZ SEVİYE {n}"),
}

_current = None
_translated = False


def use(lang):
    """Letter every following text in lang (one of LANGUAGES), or in English for None."""
    global _current
    if lang is not None and lang not in LANGUAGES:
        raise ValueError("unknown language " + lang)
    _current = lang


def current():
    return _current


def font_lang(lang):
    """The font language for a text drawn without one of its own."""
    return lang if lang is not None else FONT_LANG.get(_current)


def translate(text):
    """text in the current language; notes when that changed it."""
    global _translated
    if _current is None:
        return text
    found = WORDS.get(text, {}).get(_current)
    if found is None:
        found = numbered(text)
    if found is None or found == text:
        return text
    _translated = True
    return found


def numbered(text):
    for pattern, texts in NUMBERED.items():
        match = re.fullmatch(pattern, text)
        if match:
            return texts[_current].format(n=match.group(1))
    return None


def take_translated():
    """Whether any text was translated since the last call."""
    global _translated
    was, _translated = _translated, False
    return was

# The consent board's two paragraphs, line broken to fit their box in each language.
GDPR_ABOUT = ("Tidemark and its advertising partners use your\n"
              "device's advertising ID to show ads that suit you\n"
              "and to measure how they perform.\n"
              "You can change your choice at any time in Options.")
GDPR_WITHDRAW = ("Without your consent Tidemark cannot continue,\n"
                 "so the game will close now.\n"
                 "You will be asked again the next time\n"
                 "you start the game. Withdraw your consent?")
WORDS[GDPR_ABOUT] = row(
    "Tidemark와 광고 파트너는 기기의 광고 식별자를 사용하여\n맞춤 광고를 보여 주고 광고 성과를 측정합니다.\n"
    "선택은 언제든지 설정에서 바꿀 수 있습니다.",
    "Tidemarkと広告パートナーは、端末の広告識別子を使って\nあなたに合った広告を表示し、その効果を測定します。\n"
    "この選択は設定でいつでも変更できます。",
    "Tidemark 及其廣告合作夥伴會使用您裝置的廣告識別碼，\n顯示適合您的廣告並衡量廣告成效。\n您可以隨時在設定中變更您的選擇。",
    "Tidemark y sus socios publicitarios usan el identificador\npublicitario de tu dispositivo para mostrarte anuncios\n"
    "adecuados y medir su rendimiento.\nPuedes cambiar tu elección cuando quieras en Opciones.",
    "Tidemark и её рекламные партнёры используют рекламный\nидентификатор вашего устройства, чтобы показывать\n"
    "подходящую рекламу и оценивать её эффективность.\nВы можете изменить свой выбор в любой момент в настройках.",
    "O Tidemark e seus parceiros de publicidade usam o\nidentificador de publicidade do seu aparelho para mostrar\n"
    "anúncios adequados a você e medir o desempenho deles.\nVocê pode mudar sua escolha a qualquer momento em Opções.",
    "Tidemark et ses partenaires publicitaires utilisent\nl'identifiant publicitaire de votre appareil pour vous\n"
    "montrer des annonces adaptées et mesurer leurs performances.\nVous pouvez modifier ce choix à tout moment dans Options.",
    "Tidemark und seine Werbepartner verwenden die Werbe-ID\nIhres Geräts, um passende Werbung zu zeigen\n"
    "und deren Wirkung zu messen.\nSie können Ihre Wahl jederzeit in den Optionen ändern.",
    "Tidemark 及其广告合作伙伴会使用您设备的广告标识符，\n展示适合您的广告并衡量广告效果。\n您可以随时在设置中更改您的选择。",
    "Tidemark e i suoi partner pubblicitari usano l'ID\npubblicitario del tuo dispositivo per mostrarti annunci\n"
    "adatti a te e misurarne il rendimento.\nPuoi cambiare la tua scelta in qualsiasi momento in Opzioni.",
    "Tidemark และพันธมิตรด้านโฆษณาใช้รหัสโฆษณาของอุปกรณ์คุณ\nเพื่อแสดงโฆษณาที่เหมาะกับคุณและวัดผลของโฆษณา\n"
    "คุณเปลี่ยนตัวเลือกนี้ได้ทุกเมื่อในการตั้งค่า",
    "Tidemark dan mitra periklanannya memakai ID iklan\nperangkat Anda untuk menampilkan iklan yang sesuai\n"
    "dan mengukur kinerjanya.\nAnda dapat mengubah pilihan ini kapan saja di Setelan.",
    "Tidemark và các đối tác quảng cáo dùng mã quảng cáo\ntrên thiết bị của bạn để hiển thị quảng cáo phù hợp\n"
    "và đo lường hiệu quả của chúng.\nBạn có thể thay đổi lựa chọn bất cứ lúc nào trong Cài đặt.",
    "Tidemark और उसके विज्ञापन साझेदार आपके डिवाइस की विज्ञापन आईडी से\nआपके लिए उपयुक्त विज्ञापन दिखाते हैं\n"
    "और उनका असर मापते हैं।\nआप सेटिंग्स में कभी भी अपना चुनाव बदल सकते हैं।",
    "Tidemark ve reklam ortakları, size uygun reklamlar\ngöstermek ve performanslarını ölçmek için cihazınızın\n"
    "reklam kimliğini kullanır.\nSeçiminizi istediğiniz zaman Ayarlar'dan değiştirebilirsiniz.")
WORDS[GDPR_WITHDRAW] = row(
    "동의하지 않으면 Tidemark를 계속할 수 없어\n게임이 지금 종료됩니다.\n다음에 게임을 시작할 때 다시 묻습니다.\n동의를 철회하시겠습니까?",
    "同意がないとTidemarkを続けられないため、\nゲームは今すぐ終了します。\n次回ゲームを起動したときに、もう一度確認します。\n"
    "同意を取り消しますか？",
    "若未取得您的同意，Tidemark 將無法繼續，\n遊戲會立即關閉。\n下次啟動遊戲時會再次詢問您。\n要撤回您的同意嗎？",
    "Sin tu consentimiento Tidemark no puede continuar,\nasí que el juego se cerrará ahora.\n"
    "Se te volverá a preguntar la próxima vez\nque inicies el juego. ¿Retirar tu consentimiento?",
    "Без вашего согласия Tidemark не может продолжить,\nпоэтому игра сейчас закроется.\n"
    "Вас спросят снова при следующем запуске игры.\nОтозвать согласие?",
    "Sem o seu consentimento o Tidemark não pode continuar,\nentão o jogo será fechado agora.\n"
    "Você será consultado de novo na próxima vez\nque iniciar o jogo. Retirar seu consentimento?",
    "Sans votre consentement, Tidemark ne peut pas continuer :\nle jeu va donc se fermer.\n"
    "La question vous sera reposée au prochain\nlancement du jeu. Retirer votre consentement ?",
    "Ohne Ihre Einwilligung kann Tidemark nicht weiterlaufen,\ndaher wird das Spiel jetzt beendet.\n"
    "Sie werden beim nächsten Start des Spiels\nerneut gefragt. Einwilligung widerrufen?",
    "若未获得您的同意，Tidemark 将无法继续，\n游戏会立即关闭。\n下次启动游戏时会再次询问您。\n要撤回您的同意吗？",
    "Senza il tuo consenso Tidemark non può continuare,\nquindi il gioco si chiuderà ora.\n"
    "Ti verrà chiesto di nuovo al prossimo\navvio del gioco. Revocare il consenso?",
    "หากไม่ได้รับความยินยอม Tidemark จะไปต่อไม่ได้\nเกมจึงจะปิดลงทันที\nเราจะถามอีกครั้งเมื่อคุณเริ่มเกมครั้งถัดไป\n"
    "ถอนความยินยอมหรือไม่",
    "Tanpa persetujuan Anda, Tidemark tidak dapat berlanjut,\njadi permainan akan ditutup sekarang.\n"
    "Anda akan ditanya lagi saat berikutnya\nmemulai permainan. Tarik persetujuan Anda?",
    "Nếu không có sự đồng ý của bạn, Tidemark không thể tiếp tục,\nnên trò chơi sẽ đóng ngay bây giờ.\n"
    "Bạn sẽ được hỏi lại vào lần tới khi mở trò chơi.\nRút lại sự đồng ý?",
    "आपकी सहमति के बिना Tidemark जारी नहीं रह सकता,\nइसलिए गेम अभी बंद हो जाएगा।\n"
    "अगली बार गेम शुरू करने पर आपसे फिर पूछा जाएगा।\nक्या आप अपनी सहमति वापस लेना चाहते हैं?",
    "Onayınız olmadan Tidemark devam edemez,\nbu yüzden oyun şimdi kapanacak.\n"
    "Oyunu bir sonraki başlatışınızda yeniden sorulacak.\nOnayınızı geri çekmek istiyor musunuz?")

# The animations' announcements and result headlines.
WORDS.update({
    "CASTLING": row("캐슬링", "キャスリング", "王車易位", "ENROQUE", "РОКИРОВКА", "ROQUE", "ROQUE", "ROCHADE", "王车易位",
                    "ARROCCO", "เข้าป้อม", "ROKADE", "NHẬP THÀNH", "कैसलिंग", "ROK"),
    "EN PASSANT": row("앙파상", "アンパッサン", "吃過路兵", "AL PASO", "ВЗЯТИЕ НА ПРОХОДЕ", "EN PASSANT", "EN PASSANT",
                      "EN PASSANT", "吃过路兵", "PRESA AL VARCO", "กินผ่าน", "EN PASSANT", "BẮT TỐT QUA ĐƯỜNG",
                      "आं पासां", "GEÇERKEN ALMA"),
    "CHECK!": row("체크!", "チェック!", "將軍!", "¡JAQUE!", "ШАХ!", "XEQUE!", "ÉCHEC !", "SCHACH!", "将军!", "SCACCO!",
                  "รุก!", "SKAK!", "CHIẾU!", "शह!", "ŞAH!"),
    "CHECKMATE": row("체크메이트", "チェックメイト", "將死", "JAQUE MATE", "МАТ", "XEQUE-MATE", "ÉCHEC ET MAT",
                     "SCHACHMATT", "将死", "SCACCO MATTO", "รุกจน", "SKAKMAT", "CHIẾU BÍ", "शहमात", "ŞAH MAT"),
    "STALEMATE": row("스테일메이트", "ステイルメイト", "逼和", "AHOGADO", "ПАТ", "AFOGAMENTO", "PAT", "PATT", "逼和",
                     "STALLO", "อับ", "PAT", "HẾT NƯỚC ĐI", "गतिरोध", "PAT"),
    "DRAW": row("무승부", "引き分け", "和棋", "TABLAS", "НИЧЬЯ", "EMPATE", "NULLE", "REMIS", "和棋", "PATTA", "เสมอ",
                "REMIS", "HÒA", "बराबरी", "BERABERE"),
    "TIME OVER": row("시간 초과", "時間切れ", "超時", "TIEMPO AGOTADO", "ВРЕМЯ ВЫШЛО", "TEMPO ESGOTADO", "TEMPS ÉCOULÉ",
                     "ZEIT ABGELAUFEN", "超时", "TEMPO SCADUTO", "หมดเวลา", "WAKTU HABIS", "HẾT GIỜ", "समय समाप्त",
                     "SÜRE DOLDU"),
    "YOU WIN": row("승리!", "あなたの勝ち", "你贏了", "¡GANASTE!", "ВЫ ПОБЕДИЛИ", "VOCÊ VENCEU", "VICTOIRE", "GEWONNEN",
                   "你赢了", "HAI VINTO", "คุณชนะ", "KAMU MENANG", "BẠN THẮNG", "आप जीते", "KAZANDIN"),
    "WINNER!": row("승자!", "勝者!", "勝利者!", "¡GANADOR!", "ПОБЕДИТЕЛЬ!", "VENCEDOR!", "VAINQUEUR !", "SIEGER!",
                   "胜利者!", "VINCITORE!", "ผู้ชนะ!", "PEMENANG!", "CHIẾN THẮNG!", "विजेता!", "KAZANAN!"),
    "YOU LOSE": row("패배", "あなたの負け", "你輸了", "PERDISTE", "ВЫ ПРОИГРАЛИ", "VOCÊ PERDEU", "DÉFAITE", "VERLOREN",
                    "你输了", "HAI PERSO", "คุณแพ้", "KAMU KALAH", "BẠN THUA", "आप हारे", "KAYBETTİN"),
    "CLASS UP!": row("승급!", "昇格!", "升級!", "¡SUBES DE CLASE!", "НОВЫЙ КЛАСС!", "SUBIU DE CLASSE!",
                     "CLASSE SUPÉRIEURE !", "AUFSTIEG!", "升级!", "PROMOSSO!", "เลื่อนคลาส!", "NAIK KELAS!", "LÊN HẠNG!",
                     "नई क्लास!", "SINIF ATLADIN!"),
})
