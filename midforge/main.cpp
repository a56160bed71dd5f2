/*
 * Hands the command line on and returns the exit status.
 */
#include "midforge/program_driver.h"

int main(int argc, char** argv) {
    return runMidforge(argc, argv);
}
