#include "src/frontend/pause_panel.h"

#include <cstdio>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_resource.h"
#include "port/render/render_device.h"
#include "port/shell_state.h"
#include "port/vx_state.h"
#include "src/frontend/pause_menu.h"
#include "src/kernel/text_surface.h"

namespace {

// Per language: the ten items, the two questions, yes and no.
const char* const kPauseTexts[6][kPauseTextCount] = {
    // Japanese (Shift-JIS)
    {
        "\x07 \x83Q\x81[\x83\x80\x82\xC9\x82\xE0\x82\xC7\x82\xE9",
        "\x07 \x83\x8A\x83X\x83^\x81[\x83g",
        "\x07 \x83\x89\x83\x93\x83L\x83\x93\x83O",
        "\x07 \x8E\xC0\x90\xD1",
        "\x07 \x83w\x83\x8B\x83v\x81\x95\x83I\x83v\x83V\x83\x87\x83\x93",
        "\x07 \x83Q\x81[\x83\x80\x82\xF0\x82\xE2\x82\xDF\x82\xE9",
        "\x07 \x82\xA0\x82\xBB\x82\xD1\x82\xA9\x82\xBD",
        "\x07 \x91\x80\x8D\xEC\x95\xFB\x96@",
        "\x07 \x90\xDD\x92\xE8",
        "\x07 \x83N\x83\x8C\x83W\x83"
        "b\x83g",
        "\x83Q\x81[\x83\x80\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H\n\x83Z\x81["
        "\x83u\x82\xB5\x82\xC4\x82\xA2\x82\xC8\x82\xA2\x90i\x8Ds\x8F\xF3\x8B\xB5\x82\xCD\n\x8E\xB8\x82\xED\x82\xEA\x82"
        "\xDC\x82\xB7\x81"
        "B",
        "\x83X\x83"
        "e\x81[\x83W\x82\xF0\x82\xE2\x82\xE8\x92\xBC\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H\n\x83Z\x81["
        "\x83u\x82\xB5\x82\xC4\x82\xA2\x82\xC8\x82\xA2\x90i\x8Ds\x8F\xF3\x8B\xB5\x82\xCD\n\x8E\xB8\x82\xED\x82\xEA\x82"
        "\xDC\x82\xB7\x81"
        "B",
        "\x82\xCD\x82\xA2",
        "\x82\xA2\x82\xA2\x82\xA6",
    },
    // English
    {
        "\x07 RESUME GAME",
        "\x07 RESTART",
        "\x07 LEADERBOARDS",
        "\x07 ACHIEVEMENTS",
        "\x07 HELP & OPTIONS",
        "\x07 EXIT GAME",
        "\x07 HOW TO PLAY",
        "\x07 CONTROLS",
        "\x07 SETTINGS",
        "\x07 CREDITS",
        "Are you sure you want to quit the\ngame? Your unsaved progress\nwill be lost.",
        "Are you sure you want to restart\nthe stage? Your unsaved progress will\nbe lost.",
        "Yes",
        "No",
    },
    // French
    {
        "\x07 REPRENDRE LE JEU",
        "\x07 RECOMMENCER",
        "\x07 CLASSEMENTS",
        "\x07 SUCC\xC8S",
        "\x07 AIDE ET OPTIONS",
        "\x07 QUITTER LE JEU",
        "\x07 COMMENT JOUER",
        "\x07 COMMANDES",
        "\x07 PARAM\xC8TRES",
        "\x07 CR\xC9"
        "DITS",
        "Voulez-vous vraiment quitter le\njeu ? Votre progression non\nsauvegard\xE9"
        "e sera perdue.",
        "Voulez-vous vraiment recommencer\nle niveau ? Votre progression non\nsauvegard\xE9"
        "e sera perdue.",
        "Oui",
        "Non",
    },
    // Spanish
    {
        "\x07 REANUDAR PARTIDA",
        "\x07 REINICIAR",
        "\x07 CLASIFICACIONES",
        "\x07 LOGROS",
        "\x07 AYUDA Y OPCIONES",
        "\x07 SALIR DEL JUEGO",
        "\x07 C\xD3MO JUGAR",
        "\x07 CONTROLES",
        "\x07 AJUSTES",
        "\x07 CR\xC9"
        "DITOS",
        "\xBFSeguro que quieres salir del\njuego? Se perder\xE1 el progreso\nno guardado.",
        "\xBFSeguro que quieres reiniciar\nel nivel? Se perder\xE1 el progreso\nno guardado.",
        "S\xED",
        "No",
    },
    // German
    {
        "\x07 SPIEL FORTSETZEN",
        "\x07 NEU STARTEN",
        "\x07 BESTENLISTEN",
        "\x07 ERFOLGE",
        "\x07 HILFE & OPTIONEN",
        "\x07 SPIEL BEENDEN",
        "\x07 SPIELANLEITUNG",
        "\x07 STEUERUNG",
        "\x07 EINSTELLUNGEN",
        "\x07 MITWIRKENDE",
        "M\xF6"
        "chtest du das Spiel wirklich\nbeenden? Nicht gespeicherter\nFortschritt geht verloren.",
        "M\xF6"
        "chtest du die Stufe wirklich\nneu starten? Nicht gespeicherter\nFortschritt geht verloren.",
        "Ja",
        "Nein",
    },
    // Italian
    {
        "\x07 RIPRENDI GIOCO",
        "\x07 RICOMINCIA",
        "\x07 CLASSIFICHE",
        "\x07 OBIETTIVI",
        "\x07 AIUTO E OPZIONI",
        "\x07 ESCI DAL GIOCO",
        "\x07 COME SI GIOCA",
        "\x07 COMANDI",
        "\x07 IMPOSTAZIONI",
        "\x07 RICONOSCIMENTI",
        "Vuoi davvero uscire dal\ngioco? I progressi non salvati\nandranno persi.",
        "Vuoi davvero ricominciare\nil livello? I progressi non salvati\nandranno persi.",
        "S\xEC",
        "No",
    },
};

TextSurface* gTexts[kPauseTextCount] = {};
QTXTexture* gPanels[3] = {};  // for 6, 5 and 4 items
QTXTexture* gBox = nullptr;
int32_t gLanguage = 1;
std::string gProbed;

int32_t Language() { return TextLanguage >= 0 && TextLanguage < 6 ? TextLanguage : 0; }

// The pictures are drawn over the frame: the depth test is off meanwhile.
void DrawPicture(QTXTexture* picture, float x, float y, float width, float height) {
    if (picture == nullptr) return;
    vxport::SetRenderState(Ostrel::RenderCore::kRsZEnable, 0);
    QTX_DrawTexture2D(picture, x, y, width, height, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    vxport::SetRenderState(Ostrel::RenderCore::kRsZEnable, 1);
}

// A text with its backing copy 2 units right and down, its left at x.
void DrawText(int32_t index, float x, float y, bool highlighted) {
    TextSurface* s = gTexts[index];
    if (s == nullptr) return;
    s->x = uint16_t(x < 0.0f ? 0.0f : x);
    s->y = s->boxY = uint16_t(y < 0.0f ? 0.0f : y);
    s->textColor = highlighted ? kPauseHighlightColour : kPauseTextColour;
    s->backingColor = kPauseBackingColour;
    s->boxColor = 0;
    DrawTextSurfaceBoxAtDepth(s, -1.0f);
}

float TextWidth(int32_t index) { return gTexts[index] != nullptr ? float(gTexts[index]->width) : 0.0f; }

// The item of a row at the current level (a five-item level has no RESTART).
int32_t ItemIndex(int32_t row) {
    if (PauseMenuLevel == 2) return 6 + row;
    if (PauseItemCount == 6) return row;
    return row == 0 ? 0 : row + 1;
}

void Probe() {
    char line[160];
    if (QuitConfirmOpen != 0 || RestartConfirmOpen != 0) {
        std::snprintf(line, sizeof line, "Pause panel: %s box, %s highlighted\n", QuitConfirmOpen ? "quit" : "restart",
                      ConfirmAnswer == 1 ? "Yes" : "No");
    } else {
        // The item texts begin with the control byte and a blank.
        const char* text = PauseText(gLanguage, ItemIndex(PauseCursor)) + 2;
        std::snprintf(line, sizeof line, "Pause panel: %d items, %s highlighted\n", PauseItemCount, text);
    }
    if (gProbed != line) {
        gProbed = line;
        win::OutputDebugString(line);
    }
}

}  // namespace

const char* PauseText(int32_t language, int32_t index) {
    if (language < 0 || language >= 6) language = 0;
    if (index < 0 || index >= kPauseTextCount) return "";
    return kPauseTexts[language][index];
}

int32_t PausePictureSet(int32_t language) {
    if (language == 0 || language == 1) return 1;
    if (language == 3 || language == 5) return 3;
    return 2;
}

void BuildPauseMenuResources() {
    FreePauseMenuResources();
    gLanguage = Language();
    for (int32_t i = 0; i < kPauseTextCount; ++i)
        gTexts[i] = CreateTextSurface(PauseText(gLanguage, i), gLanguage, -1, -1);
    const int32_t set = PausePictureSet(gLanguage);
    if (QTX_OpenPak("\\QTX\\PauseMenu.pak") != nullptr) {
        char member[64];
        for (int32_t panel = 0; panel < 3; ++panel) {
            std::snprintf(member, sizeof member, "\\PauseMenu\\pausemenu_%d_%d.png", static_cast<int>(set), panel + 1);
            gPanels[panel] = QTX_LoadPakTexture(member);
        }
        gBox = QTX_LoadPakTexture("\\PauseMenu\\pausemenu_message_box.png");
    }
    QTX_ReleaseResourcePaks();
}

void FreePauseMenuResources() {
    for (TextSurface*& s : gTexts) {
        FreeTextSurface(s);
        s = nullptr;
    }
    for (QTXTexture*& p : gPanels) {
        QTX_FreeTexture(p);
        p = nullptr;
    }
    QTX_FreeTexture(gBox);
    gBox = nullptr;
    gProbed.clear();
}

const TextSurface* PauseTextSurface(int32_t index) {
    return index >= 0 && index < kPauseTextCount ? gTexts[index] : nullptr;
}

void DrawPausePanel() {
    Probe();
    const int32_t count = PauseItemCount;
    const int32_t panel = count == 6 ? 0 : (count == 5 ? 1 : 2);
    static const float kPanelY[3] = {101.0f, 127.0f, 145.0f};
    if (gLanguage == 0 || gLanguage == 1) DrawPicture(gPanels[panel], 191.0f, kPanelY[panel], 256.0f, 256.0f);
    else DrawPicture(gPanels[panel], 168.0f, kPanelY[panel], 512.0f, 256.0f);
    const float extra = gLanguage != 0 ? 10.0f : 0.0f;
    for (int32_t row = 0; row < count; ++row) {
        const int32_t item = ItemIndex(row);
        const float y = count == 6 ? 136.0f + float(row) * 32.0f : 240.0f - float(count) * 16.0f + float(row) * 32.0f;
        DrawText(item, 320.0f - (TextWidth(item) + extra) / 2.0f, y, row == PauseCursor);
    }
    if (QuitConfirmOpen == 0 && RestartConfirmOpen == 0) return;
    DrawPicture(gBox, 64.0f, 118.0f, 512.0f, 256.0f);
    const int32_t question = QuitConfirmOpen != 0 ? kPauseQuitQuestion : kPauseRestartQuestion;
    const float left = gLanguage == 0 ? 10.0f : 0.0f;
    DrawText(question, 320.0f - left - TextWidth(question) / 2.0f, 160.0f, false);
    // The answers side by side on their line, the chosen one highlighted.
    DrawText(kPauseYes, 270.0f - TextWidth(kPauseYes) / 2.0f, 265.0f, ConfirmAnswer == 1);
    DrawText(kPauseNo, 370.0f - TextWidth(kPauseNo) / 2.0f, 265.0f, ConfirmAnswer == 0);
}
