/*
 * Entry point: hands the command line to run_application and returns its status.
 */
#include "app/application.h"

int main(int argc, char **argv)
{
    return run_application(argc, argv);
}
