#pragma once

// Constant tables shared by the screens, and bounded lookups into them.

constexpr int LANGUAGE_COUNT = 16;
constexpr int LANGUAGE_KOREAN = 0;
constexpr int LANGUAGE_ENGLISH = 1;
constexpr int LANGUAGE_JAPANESE = 2;
constexpr int MESSAGE_COUNT = 10;
constexpr int CLASS_HELP_LINE_COUNT = 3;
constexpr int NATION_FLAG_COUNT = 16;
constexpr int PIECE_IMAGE_COUNT = 12;

// Message m of language l is entry l × MESSAGE_COUNT + m.
extern const char* const ex_cLangDesc[LANGUAGE_COUNT * MESSAGE_COUNT];
// Class help lines: rows 0–2 Korean, 3–5 English, 6–8 Japanese.
extern const char* const ex_cLangClassDesc[3 * CLASS_HELP_LINE_COUNT];
extern const char* const g_szNationflag[NATION_FLAG_COUNT];
// Piece image by piece type 0–11 (white king … black pawn).
extern const char* const g_pName[PIECE_IMAGE_COUNT];

// The three sets of per-language images.
enum class ImageSet { Korean, Japanese, English };

// The current language (ex_cLanguage), English for any value outside 0–15.
int currentLanguage();
// Korean for 0, Japanese for 2, English for every other language.
ImageSet currentImageSet();
// The folder of a language's own copies of the images that carry words
// ("lang/de" for German); "" for English, whose words the images already show,
// and for any value outside 0–15.
const char* languageAssetFolder(int language);
// Message `message` (0–9) in the current language; "" for an unknown message.
const char* langDesc(int message);
// Class help line 0–2 in Korean, Japanese or English as the image sets go;
// "" for an unknown line.
const char* langClassDesc(int line);
// Country code of flag `index` taken modulo 16, so a cycling counter may be
// passed as it is; negative indexes count from the end.
const char* nationFlag(int index);
// Image of piece type 0–11; nullptr for an empty square or any other value.
const char* pieceImage(int pieceType);
