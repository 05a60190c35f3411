// LinkscoutManager: the framework's entry runs the application object.
#include "app/LinkscoutManager.h"

int main(int argc, char **argv) { return AfxWinMain(theApp, argc, argv); }
