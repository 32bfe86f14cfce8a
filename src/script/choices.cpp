// The choice box: two or three options in the text box lines, Up/Down to move, Space to choose.
#include "scriptlocal.h"
#include "sound.h"

namespace vk {

// Start values: resetscript.
int32_t cursor;
int32_t selected;
int32_t keylatch;

constexpr int ROWCOLOUR = 240;           // an option that is not highlighted
constexpr int HIGHLIGHTCOLOUR = 225;     // the highlighted option
constexpr int ROWSHADOW = 245;           // every option's shadow

// The three rows onto the work page, upper-cased in place; the row at cursor is highlighted one
// pixel up and left.
void showchoices() {
    currentroutine = "showchoices";
    std::array<std::string *, 3> rows = {&textline1, &textline2, &textline3};
    for (int i = 0; i < 3; ++i) {
        *rows[i] = uppercase(*rows[i]);
        int d = i == cursor ? 1 : 0;
        int colour = i == cursor ? HIGHLIGHTCOLOUR : ROWCOLOUR;
        drawtext(16 - d, 170 + 8 * i - d, *rows[i], ROWSHADOW);
        drawtext(15 - d, 169 + 8 * i - d, *rows[i], colour);
    }
}

// Keeps the cursor on a row, shows the frame with the options and latches the keys.
static void redrawchoices(const std::string &a, const std::string &b, const std::string &c, int lastrow) {
    if (cursor > lastrow) cursor = lastrow;
    if (cursor < 0) cursor = 0;
    textline1 = a;
    textline2 = b;
    textline3 = c;
    updatescreen();
    showchoices();
    pageflip();
    keylatch = 1;
}

// How the box reads the keys between its passes. A person's press lasts many passes, so the keys
// count by their changes: Up and Down once per press and again while held, at a pace a person can
// follow. Keys held when the box opens (the Space that ended the message before) count only once
// they were let go.
struct choicekeys {
    boxkeys opened;                  // the keys held as the box opened
    int held = 0;                    // the move key held at the last look: -1 Up, +1 Down, 0 none
    double repeatat = 0;             // when the held key moves the highlight again
};

constexpr double FIRSTREPEAT = 0.4;     // seconds from a press to its first repeat
constexpr double REPEATSTEP = 0.125;    // seconds between repeats: 8 rows a second

// The move key held now: -1 Up, +1 Down, 0 none; Up wins over Down.
static int movekeyheld(choicekeys &k) {
    int up = boxkeydown(k.opened, KEY_UP), down = boxkeydown(k.opened, KEY_DOWN);
    return up ? -1 : down ? 1 : 0;
}

// The move the held keys make in this pass: a new press moves at once, a held key again at its
// repeat times.
static int heldmove(choicekeys &k) {
    int held = movekeyheld(k);
    double now = seconds();
    if (held != k.held) {
        k.held = held;
        k.repeatat = now + FIRSTREPEAT;
        return held;
    }
    if (held == 0 || now < k.repeatat) return 0;
    k.repeatat += REPEATSTEP;
    if (k.repeatat <= now) k.repeatat = now + REPEATSTEP;   // after a stall: no burst of repeats
    return held;
}

// One poll of the keys: returns -1 for Up, +1 for Down, 0 otherwise; Space sets selected, unless
// the pass moves (a move wins over Space). Nothing is read while the latch is set; every pass
// clears it.
static int pollchoice(choicekeys &k) {
    selected = 0;
    int move = 0;
    if (keylatch == 0) {
        move = heldmove(k);
        if (boxkeydown(k.opened, KEY_SPACE) != 0 && move == 0) {
            selected = 1;
            keylatch = 1;
        }
    }
    keylatch = 0;
    return move;
}

// Lets time pass until the next look at the keys: after a pass that must be followed at once (the
// latch's, a move's, the choosing one) a poll's time; else until input comes or the held key's
// next repeat is due.
static void waitchoice(const choicekeys &k, bool soon) {
    if (soon)
        yieldpoll();
    else
        waituntil(k.held != 0 ? k.repeatat : NODEADLINE);
}

// Offers the options and waits until Space chooses one; the row is left in cursor.
void choice(const std::string &a, const std::string &b, const std::string &c) {
    currentroutine = "choice";
    cursor = 0;
    int lastrow = c.empty() ? 1 : 2;
    redrawchoices(a, b, c, lastrow);
    choicekeys keys;
    keys.opened = openboxkeys();
    do {
        bool latched = keylatch != 0;
        int move = pollchoice(keys);
        if (move != 0) {   // the pass that sees a move redraws at once; time passes after it
            int row = cursor;
            cursor += move;
            redrawchoices(a, b, c, lastrow);
            if (cursor != row) playenginesound(enginesound::cursor);
        }
        waitchoice(keys, latched || move != 0 || selected == 1);
    } while (selected != 1);
    playenginesound(enginesound::choose);
    selected = 0;
    cleartext();
}

}  // namespace vk
