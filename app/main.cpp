/*
 * Passes only argv[0] on to start-up, whose result becomes the exit code.
 */
#include "app/songbook.h"

int main(int, char **argv)
{
    return runSongbook(argv[0]);
}
