// The three-line text box, over the world and over the battle.
#include "battle.h"
#include "scriptlocal.h"
#include "sound.h"

namespace vk {

// Start values: resetscript.
std::string textline1;
std::string textline2;
std::string textline3;

constexpr int TEXTCOLOUR = 230;          // text of a message line
constexpr int SHADOWCOLOUR = 245;        // its one-pixel drop shadow
constexpr int BATTLEBACKGROUND = 255;    // the battle variant's screen fill

// Draws one line of the box, k = 0..2: shadow first, the text over it.
static void drawtextline(int k, const std::string &text) {
    drawtext(16, 170 + 8 * k, text, SHADOWCOLOUR);
    drawtext(15, 169 + 8 * k, text, TEXTCOLOUR);
}

// The world scene with the three lines as stored, shown.
void showtext() {
    currentroutine = "showtext";
    updatescreen();
    drawtextline(0, textline1);
    drawtextline(1, textline2);
    drawtextline(2, textline3);
    pageflip();
}

// The battle scene: both fighters at their home positions and the battle console.
static void drawbattlescene() {
    fillbox(0, 0, SCREENW - 1, SCREENH - 1, BATTLEBACKGROUND);
    battlegra(0);
    vk::putchar(sprite1, 135, 75, 2, 0);
    vk::putchar(sprite2, 90, 75, 3, 0);
    drawconsole("hood");
}

// The battle scene with the three lines in upper case (the lines are not changed), shown.
void showtext2() {
    currentroutine = "showtext2";
    drawbattlescene();
    drawtextline(0, uppercase(textline1));
    drawtextline(1, uppercase(textline2));
    drawtextline(2, uppercase(textline3));
    delayit();
    pageflip();
}

// A message over the world; waits for Space, then shows the scene again with an empty box.
void settext(const std::string &a, const std::string &b, const std::string &c) {
    currentroutine = "settext";
    textline1 = a;
    textline2 = b;
    textline3 = c;
    showtext();
    playenginesound(enginesound::message);
    waitforspace();
    cleartext();
    showtext();
}

// A message over the battle; waits for Space. The battle's next frame replaces it.
void settext2(const std::string &a, const std::string &b, const std::string &c) {
    currentroutine = "settext2";
    textline1 = a;
    textline2 = b;
    textline3 = c;
    showtext2();
    playenginesound(enginesound::message);
    waitforspace();
    cleartext();
}

// Empties the three lines.
void cleartext() {
    currentroutine = "cleartext";
    textline1.clear();
    textline2.clear();
    textline3.clear();
}

// The text with a..z made A..Z and the UTF-8 letters à..þ their capitals À..Þ; every other
// character (bytes that are no UTF-8 among them) as it was.
std::string uppercase(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        textchar c = charat(text, i);
        // Latin-1's small letters à to þ (not ÷) have their capitals 32 codes lower; ß and ÿ none.
        if (c.utf8 && c.code >= 0xE0 && c.code <= 0xFE && c.code != 0xF7) {
            out += utf8of(c.code - 0x20);
        } else {
            std::string bytes = text.substr(i, static_cast<size_t>(c.size));
            if (c.size == 1 && bytes[0] >= 'a' && bytes[0] <= 'z') bytes[0] = static_cast<char>(bytes[0] - 'a' + 'A');
            out += bytes;
        }
        i += static_cast<size_t>(c.size);
    }
    return out;
}

}  // namespace vk
