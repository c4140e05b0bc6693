/*
 * Starts the program and exits with the status run_program returns.
 */
#include "main/program.hpp"

int main() {
  return velmora::run_program();
}
