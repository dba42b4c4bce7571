# Writes OUTPUT, a C++ source defining kDefaultFontData and kDefaultFontDataSize with the
# bytes of INPUT. Run as: cmake -DINPUT=... -DOUTPUT=... -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT} by engine/graphics/default_font/embed.cmake; do not edit.\n"
  "#include <cstddef>\n"
  "extern const unsigned char kDefaultFontData[];\n"
  "extern const size_t kDefaultFontDataSize;\n"
  "const unsigned char kDefaultFontData[] = {\n${bytes}\n};\n"
  "const size_t kDefaultFontDataSize = ${size};\n")
