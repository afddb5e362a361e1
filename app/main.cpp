/*
 * Hands the arguments to runCoursebook and returns its exit code.
 */
#include "app/coursebook.h"

int main(int argc, char** argv) {
    return app::runCoursebook(argc, argv);
}
