// Sound and music: the commands, the engine's own sounds, battle music, the player's control,
// saves; seen from outside through the headless program's dumps, and the sound device's calls
// seen through a device of the test's own.
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame.h"
#include "gfx.h"
#include "platform.h"
#include "sound.h"
#include "support/testsupport.h"

namespace {

using nlohmann::json;

// The two start-up keys: the console banner's and the title picture's.
const char *const STARTKEYS = "0 press space\n20 release space\n75 press space\n76 release space\n";

// Counts the lines of a text that hold a piece.
int lineswith(const std::string &text, const std::string &piece) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(piece) != std::string::npos;
    return n;
}

// The names of the effects a dump lists, in order.
std::vector<std::string> soundnames(const json &d) {
    std::vector<std::string> out;
    for (const json &e : d["sounds"]) out.push_back(e["name"]);
    return out;
}

class soundgame : public vkt::enginetest {
protected:
    void gamefile(const std::string &path, const std::string &text) { vkt::writefile("game/" + path, text); }
    void script(const std::string &text) { gamefile("KARVELT\\SCRIPTS\\map1.scr", text); }
    void music(const std::string &name) { gamefile("KARVELT\\MUSIC\\" + name, vkt::oggbytes()); }
    void effect(const std::string &name) { gamefile("KARVELT\\SOUND\\" + name, vkt::wavbytes()); }

    // A font whose every glyph is a solid block, so that drawn text shows its colour.
    void solidfont() {
        std::string glyphs;
        for (int i = 0; i < 256; ++i) glyphs += std::string(25, '1') + "\n";
        gamefile("FONT.DAT", glyphs);
    }

    // Runs the game with the start-up keys followed by `input`.
    vkt::runresult play(const std::string &input, const std::string &options = "") {
        vkt::writefile("input.play", std::string(STARTKEYS) + input);
        vkt::runresult r = vkt::runvokulo("--headless --root game --input input.play --seed 1 " + options, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }

    json dump(const std::string &name) { return vkt::readjson(dir + "/" + name); }

    // The battle game of the script tests: the hero, whose only move always lands, against a foe
    // of one hit point that never attacks.
    void battlefiles() {
        gamefile("KARVELT\\SCRIPTS\\chars.scr", "CHAR,50,Kell,1,0,40,0,3,1,7\nCHAR,60,Grub,0,0,1,0,4,-1,11\n");
        gamefile("KARVELT\\SCRIPTS\\weap.scr",
                 "WEAPON,3,Blade,5,0,9\nEXP,0,-1,Slash,-100,0,Stab,0,0,Bash,0,0\nENDWEAPON\n"
                 "WEAPON,4,Club,1,2,0\nEXP,0,-1,Swing,10,20,Thump,30,40,Whack,50,60\nENDWEAPON\n");
        gamefile("KARVELT\\SCRIPTS\\shield.scr", "SHIELD,1,Buckler,2\n");
    }
};

// ---------------------------------------------------------------- the commands

struct musiccase {
    const char *rule;
    std::vector<const char *> files;     // files of MUSIC
    const char *mp3;                     // a file of MUSIC that holds an MP3's first bytes; "" none
    const char *commands;                // the start-up block's commands, before a PAUSE
    const char *music;                   // the music playing at the dump
    const char *told;                    // a piece of the line on standard error; "" none
    int lines;                           // how many lines say it
};

// "MUSIC" plays a file of MUSIC, .ogg before .wav; NONE stops it; a name without a file, with one
// the engine cannot play or that would leave the folder stops the music and is said once.
TEST_F(soundgame, music_command_plays_stops_and_says_once_what_it_cannot_play) {
    const musiccase cases[] = {
        {"an OGG file plays", {"town.ogg"}, "", "MUSIC,town", "town", "", 0},
        {"a WAV file plays", {"town.wav"}, "", "MUSIC,town", "town", "", 0},
        {"OGG is taken before WAV", {"town.wav"}, "town.ogg", "MUSIC,town", "", "KARVELT/MUSIC/town.ogg is an MP3 file", 1},
        {"names are in subfolders too", {"inn/night.ogg"}, "", "MUSIC,inn/night", "inn/night", "", 0},
        {"NONE stops the music", {"town.ogg"}, "", "MUSIC,town,MUSIC,NONE", "", "", 0},
        {"a second name replaces the first", {"town.ogg", "sea.ogg"}, "", "MUSIC,town,MUSIC,sea", "sea", "", 0},
        {"a missing file stops the music, said once", {"town.ogg"}, "", "MUSIC,town,MUSIC,gone,MUSIC,town,MUSIC,gone", "",
         "cannot play the music gone: there is no file KARVELT/MUSIC/gone.ogg or KARVELT/MUSIC/gone.wav", 1},
        {"a file of another kind is said with its kind", {"town.ogg"}, "mp3.ogg", "MUSIC,town,MUSIC,mp3", "",
         "KARVELT/MUSIC/mp3.ogg is an MP3 file, not PCM WAV or OGG Vorbis", 1},
        {"a name that would leave the folder plays nothing", {"town.ogg"}, "", "MUSIC,town,MUSIC,../SOUND/x", "",
         "would leave the folder MUSIC", 1},
        {"case matters, as in every name", {"town.ogg"}, "", "MUSIC,Town", "", "no file KARVELT/MUSIC/Town.ogg", 1},
    };
    for (const musiccase &c : cases) {
        SCOPED_TRACE(c.rule);
        std::string old = "rm -rf '" + dir + "/game'";
        ASSERT_EQ(std::system(old.c_str()), 0);
        for (const char *f : c.files) music(f);
        if (*c.mp3) gamefile(std::string("KARVELT\\MUSIC\\") + c.mp3, "ID3\x03 and the rest");
        script(std::string("TAG,A,START,") + c.commands + ",PAUSE,100,ENDTAG\n");
        vkt::runresult r = play("500 dump d.json\n600 quit\n");
        EXPECT_EQ(dump("d.json")["music"], c.music);
        if (*c.told) {
            EXPECT_EQ(lineswith(r.err, c.told), c.lines) << r.err;
        }
        EXPECT_EQ(lineswith(r.err, "cannot play"), c.lines) << r.err;
    }
}

// "SOUND" plays a file of SOUND, .wav before .ogg, once; each is listed with the virtual time it
// started at; a missing one is said once, however often it is named.
TEST_F(soundgame, sound_command_lists_each_effect_with_its_start_time_and_says_a_missing_one_once) {
    effect("door.wav");
    gamefile("KARVELT\\SOUND\\bell.ogg", vkt::oggbytes());
    script("TAG,A,START,SOUND,door,PAUSE,9,SOUND,bell,SOUND,nope,PAUSE,9,SOUND,nope,SOUND,door,PAUSE,100,ENDTAG\n");
    vkt::runresult r = play("1000 dump d.json\n1100 quit\n");
    json d = dump("d.json");
    ASSERT_EQ(d["sounds"].size(), 3u) << d["sounds"];
    EXPECT_EQ(soundnames(d), (std::vector<std::string>{"door", "bell", "door"}));
    long long first = d["sounds"][0]["ms"], second = d["sounds"][1]["ms"], third = d["sounds"][2]["ms"];
    EXPECT_GT(first, 0);
    EXPECT_GE(second - first, 200);   // PAUSE,9: ten pacing ticks of a little over 20 ms
    EXPECT_LE(second - first, 230);
    EXPECT_GE(third - second, 200);
    EXPECT_LE(third - second, 230);
    EXPECT_EQ(lineswith(r.err, "cannot play the sound nope: there is no file KARVELT/SOUND/nope.wav or KARVELT/SOUND/nope.ogg"), 1) << r.err;
}

// Sound never waits and never moves the clock: a game plays to the same frames, pictures and state
// with its sound files and without them, but for what is heard.
TEST_F(soundgame, a_game_plays_the_same_with_and_without_its_sound_files) {
    solidfont();
    battlefiles();
    script("TAG,A,START,MUSIC,town,SOUND,door,SAY,Hello,there,\"\",CHOICE,One,Two,\"\","
           "LOADCHAR,0,5,5,1,50,LOADCHAR,1,6,6,1,60,FIGHT,0,1,SAY,Done,\"\",\"\",ENDTAG\n");
    std::string input = "500 press space\n510 release space\n800 press down\n810 release down\n900 press space\n910 release space\n"
                        "1500 press space\n1560 release space\n1800 press space\n1860 release space\n";
    for (int t = 2000; t <= 20000; t += 700) input += std::to_string(t) + " dump d" + std::to_string(t) + ".json\n" +
                                                      std::to_string(t) + " shot s" + std::to_string(t) + ".png\n";
    input += "20100 quit\n";
    play(input);
    std::vector<json> silent;
    std::vector<std::string> pictures;
    for (int t = 2000; t <= 20000; t += 700) {
        silent.push_back(dump("d" + std::to_string(t) + ".json"));
        pictures.push_back(vkt::readfile(dir + "/s" + std::to_string(t) + ".png"));
    }
    music("town.ogg");
    music("battle.ogg");
    effect("door.wav");
    for (const char *name : vk::ENGINESOUNDNAMES) effect(std::string(name) + ".wav");
    play(input);
    size_t i = 0;
    std::set<std::string> heard, musics;
    for (int t = 2000; t <= 20000; t += 700, ++i) {
        json d = dump("d" + std::to_string(t) + ".json");
        for (const std::string &n : soundnames(d)) heard.insert(n);
        musics.insert(d["music"].get<std::string>());
        for (const char *k : {"music", "sounds"}) {
            d.erase(k);
            silent[i].erase(k);
        }
        EXPECT_EQ(d, silent[i]) << "at " << t;
        EXPECT_EQ(vkt::readfile(dir + "/s" + std::to_string(t) + ".png"), pictures[i]) << "at " << t;
    }
    EXPECT_EQ(heard, (std::set<std::string>{"door", "message", "cursor", "choose", "hit", "victory"}));
    EXPECT_EQ(musics, (std::set<std::string>{"battle", ""}));   // the fight, then its fanfare alone
}

// ---------------------------------------------------------------- the engine's own sounds

// A message box opens with "message" at the virtual time it shows; a choice's row moved sounds
// "cursor" (not where the row stays), a row taken "choose"; without the files nothing is listed.
TEST_F(soundgame, engine_sounds_start_with_what_they_belong_to_where_the_game_has_them) {
    script("TAG,A,START,PAUSE,20,SAY,a,b,c,CHOICE,One,Two,\"\",PAUSE,100,ENDTAG\n");
    std::string input = "100 dump before.json\n600 dump message.json\n700 press space\n710 release space\n"
                        "900 press up\n910 release up\n1000 press down\n1010 release down\n1100 press down\n1110 release down\n"
                        "1200 press space\n1210 release space\n1500 dump end.json\n1600 quit\n";
    play(input);
    EXPECT_EQ(dump("end.json")["sounds"], json::array());
    for (const char *name : {"message", "cursor"}) effect(std::string(name) + ".wav");
    gamefile("KARVELT\\SOUND\\choose.ogg", vkt::oggbytes());
    vkt::runresult r = play(input);
    EXPECT_EQ(r.err.find("cannot play"), std::string::npos) << r.err;
    json before = dump("before.json"), message = dump("message.json"), end = dump("end.json");
    EXPECT_EQ(before["sounds"], json::array());
    ASSERT_EQ(message["sounds"].size(), 1u);
    EXPECT_EQ(message["sounds"][0]["name"], "message");
    long long shown = message["sounds"][0]["ms"];
    EXPECT_GT(shown, 100);
    EXPECT_LT(shown, 600);
    // Up on the first row stays there: no sound; Down moves, a second Down at the last row does not.
    EXPECT_EQ(soundnames(end), (std::vector<std::string>{"message", "cursor", "choose"}));
    EXPECT_GE(end["sounds"][1]["ms"].get<long long>(), 1000);
    EXPECT_LT(end["sounds"][1]["ms"].get<long long>(), 1010);
    EXPECT_GE(end["sounds"][2]["ms"].get<long long>(), 1200);
    EXPECT_LT(end["sounds"][2]["ms"].get<long long>(), 1210);
}

// A file of an engine sound that the engine cannot play is said once, however often it is due.
TEST_F(soundgame, an_engine_sound_that_cannot_play_is_said_once) {
    gamefile("KARVELT\\SOUND\\message.wav", vkt::wavbytes(3));
    script("TAG,A,START,SAY,a,\"\",\"\",SAY,b,\"\",\"\",ENDTAG\n");
    vkt::runresult r = play("500 press space\n510 release space\n900 press space\n910 release space\n1200 dump d.json\n1300 quit\n");
    EXPECT_EQ(dump("d.json")["sounds"], json::array());
    EXPECT_EQ(lineswith(r.err, "KARVELT/SOUND/message.wav is a WAV file whose samples are not PCM (format 3)"), 1) << r.err;
}

// In a battle its own music plays where the game has it; the battle menu sounds as a choice does;
// each blow sounds as it lands; a beaten foe stops the battle's music for the fanfare; the map's
// music comes back after the battle, after an escape too; without battle music the map's goes on.
TEST_F(soundgame, battles_play_their_music_blows_and_fanfare_and_give_the_map_its_music_back) {
    battlefiles();
    music("town.ogg");
    for (const char *name : vk::ENGINESOUNDNAMES) effect(std::string(name) + ".wav");
    script("TAG,A,START,MUSIC,town,LOADCHAR,0,5,5,1,50,LOADCHAR,1,6,6,1,60,FIGHT,0,1,PAUSE,10,ENDTAG\n");
    // The menus read held keys between their frames: each press lasts a few of them.
    std::string input = "300 dump menu.json\n300 press down\n360 release down\n420 press up\n480 release up\n"
                        "540 press space\n600 release space\n700 press space\n760 release space\n";
    for (int t = 1000; t <= 16000; t += 100) input += std::to_string(t) + " dump d" + std::to_string(t) + ".json\n";
    input += "16100 press space\n16110 release space\n16500 dump end.json\n16600 quit\n";
    for (bool battlemusic : {false, true}) {
        SCOPED_TRACE(battlemusic ? "with battle music" : "without battle music");
        if (battlemusic) music("battle.ogg");
        play(input);
        EXPECT_EQ(dump("menu.json")["music"], battlemusic ? "battle" : "town");
        std::vector<std::string> musics;   // the music of each dump, once per change
        json won;
        for (int t = 1000; t <= 16000; t += 100) {
            json d = dump("d" + std::to_string(t) + ".json");
            if (musics.empty() || musics.back() != d["music"]) musics.push_back(d["music"]);
            if (d["textline2"] == "experience." && won.is_null()) won = d;
        }
        ASSERT_FALSE(won.is_null());
        std::vector<std::string> expected = {"town"};
        if (battlemusic) expected = {"battle", ""};   // the fanfare sounds alone
        EXPECT_EQ(musics, expected);
        json end = dump("end.json");
        EXPECT_EQ(end["music"], "town");
        EXPECT_EQ(soundnames(end), (std::vector<std::string>{"cursor", "cursor", "choose", "choose", "hit", "victory", "message"}));
    }
    // An escape gives the map its music back too; a failed one fights the turn under the battle's.
    script("TAG,A,START,MUSIC,town,LOADCHAR,0,5,5,1,50,LOADCHAR,1,6,6,1,60,FIGHT,0,1,PAUSE,10,ENDTAG\n");
    int escaped = 0;
    for (int seed = 1; seed <= 6; ++seed) {
        vkt::writefile("input.play", std::string(STARTKEYS) +
                                         "300 press down\n360 release down\n420 press down\n480 release down\n"
                                         "540 press space\n600 release space\n800 dump ran.json\n"
                                         "900 press space\n910 release space\n1100 dump after.json\n1200 quit\n");
        ASSERT_EQ(vkt::runvokulo("--headless --root game --input input.play --seed " + std::to_string(seed), dir).status, 0);
        json after = dump("after.json");
        if (after["escapestate"] != 1) continue;
        ++escaped;
        EXPECT_EQ(dump("ran.json")["music"], "battle");
        EXPECT_EQ(after["music"], "town");
    }
    EXPECT_GT(escaped, 0);
}

// ---------------------------------------------------------------- the player's control

// F7 turns all sound off and on wherever the game is, with a line like F5's for two seconds;
// --mute starts with it off. Effects are still listed while it is off: what the game started.
TEST_F(soundgame, f7_turns_sound_off_and_on_with_a_line_that_says_so) {
    solidfont();
    effect("door.wav");
    script("TAG,A,START,SOUND,door,SAY,a,\"\",\"\",ENDTAG\n");
    std::string input = "200 press f7\n210 release f7\n300 dump inmessage.json\n"
                        "500 press space\n510 release space\n1000 press f7\n1010 release f7\n1100 dump on.json\n1100 shot on.png\n"
                        "1200 press f7\n1201 release f7\n1300 dump off.json\n1300 shot off.png\n"
                        "3500 shot later.png\n3600 dump end.json\n3700 quit\n";
    play(input);
    EXPECT_EQ(dump("inmessage.json")["muted"], true);
    EXPECT_EQ(dump("on.json")["muted"], false);
    json off = dump("off.json");
    EXPECT_EQ(off["muted"], true);
    EXPECT_EQ(dump("end.json")["sounds"].size(), 1u);
    // "SOUND ON" and "SOUND OFF" in the text box's colour over the frame; gone two seconds on.
    vkt::pngimage on, offshot, later;
    ASSERT_TRUE(vkt::readpng(dir + "/on.png", on));
    ASSERT_TRUE(vkt::readpng(dir + "/off.png", offshot));
    ASSERT_TRUE(vkt::readpng(dir + "/later.png", later));
    auto lettersat = [](const vkt::pngimage &p) {
        int n = 0;
        for (int x = 15; x < 15 + 6 * 9; ++x) n += p.at(x, 169) == 230;
        return n;
    };
    EXPECT_EQ(lettersat(on), 5 * 8);         // "SOUND ON": eight blocks of five pixels
    EXPECT_EQ(lettersat(offshot), 5 * 9);
    EXPECT_EQ(lettersat(later), 0);
    // --mute: off from the start, F7 turns it on.
    play("300 dump start.json\n400 press f7\n410 release f7\n500 dump pressed.json\n600 quit\n", "--mute");
    EXPECT_EQ(dump("start.json")["muted"], true);
    EXPECT_EQ(dump("pressed.json")["muted"], false);
}

// A session recorded with --mute replays, with no option, to the same dump: the recording says so.
TEST_F(soundgame, a_recording_keeps_the_mute_it_was_made_with) {
    script("TAG,A,START,ENDTAG\n");
    vkt::writefile("input.play", std::string(STARTKEYS) + "300 press f7\n310 release f7\n400 press f7\n410 release f7\n500 quit\n");
    vkt::runresult r = vkt::runvokulo("--headless --root game --input input.play --mute --record rec.play", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(vkt::readfile(dir + "/rec.play").find("\n0 mute\n"), std::string::npos) << vkt::readfile(dir + "/rec.play");
    json recorded = dump("rec.play.json");
    EXPECT_EQ(recorded["muted"], true);
    ASSERT_EQ(std::rename((dir + "/rec.play.json").c_str(), (dir + "/recorded.json").c_str()), 0);
    ASSERT_EQ(vkt::runvokulo("--headless --input rec.play", dir).status, 0);
    EXPECT_EQ(dump("rec.play.json"), dump("recorded.json"));
}

struct optioncase {
    const char *args;
    int status;
    const char *says;
};

// --volume takes 0 to 100; anything else is said with the usage, status 2.
TEST_F(soundgame, volume_option_takes_zero_to_a_hundred) {
    script("TAG,A,START,ENDTAG\n");
    vkt::writefile("input.play", std::string(STARTKEYS) + "200 quit\n");
    const optioncase cases[] = {
        {"--volume 0", 0, ""},
        {"--volume 100 --mute", 0, ""},
        {"--volume 101", 2, "bad volume \"101\" (0 to 100)"},
        {"--volume -1", 2, "bad volume \"-1\" (0 to 100)"},
        {"--volume loud", 2, "bad volume \"loud\" (0 to 100)"},
        {"--volume", 2, "--volume needs a number"},
    };
    for (const optioncase &c : cases) {
        SCOPED_TRACE(c.args);
        vkt::runresult r = vkt::runvokulo(std::string("--headless --root game --input input.play ") + c.args, dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.says) {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
    }
}

// ---------------------------------------------------------------- saved games

// A saved game holds the music playing: --load and F9 bring it back; a game saved before there
// was sound loads with none; a saved name that would leave the folder makes the save damaged.
TEST_F(soundgame, saved_games_bring_back_their_music) {
    music("town.ogg");
    music("sea.ogg");
    gamefile("KARVELT\\MAPS\\map1.map", "MAP,END\n");
    script("TAG,A,START,MUSIC,town,ENDTAG\n");
    play("300 press f5\n310 release f5\n400 quit\n", "--save-dir saves");
    json saved = vkt::readjson(dir + "/saves/save1.json");
    EXPECT_EQ(saved["music"], "town");
    script("TAG,A,START,MUSIC,sea,ENDTAG\n");
    play("300 dump loaded.json\n400 quit\n", "--save-dir saves --load saves/save1.json");
    EXPECT_EQ(dump("loaded.json")["music"], "town");
    play("300 dump sea.json\n300 press f9\n310 release f9\n400 dump f9.json\n500 quit\n", "--save-dir saves");
    EXPECT_EQ(dump("sea.json")["music"], "sea");
    EXPECT_EQ(dump("f9.json")["music"], "town");
    saved.erase("music");
    vkt::writefile(dir + "/saves/old.json", saved.dump());
    play("300 dump old.json\n400 quit\n", "--save-dir saves --load saves/old.json");
    EXPECT_EQ(dump("old.json")["music"], "");
    saved["music"] = "../x";
    vkt::writefile(dir + "/saves/bad.json", saved.dump());
    vkt::writefile("input.play", std::string(STARTKEYS) + "400 quit\n");
    vkt::runresult r = vkt::runvokulo("--headless --root game --input input.play --save-dir saves --load saves/bad.json", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------- the sound device

// A device of the test's own: the calls it gets, in order.
std::vector<std::string> devicecalls;
bool deviceopens = true;

const vk::audiodevice testdevice = {
    [](std::string &why) {
        devicecalls.push_back("open");
        why = "no speakers";
        return deviceopens;
    },
    [](const std::string &path, double from, std::string &) {
        devicecalls.push_back("music " + path + (from > 0 ? " from " + std::to_string(from) : ""));
        return true;
    },
    [] { devicecalls.push_back("stop"); },
    [] { return 12.5; },   // always a little way into the music
    [](const std::string &path, std::string &) {
        devicecalls.push_back("effect " + path);
        return true;
    },
    [](int volume) { devicecalls.push_back("volume " + std::to_string(volume)); },
};

class sounddevice : public vkt::enginetest {
protected:
    vk::backend withsound = vk::headlessbackend;
    const vk::backend *was = nullptr;
    void SetUp() override {
        vkt::enginetest::SetUp();
        withsound.audio = &testdevice;
        was = vk::platform;
        vk::platform = &withsound;
        devicecalls.clear();
        deviceopens = true;
        vkt::writefile("KARVELT\\MUSIC\\town.ogg", vkt::oggbytes());
        vkt::writefile("KARVELT\\MUSIC\\battle.ogg", vkt::oggbytes());
        vkt::writefile("KARVELT\\SOUND\\door.wav", vkt::wavbytes());
    }
    void TearDown() override {
        vk::platform = was;
        vkt::enginetest::TearDown();
    }
};

// The device opens at the first sound, at the player's volume; music goes on under the same name;
// while all sound is off the device plays at volume 0 and gets no effects.
TEST_F(sounddevice, gets_each_music_once_and_no_effects_while_sound_is_off) {
    vk::playmusic("town");
    vk::playmusic("town");
    vk::playsound("door");
    vk::setmuted(true);
    vk::playsound("door");
    vk::setmuted(false);
    vk::playmusic("NONE");
    vk::playmusic("NONE");
    EXPECT_EQ(devicecalls, (std::vector<std::string>{"open", "volume 80", "music KARVELT/MUSIC/town.ogg", "effect KARVELT/SOUND/door.wav",
                                                     "volume 0", "volume 80", "stop", "stop"}));
    EXPECT_EQ(vk::sound.started.size(), 2u);   // both effects were started by the game
}

// A game without sound never opens the device; one that cannot open it goes on silent, said once.
TEST_F(sounddevice, opens_only_for_a_sound_and_a_failure_is_said_once) {
    vk::playmusic("gone");
    vk::playsound("gone");
    vk::playenginesound(vk::enginesound::cursor);
    EXPECT_EQ(devicecalls, (std::vector<std::string>{}));
    deviceopens = false;
    testing::internal::CaptureStderr();
    vk::playmusic("town");
    vk::playsound("door");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(devicecalls, (std::vector<std::string>{"open"}));
    EXPECT_EQ(lineswith(err, "vokulo: no sound device (no speakers): the game goes on without sound"), 1) << err;
    EXPECT_EQ(vk::sound.music, "town");
}

// Battle music takes over from the map's and gives it back where it was; a battle that began
// without music ends without it.
TEST_F(sounddevice, battle_music_gives_the_map_its_music_back_where_it_was) {
    vk::playmusic("town");
    vk::startbattlemusic();
    EXPECT_EQ(vk::sound.music, "battle");
    vk::endbattlemusic();
    vk::playmusic("NONE");
    vk::startbattlemusic();
    vk::endbattlemusic();
    EXPECT_EQ(devicecalls, (std::vector<std::string>{"open", "volume 80", "music KARVELT/MUSIC/town.ogg",
                                                     "music KARVELT/MUSIC/battle.ogg", "music KARVELT/MUSIC/town.ogg from 12.500000",
                                                     "stop", "music KARVELT/MUSIC/battle.ogg", "stop"}));
    EXPECT_EQ(vk::sound.music, "");
}

// ---------------------------------------------------------------- sound files

struct formatcase {
    const char *what;
    std::string head;
    vk::soundformat format;
    const char *why;
};

// What the engine plays: PCM WAV (plain or in the extensible format) and OGG Vorbis; anything
// else is named for the line that says why not.
TEST(soundfiles, formats_the_engine_plays_and_why_others_are_not) {
    std::string extensible = vkt::wavbytes(0xFFFE);
    extensible.replace(16, 4, std::string("\x28\0\0\0", 4));   // a fmt part of 40 bytes
    extensible.insert(36, std::string(24, '\0'));
    extensible[36 + 8] = 1;                                   // the sub-format: PCM
    std::string listfirst = vkt::wavbytes();
    listfirst.insert(12, std::string("LIST\x04\0\0\0abcd", 12));   // a part before "fmt "
    const formatcase cases[] = {
        {"PCM WAV", vkt::wavbytes(), vk::soundformat::wav, ""},
        {"extensible PCM WAV", extensible, vk::soundformat::wav, ""},
        {"a part before fmt", listfirst, vk::soundformat::wav, ""},
        {"OGG Vorbis", vkt::oggbytes(), vk::soundformat::ogg, ""},
        {"floating-point WAV", vkt::wavbytes(3), vk::soundformat::unknown, "a WAV file whose samples are not PCM (format 3)"},
        {"WAV without fmt", vkt::wavbytes().substr(0, 12), vk::soundformat::unknown, "a WAV file without its \"fmt \" part"},
        {"OGG Opus", vkt::oggbytes("OpusHead"), vk::soundformat::unknown, "an OGG file of Opus sound, not Vorbis"},
        {"OGG cut short", vkt::oggbytes().substr(0, 30), vk::soundformat::unknown, "an OGG file, but not of Vorbis sound"},
        {"MP3 with a tag", "ID3\x04", vk::soundformat::unknown, "an MP3 file, not PCM WAV or OGG Vorbis"},
        {"MP3 frames", "\xFF\xFB\x90\x00", vk::soundformat::unknown, "an MP3 file, not PCM WAV or OGG Vorbis"},
        {"text", "hello", vk::soundformat::unknown, "neither PCM WAV nor OGG Vorbis"},
        {"empty", "", vk::soundformat::unknown, "empty"},
    };
    for (const formatcase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(vk::soundfileformat(c.head, why), c.format);
        EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why);
    }
}

}  // namespace
