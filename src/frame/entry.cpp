// The program entry.
#include "frame.h"

int main(int argc, char **argv) { return vk::runprogram(argc, argv); }
