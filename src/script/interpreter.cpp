// The event-script interpreter: block search, execution, jumps, the end of a run.
#include "script.h"

namespace vk {

std::string eventname;
int32_t scriptdone = 0;
std::string lastcommand;
long long scriptruns = 0;

void readscript() {}
void resetscript() {}

}  // namespace vk
