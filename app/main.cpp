#include "app/mainflow.h"

int main() {
    runProgram();
}
