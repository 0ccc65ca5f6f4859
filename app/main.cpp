#include "app/mainflow.h"
#include "platform/console.h"

int main() {
    runProgram();
    endProgram(0);
}
