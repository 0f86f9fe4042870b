// The yardstick of a console command's start: a C++ program that prints one line, linked with
// the C++ runtime and nothing else.
#include <iostream>

int main() {
  std::cout << "veltor-cli v1.4" << std::endl;
  return 0;
}
