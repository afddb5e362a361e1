// Writes keys k0..kN-1 of one section, one call each; two copies of it at
// once show that concurrent writers lose nothing.
#include "platform/profile.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i)
        platform::WritePrivateProfileString(argv[2], "k" + std::to_string(i), std::to_string(i),
                                            argv[1]);
    return 0;
}
