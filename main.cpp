// Framelift: play a DVD-Video disc and save still images of its frames.
#include "app/startup.h"

int main(int argc, char** argv)
{
    return framelift::RunFramelift(argc, argv);
}
