// vokulo-check: the character, weapon and shield files.
#include "check.h"
#include "gfx.h"
#include "script.h"

namespace vkcheck {

using vk::basepath;

constexpr int LASTSPRITESET = 5;       // sets 0..5 fit the 301 slots of the sprite table whole
constexpr int LASTCHARNUMBER = 500;    // character numbers index the 501 "defeated" marks
constexpr int NAMEMAX = 15;            // names are cut to 15 characters

// Builds a data path with "\" separators. The same string serves to open the file and to label its
// findings, and it becomes a host path only when the file is opened or printed.
static std::string scriptpath(const std::string &file) { return basepath + "\\SCRIPTS\\" + file; }

// What a name longer than 15 bytes is cut to: 15 characters, or for one in UTF-8 the whole
// characters of its first 15 bytes.
static std::string cutto(const std::string &name) {
    if (vk::drawnlength(name) == name.size()) return "15 characters";
    return "its first 15 bytes, \"" + vk::wholeprefix(name, NAMEMAX) + "\" (a character of UTF-8 takes two bytes or more)";
}

// One "CHAR" record after its keyword.
static void charrecord(fieldfile &in, int line) {
    int l = 0;
    int n = numberoperand(in, "character number", l);
    std::string name = in.text(l);
    numberoperand(in, "actions", l);
    numberoperand(in, "parry", l);
    int hp = numberoperand(in, "hit points", l);
    int sprite = numberoperand(in, "sprite set", l);
    charinfo c;
    c.weapon = numberoperand(in, "weapon", l);
    c.shield = numberoperand(in, "shield", l);
    c.exp = numberoperand(in, "experience", l);
    c.at = {in.path, line};
    std::string who = "character " + std::to_string(n);
    if (n < 0 || n > LASTCHARNUMBER) error(in.path, line, who + " is outside 0..500: no script can load it");
    if (name.size() > NAMEMAX) warning(in.path, line, "the name \"" + name + "\" is cut to " + cutto(name));
    checkglyphs(in.path, line, "the name \"" + name + "\"", name + vk::uppercase(name));   // battles show it in upper case
    if (hp <= 0) warning(in.path, line, who + " starts with no hit points");
    if (sprite < 0 || sprite > LASTSPRITESET)
        warning(in.path, line, "sprite set " + std::to_string(sprite) + " is past the sets the sprite table holds (0..5): it draws nothing");
    if (state.chars.count(n)) warning(in.path, line, "a second record of " + who + ": the later one is loaded");
    state.chars[n] = c;
}

void checkchars() {
    fieldfile in(scriptpath("chars.scr"));
    if (!in.opened()) {
        error(in.path, 1, "the character file is missing: no character can be loaded");
        return;
    }
    bool sheets = false;
    // Fields that are neither keyword are passed over one at a time, so reading picks up again at
    // the next keyword after a malformed record.
    while (!in.end()) {
        int line = 0;
        std::string k = in.text(line);
        if (k == "CHARFILES") {
            // This overwrites the line of the keyword, so the stored place is the line of the
            // number.
            state.sheets = numberoperand(in, "CHARFILES", line);
            state.charfiles = {in.path, line};
            sheets = true;
        } else if (k == "CHAR") {
            charrecord(in, line);
        }
    }
    // The sheet count keeps its initial 0, and the place still names this file for later findings.
    if (!sheets) {
        warning(in.path, 1, "no \"CHARFILES\" entry: only char0.bmp is loaded");
        state.charfiles = {in.path, 1};
    }
}

// The experience lines of one weapon record, up to its "ENDWEAPON".
static void weaponlines(fieldfile &in, int number, int headline, weaponinfo &w) {
    size_t before = w.exps.size();
    bool closed = false;
    while (!in.end()) {
        int line = 0;
        std::string f = in.text(line);
        if (f == "ENDWEAPON") {
            closed = true;
            break;
        }
        if (f == "WEAPON") {
            error(in.path, line, "\"WEAPON\" inside weapon " + std::to_string(number) + ": its \"ENDWEAPON\" is missing");
            break;
        }
        if (f != "EXP") continue;
        int lo = numberoperand(in, "lowest experience", line);
        int hi = numberoperand(in, "highest experience", line);
        if (hi != -1 && hi < lo)
            error(in.path, line, "experience line " + std::to_string(lo) + ".." + std::to_string(hi) + " covers nothing");
        w.exps.push_back({lo, hi});
        for (int m = 0; m < 3; ++m) {
            int l = 0;
            std::string move = in.text(l);
            if (move.size() > NAMEMAX) warning(in.path, l, "the move name \"" + move + "\" is cut to " + cutto(move));
            checkglyphs(in.path, l, "the move name \"" + move + "\"", vk::uppercase(move));   // the move menu is in upper case
            numberoperand(in, "miss", l);
            numberoperand(in, "critical", l);
        }
    }
    if (!closed && in.end()) error(in.path, headline, "weapon " + std::to_string(number) + " has no \"ENDWEAPON\"");
    if (w.exps.size() == before) error(in.path, headline, "weapon " + std::to_string(number) + " has no \"EXP\" line: it offers no moves");
}

// Whether a record of the weapon has an experience line that covers exp.
static bool covers(const weaponinfo &w, int exp) {
    // Both bounds are inclusive. With 0..9 and 10..-1, experience 9 matches the first range and
    // 500 the second.
    for (auto &r : w.exps)
        if (exp >= r.first && (exp <= r.second || r.second == -1)) return true;
    return false;
}

// The weapon and shield a fighter carries at the start: their records must be there.
static void checkequipment(const std::string &who, int weapon, int shield, int exp, const place &at) {
    std::string w = std::to_string(weapon);
    // Looked up with find because [] would add an empty entry and make a missing weapon look
    // present. A record without ranges does have an entry, so it gets the second warning.
    auto found = state.weapons.find(weapon);
    if (found == state.weapons.end())
        warning(at.file, at.line, "weapon " + w + " is not in weap.scr: " + who + " fights with the moves of the last fight");
    else if (!covers(found->second, exp))
        warning(at.file, at.line, "no \"EXP\" line of weapon " + w + " covers experience " + std::to_string(exp) + ": " + who +
                                      " fights with the moves of the last fight");
    // A negative shield number, such as the default -1, means none is carried.
    if (shield >= 0 && !state.shields.count(shield))
        warning(at.file, at.line, "shield " + std::to_string(shield) + " is not in shield.scr: " + who +
                                      " gets the shield name and bonus of the last fight");
}

void checkweapons() {
    fieldfile in(scriptpath("weap.scr"));
    if (!in.opened()) {
        error(in.path, 1, "the weapon file is missing: fighters carry nothing");
        return;
    }
    while (!in.end()) {
        int line = 0;
        if (in.text(line) != "WEAPON") continue;
        int n = numberoperand(in, "weapon number", line);
        int l = 0;
        std::string name = in.text(l);
        for (const char *f : {"damage", "spread", "spare"}) numberoperand(in, f, l);
        if (name.size() > NAMEMAX) warning(in.path, line, "the weapon name \"" + name + "\" is cut to " + cutto(name));
        // A fighter takes the first record of its number whose experience lines cover it.
        weaponlines(in, n, line, state.weapons[n]);
    }
}

// Comes last of the three because its equipment check needs the characters, weapons and shields
// together. A missing shield file does not end it: the set stays empty and every shield carried is
// warned about.
void checkshields() {
    fieldfile in(scriptpath("shield.scr"));
    if (!in.opened()) {
        warning(in.path, 1, "the shield file is missing: no shield gives a parry bonus");
    } else {
        while (!in.end()) {
            int line = 0;
            if (in.text(line) != "SHIELD") continue;
            int n = numberoperand(in, "shield number", line);
            // Asked before the insert, since the set keeps one copy and would hide the repeat.
            if (state.shields.count(n)) warning(in.path, line, "shield " + std::to_string(n) + " appears twice: the later one counts");
            state.shields.insert(n);
            int l = 0;
            in.text(l);
            numberoperand(in, "bonus", l);
        }
    }
    // Every character's equipment, and the hero's as the engine starts him out.
    if (!exists(scriptpath("weap.scr"))) return;
    for (auto &c : state.chars) checkequipment("character " + std::to_string(c.first), c.second.weapon, c.second.shield, c.second.exp, c.second.at);
    // The hero has no record here, so his weapon 3, shield 1 and experience 0 are given directly
    // and findings point at the top of the weapon file.
    checkequipment("the hero (as the game starts him)", 3, 1, 0, {scriptpath("weap.scr"), 1});
}

}  // namespace vkcheck
