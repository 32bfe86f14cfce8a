// The three-line text box, over the world and over the battle.
#include "script.h"

namespace vk {

std::string textline1;
std::string textline2;
std::string textline3;

void settext(const std::string &, const std::string &, const std::string &) {}
void settext2(const std::string &, const std::string &, const std::string &) {}
void showtext() {}
void showtext2() {}
void cleartext() {}
std::string uppercase(const std::string &text) { return text; }

}  // namespace vk
