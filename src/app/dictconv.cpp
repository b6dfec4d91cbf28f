// dictconv IN OUT: writes the UTF-8 text IN as Shift-JIS with CR LF line ends, the form in which
// the program reads its dictionaries. Fails on a character that code page 932 cannot hold.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/sjis.h"
#include "population/dictionaries.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dictconv IN OUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "dictconv: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  int line_no = 0;
  for (const std::string& line : duz::split_lines(text)) {
    ++line_no;
    const std::string converted = duz::sj(line);
    if (duz::utf8(converted) != line) {
      std::cerr << argv[1] << ":" << line_no << ": not representable in code page 932: " << line << "\n";
      return 1;
    }
    out += converted;
    out += "\r\n";
  }
  std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
  o << out;
  if (!o) {
    std::cerr << "dictconv: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
