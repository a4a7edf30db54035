#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace vemu::fakes {

// Everything written to a temporary file (std::tmpfile()), which is closed.
inline std::string read_back(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// The bytes of the file at path; empty when there is none.
inline std::string file_contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace vemu::fakes
