// The PC keyboard: every key's set-1 scancode, its name in autoplay files, the keystroke it queues.
#include "platform.h"

namespace vk {

// In a row marked special this is only a filler, because keystroke() looks at special first: f1
// (0x3B) gives 256 + 59 = 315. In the other rows it is the result itself, so ctrl, f11 and f12
// queue nothing. Being negative, it also keeps such keys out of control().
constexpr int NONE = NOKEYSTROKE;

// In scancode order. A key with a character queues it (a letter its lower case); a special key
// queues 256 + its scancode; modifiers and the keys the game only sees held queue nothing.
static const pckey pckeys[] = {
    {0x01, "esc", 27, false},        {0x02, "1", '1', false},          {0x03, "2", '2', false},
    {0x04, "3", '3', false},         {0x05, "4", '4', false},          {0x06, "5", '5', false},
    {0x07, "6", '6', false},         {0x08, "7", '7', false},          {0x09, "8", '8', false},
    {0x0A, "9", '9', false},         {0x0B, "0", '0', false},          {0x0C, "-", '-', false},
    {0x0D, "=", '=', false},         {0x0E, "backspace", 8, false},    {0x0F, "tab", 9, false},
    {0x10, "q", 'q', false},         {0x11, "w", 'w', false},          {0x12, "e", 'e', false},
    {0x13, "r", 'r', false},         {0x14, "t", 't', false},          {0x15, "y", 'y', false},
    {0x16, "u", 'u', false},         {0x17, "i", 'i', false},          {0x18, "o", 'o', false},
    {0x19, "p", 'p', false},         {0x1A, "[", '[', false},          {0x1B, "]", ']', false},
    {0x1C, "enter", 13, false},      {0x1D, "ctrl", NONE, false},      {0x1E, "a", 'a', false},
    {0x1F, "s", 's', false},         {0x20, "d", 'd', false},          {0x21, "f", 'f', false},
    {0x22, "g", 'g', false},         {0x23, "h", 'h', false},          {0x24, "j", 'j', false},
    {0x25, "k", 'k', false},         {0x26, "l", 'l', false},          {0x27, ";", ';', false},
    {0x28, "'", '\'', false},        {0x29, "`", '`', false},          {0x2A, "shift", NONE, false},
    {0x2B, "#", '#', false},         {0x2C, "z", 'z', false},          {0x2D, "x", 'x', false},
    {0x2E, "c", 'c', false},         {0x2F, "v", 'v', false},          {0x30, "b", 'b', false},
    {0x31, "n", 'n', false},         {0x32, "m", 'm', false},          {0x33, ",", ',', false},
    {0x34, ".", '.', false},         {0x35, "/", '/', false},          {0x36, "rshift", NONE, false},
    {0x37, "kp*", '*', false},       {0x38, "alt", NONE, false},       {0x39, "space", ' ', false},
    {0x3A, "capslock", NONE, false}, {0x3B, "f1", NONE, true},         {0x3C, "f2", NONE, true},
    {0x3D, "f3", NONE, true},        {0x3E, "f4", NONE, true},         {0x3F, "f5", NONE, true},
    {0x40, "f6", NONE, true},        {0x41, "f7", NONE, true},         {0x42, "f8", NONE, true},
    {0x43, "f9", NONE, true},        {0x44, "f10", NONE, true},        {0x45, "numlock", NONE, false},
    {0x46, "scrolllock", NONE, false}, {0x47, "home", NONE, true},     {0x48, "up", NONE, true},
    {0x49, "pageup", NONE, true},    {0x4A, "kp-", '-', false},        {0x4B, "left", NONE, true},
    {0x4C, "kp5", NONE, false},      {0x4D, "right", NONE, true},      {0x4E, "kp+", '+', false},
    {0x4F, "end", NONE, true},       {0x50, "down", NONE, true},       {0x51, "pagedown", NONE, true},
    {0x52, "insert", NONE, true},    {0x53, "delete", NONE, true},     {0x56, "oem102", NONE, false},
    {0x57, "f11", NONE, false},      {0x58, "f12", NONE, false},
};

// Scans the table from the start, so gaps in the numbering need no filler rows: 0x54 and 0x55 have
// no row and give nullptr, as does a negative number. The pointer leads into the static table, so
// it stays valid for the whole run and must not be freed.
const pckey *pckeyof(int scancode) {
    for (const pckey &k : pckeys)
        if (k.scancode == scancode) return &k;
    return nullptr;
}

// Compares the text of the whole name, so case counts: "Esc" does not find "esc". Names must stay
// unique, since the first match wins; this is why the keypad minus is "kp-" beside "-", although
// both queue the same character.
const pckey *pckeynamed(const std::string &name) {
    for (const pckey &k : pckeys)
        if (name == k.name) return &k;
    // An empty or unknown name ends here, so callers must test the result before reading a
    // scancode from it.
    return nullptr;
}

}  // namespace vk
