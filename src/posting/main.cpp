// Process entry of tovak / Tovak.exe.
#include "platform/process.h"
#include "posting/entry.h"

int main(int argc, char** argv) {
  tovak::platform::SetProcessArguments(argc, argv);
  tovak::Main();
}
