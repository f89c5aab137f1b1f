/*
 * Hands the arguments to JOV_indexes and returns its exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) {
    return jov::JOV_indexes(argc, argv);
}
