#include "app/TuvoMain.h"

int main(int argc, char** argv)
{
    return tuvoMain(argc, argv);
}
