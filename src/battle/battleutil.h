// Small helpers shared by the battle's source files.
#pragma once
#include <string>

namespace vk {

std::string battletrimmed(const std::string &text);   // trailing blanks removed
int battlerandom(int n);                              // randomfraction times n, rounded down: 0..n-1

}  // namespace vk
