/*
 * Hands the command line to morvex::RunProgram and returns its status.
 */
#include "farm/farm.h"

int main(int argc, char** argv) { return morvex::RunProgram(argc, argv); }
