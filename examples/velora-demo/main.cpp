#include <cstdio>

// The framework's example program.
int main() {
    std::puts("Velora example program");
    return 0;
}
