// The choice box: two or three options in the text box lines, Up/Down to move, Space to choose.
#include "scriptlocal.h"

namespace vk {

int32_t cursor = 0;
int32_t selected = 0;
int32_t keylatch = 0;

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

// One poll of the held keys: returns -1 for Up, +1 for Down (a move wins over Space), 0 otherwise;
// Space sets selected. Nothing is read while the latch is set; every pass clears it.
static int pollchoice() {
    selected = 0;
    int move = 0;
    if (keylatch == 0) {
        if (keydown(KEY_UP)) {
            move = -1;
        } else if (keydown(KEY_DOWN)) {
            move = 1;
        } else if (keydown(KEY_SPACE)) {
            selected = 1;
            keylatch = 1;
        }
    }
    keylatch = 0;
    return move;
}

// Offers the options and waits until Space chooses one; the row is left in cursor.
void choice(const std::string &a, const std::string &b, const std::string &c) {
    currentroutine = "choice";
    cursor = 0;
    int lastrow = c.empty() ? 1 : 2;
    redrawchoices(a, b, c, lastrow);
    do {
        bool latched = keylatch != 0;
        int move = pollchoice();
        if (move != 0) {   // the pass that sees a move redraws at once; time passes after it
            cursor += move;
            redrawchoices(a, b, c, lastrow);
        }
        // A pass that found nothing held has nothing to look at until input comes; after any
        // other pass (the latch's, a move's, the choosing one) a poll's time passes.
        if (latched || move != 0 || selected == 1)
            yieldpoll();
        else
            waitinput();
    } while (selected != 1);
    selected = 0;
    cleartext();
}

}  // namespace vk
