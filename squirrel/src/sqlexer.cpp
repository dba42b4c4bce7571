/*
 * Turns a stream of characters into Squirrel tokens, one per call to Lex. Init must run first,
 * because it loads the first character; from then on _currdata holds the first character not yet
 * consumed, and the scanners work with that single character of lookahead. Lex picks a branch from
 * it and hands names, strings and numbers to ReadID, ReadString and ReadNumber, which leave the
 * value in _longstr, _nvalue or _fvalue. Those fields are reused, so a caller must take the value
 * before asking for the next token. Errors keep the first message and come back as -1.
 */
#include "sqlexer.h"
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {
struct Keyword { const char* name; SQInteger tok; };
// Read in both directions: ReadID maps a finished word to its token and Tok2Str maps a token back
// to its spelling. A new keyword needs a row here as well as a value in SQToken.
const Keyword kKeywords[] = {
    {"while", TK_WHILE}, {"do", TK_DO}, {"if", TK_IF}, {"else", TK_ELSE}, {"break", TK_BREAK},
    {"continue", TK_CONTINUE}, {"return", TK_RETURN}, {"null", TK_NULL}, {"function", TK_FUNCTION},
    {"local", TK_LOCAL}, {"for", TK_FOR}, {"foreach", TK_FOREACH}, {"in", TK_IN},
    {"typeof", TK_TYPEOF}, {"base", TK_BASE}, {"delete", TK_DELETE}, {"try", TK_TRY},
    {"catch", TK_CATCH}, {"throw", TK_THROW}, {"clone", TK_CLONE}, {"yield", TK_YIELD},
    {"resume", TK_RESUME}, {"switch", TK_SWITCH}, {"case", TK_CASE}, {"default", TK_DEFAULT},
    {"this", TK_THIS}, {"class", TK_CLASS}, {"extends", TK_EXTENDS},
    {"constructor", TK_CONSTRUCTOR}, {"instanceof", TK_INSTANCEOF}, {"true", TK_TRUE},
    {"false", TK_FALSE}, {"static", TK_STATIC}, {"enum", TK_ENUM}, {"const", TK_CONST},
    {"__LINE__", TK___LINE__}, {"__FILE__", TK___FILE__},
};
}  // namespace

namespace {
// A zero byte inside the source arrives as kNulChar (0 means the end of the source).
const int kNulChar = 0x100;
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// The ctype functions accept only unsigned char values and EOF, so kNulChar (256) has to be turned
// away before they are called.
bool IsXDigit(int c) { return c < 256 && isxdigit(c); }
bool IsAlpha(int c) { return c < 256 && isalpha(c); }
bool IsAlnum(int c) { return c < 256 && isalnum(c); }
}  // namespace

void SQLexer::Init(SQLEXREADFUNC rg, SQUserPointer up) {
  _readf = rg;
  _up = up;
  _currentline = 1;
  _currentcolumn = 0;
  _reached_eof = false;
  // Lex switches on _currdata before it reads anything, so the first character must be loaded
  // here. It gets column 1.
  Next();
}

void SQLexer::Next() {
  SQInteger t = _readf(_up);
  // 256 must be tested before the mask, which would turn it into 0 and end the source early. A
  // negative value is a byte passed as a signed char: -23 & 0xFF gives 233.
  if (t == 256) t = kNulChar;
  else if (t > 255 || t < 0) t &= 0xFF;
  if (t != 0) {
    _currdata = (int)t;
    _currentcolumn++;
    return;
  }
  _currdata = 0;
  _reached_eof = true;
}

// Gives null for a token that is not a keyword, such as '+' or TK_IDENTIFIER, so the result needs
// a test before use.
const char* SQLexer::Tok2Str(SQInteger tok) {
  for (const Keyword& k : kKeywords)
    if (k.tok == tok) return k.name;
  return nullptr;
}

bool SQLexer::LexBlockComment() {
  for (;;) {
    if (_currdata == '*') {
      Next();
      if (_currdata == '/') { Next(); return true; }
      continue;
    }
    if (_currdata == '\n') { _currentline++; Next(); continue; }
    if (_currdata == 0) { Error("missing \"*/\" in comment"); return false; }
    Next();
  }
}

// Leaves the newline unread, so that Lex counts the line and records the '\n'.
void SQLexer::LexLineComment() {
  while (_currdata != '\n' && _currdata != 0) Next();
}

SQInteger SQLexer::Lex() {
  // Taken before blanks and newlines are skipped, so this is the line where the previous token
  // ended, not the line of the token about to be returned.
  _lasttokenline = _currentline;
  while (_currdata != 0) {
    _lasttokencolumn = _currentcolumn;
    switch (_currdata) {
      case '\t': case '\r': case ' ': Next(); continue;
      // A newline is not returned but does enter the token history: after the next token
      // _prevtoken is '\n', which tells a caller that a line break came before it. The column is
      // set after Next because Next has already loaded and counted the first character of the new
      // line.
      case '\n': _currentline++; _prevtoken = _curtoken; _curtoken = '\n'; Next(); _currentcolumn = 1; continue;
      case '#': LexLineComment(); continue;
      case '/':
        Next();
        switch (_currdata) {
          case '*': Next(); if (!LexBlockComment()) return -1; continue;
          case '/': LexLineComment(); continue;
          case '=': Next(); return ReturnTok(TK_DIVEQ);
          case '>': Next(); return ReturnTok(TK_ATTR_CLOSE);
          default: return ReturnTok('/');
        }
      case '=':
        Next();
        if (_currdata != '=') return ReturnTok('=');
        Next(); return ReturnTok(TK_EQ);
      case '<':
        Next();
        // A character that fits no case drops out of this switch and stays unread, so "<5" gives
        // '<' and then the number.
        switch (_currdata) {
          case '=':
            Next();
            if (_currdata == '>') { Next(); return ReturnTok(TK_3WAYSCMP); }
            return ReturnTok(TK_LE);
          case '-': Next(); return ReturnTok(TK_NEWSLOT);
          case '<': Next(); return ReturnTok(TK_SHIFTL);
          case '/': Next(); return ReturnTok(TK_ATTR_OPEN);
        }
        return ReturnTok('<');
      case '>':
        Next();
        if (_currdata == '=') { Next(); return ReturnTok(TK_GE); }
        if (_currdata == '>') {
          Next();
          if (_currdata == '>') { Next(); return ReturnTok(TK_USHIFTR); }
          return ReturnTok(TK_SHIFTR);
        }
        return ReturnTok('>');
      case '!':
        Next();
        if (_currdata != '=') return ReturnTok('!');
        Next(); return ReturnTok(TK_NE);
      case '@': {
        Next();
        // ReadString expects _currdata to be on the opening quote, so the quote is tested here but
        // not consumed.
        if (_currdata != '"') return ReturnTok('@');
        SQInteger r = ReadString('"', true);
        return r < 0 ? -1 : ReturnTok(r);
      }
      case '"': case '\'': {
        SQInteger r = ReadString(_currdata, false);
        return r < 0 ? -1 : ReturnTok(r);
      }
      case '{': case '}': case '(': case ')': case '[': case ']': case ';': case ',': case '?':
      case '^': case '~': {
        SQInteger ret = _currdata;
        Next();
        return ReturnTok(ret);
      }
      case '.':
        Next();
        if (_currdata != '.') return ReturnTok('.');
        Next();
        // Nothing can be put back after two dots are consumed, so only a third dot can complete a
        // token.
        if (_currdata != '.') return Error("invalid token '..'");
        Next();
        return ReturnTok(TK_VARPARAMS);
      case '&':
        Next();
        if (_currdata != '&') return ReturnTok('&');
        Next(); return ReturnTok(TK_AND);
      case '|':
        Next();
        if (_currdata != '|') return ReturnTok('|');
        Next(); return ReturnTok(TK_OR);
      case ':':
        Next();
        if (_currdata != ':') return ReturnTok(':');
        Next(); return ReturnTok(TK_DOUBLE_COLON);
      case '*':
        Next();
        if (_currdata == '=') { Next(); return ReturnTok(TK_MULEQ); }
        return ReturnTok('*');
      case '%':
        Next();
        if (_currdata == '=') { Next(); return ReturnTok(TK_MODEQ); }
        return ReturnTok('%');
      case '-':
        Next();
        if (_currdata == '=') { Next(); return ReturnTok(TK_MINUSEQ); }
        if (_currdata == '-') { Next(); return ReturnTok(TK_MINUSMINUS); }
        return ReturnTok('-');
      case '+':
        Next();
        if (_currdata == '=') { Next(); return ReturnTok(TK_PLUSEQ); }
        if (_currdata == '+') { Next(); return ReturnTok(TK_PLUSPLUS); }
        return ReturnTok('+');
      default:
        if (IsDigit(_currdata)) {
          SQInteger r = ReadNumber();
          return r < 0 ? -1 : ReturnTok(r);
        }
        if (IsAlpha(_currdata) || _currdata == '_') {
          return ReturnTok(ReadID());
        }
        {
          SQInteger c = _currdata;
          // kNulChar is compared first because iscntrl is not defined for 256. Other characters
          // become their own code, so '$' gives 36.
          if (c == kNulChar || iscntrl((int)c)) return Error("unexpected character(control)");
          Next();
          return ReturnTok(c);
        }
    }
  }
  // _currdata stays 0 at the end, so further calls return TK_EOS again without calling the reader.
  return ReturnTok(TK_EOS);
}

// Lex has already checked the first character, so it is stored untested. The whole word is
// gathered before the lookup, which keeps "format" from matching "for".
SQInteger SQLexer::ReadID() {
  _longstr.clear();
  do {
    _longstr.push_back((char)_currdata);
    Next();
  } while (IsAlnum(_currdata) || _currdata == '_');
  for (const Keyword& k : kKeywords)
    if (_longstr == k.name) return k.tok;
  return TK_IDENTIFIER;
}

// Appends one code point as one to four bytes: the lead byte carries the top bits and each
// following byte carries six more. For 0x20AC the three-byte branch gives 0xE0|2, 0x80|2 and
// 0x80|0x2C, that is E2 82 AC.
void SQLexer::AddUTF8(uint32_t cp) {
  if (cp < 0x80) {
    _longstr.push_back((char)cp);
  } else if (cp < 0x800) {
    _longstr.push_back((char)(0xC0 | (cp >> 6)));
    _longstr.push_back((char)(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    _longstr.push_back((char)(0xE0 | (cp >> 12)));
    _longstr.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
    _longstr.push_back((char)(0x80 | (cp & 0x3F)));
  } else {
    _longstr.push_back((char)(0xF0 | (cp >> 18)));
    _longstr.push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
    _longstr.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
    _longstr.push_back((char)(0x80 | (cp & 0x3F)));
  }
}

SQInteger SQLexer::ReadString(int ndelim, bool verbatim) {
  _longstr.clear();
  Next();
  if (_currdata == 0) return Error("unfinished string");
  // Each turn reads up to a delimiter. A second turn happens only after a doubled quote in a
  // verbatim string, so @"a""b" yields a"b.
  for (;;) {
    while (_currdata != ndelim) {
      switch (_currdata) {
        case 0: return Error("unfinished string");
        case '\n':
          if (!verbatim) return Error("newline in a constant");
          _longstr.push_back((char)_currdata);
          Next();
          _currentline++;
          break;
        case '\\':
          if (verbatim) {
            _longstr.push_back('\\');
            Next();
          } else {
            Next();
            switch (_currdata) {
              case 'x': case 'u': case 'U': {
                // These are upper limits; one digit is enough. "\x412" takes two digits and gives
                // 'A' followed by a plain '2'.
                int maxdigits = _currdata == 'x' ? 2 : (_currdata == 'u' ? 4 : 8);
                bool isx = _currdata == 'x';
                Next();
                if (!IsXDigit(_currdata)) return Error("hexadecimal number expected");
                uint32_t v = 0;
                for (int n = 0; n < maxdigits && IsXDigit(_currdata); n++) {
                  int c = _currdata;
                  v = v * 16 + (uint32_t)(IsDigit(c) ? c - '0' : (toupper(c) - 'A' + 10));
                  Next();
                }
                if (isx) _longstr.push_back((char)v);
                else AddUTF8(v);
                break;
              }
              case 't': _longstr.push_back('\t'); Next(); break;
              case 'a': _longstr.push_back('\a'); Next(); break;
              case 'b': _longstr.push_back('\b'); Next(); break;
              case 'n': _longstr.push_back('\n'); Next(); break;
              case 'r': _longstr.push_back('\r'); Next(); break;
              case 'v': _longstr.push_back('\v'); Next(); break;
              case 'f': _longstr.push_back('\f'); Next(); break;
              case '0': _longstr.push_back('\0'); Next(); break;
              case '\\': _longstr.push_back('\\'); Next(); break;
              case '"': _longstr.push_back('"'); Next(); break;
              case '\'': _longstr.push_back('\''); Next(); break;
              default: return Error("unrecognised escaper char");
            }
          }
          break;
        default:
          // Zero bytes are kept in the text, so its length must come from _longstr.size(); reading
          // _svalue() as a C string stops at the first one.
          _longstr.push_back(_currdata == kNulChar ? '\0' : (char)_currdata);
          Next();
      }
    }
    Next();
    if (verbatim && _currdata == '"') {  // "" inside a verbatim string
      _longstr.push_back('"');
      Next();
    } else {
      break;
    }
  }
  if (ndelim == '\'') {
    if (_longstr.empty()) return Error("empty constant");
    // The size is in bytes, so a character that takes two bytes in UTF-8 is rejected too.
    if (_longstr.size() > 1) return Error("constant too long");
    // The byte is read as signed: 'A' gives 65 and '\xFF' gives -1.
    _nvalue = (SQInteger)(signed char)_longstr[0];
    return TK_INTEGER;
  }
  return TK_STRING_LITERAL;
}

SQInteger SQLexer::ReadNumber() {
  enum { TINT, TFLOAT, THEX, TOCTAL, TSCIENTIFIC };
  int type = TINT;
  int firstchar = _currdata;
  _longstr.clear();
  Next();
  // A leading zero selects octal only if 0 to 7 follows. "0", "0.5" and "08" go on to the decimal
  // path, where "08" is 8.
  if (firstchar == '0' && ((_currdata == 'x' || _currdata == 'X') || (_currdata >= '0' && _currdata <= '7'))) {
    if (_currdata >= '0' && _currdata <= '7') {
      type = TOCTAL;
      // Takes 8 and 9 as well, so that "018" fails as a whole instead of splitting into 01 and 8.
      // "017" gives 1*8+7 = 15.
      while (IsDigit(_currdata)) {
        _longstr.push_back((char)_currdata);
        Next();
      }
      for (char c : _longstr)
        if (c > '7') return Error("invalid octal number");
      uint32_t v = 0;
      for (char c : _longstr) v = v * 8 + (uint32_t)(c - '0');
      _nvalue = (SQInteger)v;
      return TK_INTEGER;
    }
    Next();
    type = THEX;
    while (IsXDigit(_currdata)) {
      _longstr.push_back((char)_currdata);
      Next();
    }
    // Eight hex digits are exactly what the 32-bit accumulator below can hold. Leading zeros count
    // towards the limit.
    if (_longstr.size() > 8) return Error("too many digits for an Hex number");
    uint32_t v = 0;
    for (char c : _longstr) v = v * 16 + (uint32_t)(IsDigit(c) ? c - '0' : (toupper(c) - 'A' + 10));
    _nvalue = (SQInteger)v;
    return TK_INTEGER;
  }
  _longstr.push_back((char)firstchar);
  // The type only moves forward, from integer to float to scientific, and a character that would
  // move it back ends the number. "1.5.2" stops before the second dot, and "1e5.2" stops before
  // its dot.
  while (_currdata == '.' || IsDigit(_currdata) || (_currdata == 'e' || _currdata == 'E')) {
    if (_currdata == '.') {
      if (type != TINT) break;
      type = TFLOAT;
    }
    if ((_currdata == 'e' || _currdata == 'E')) {
      if (type == TSCIENTIFIC) break;
      type = TSCIENTIFIC;
      _longstr.push_back((char)_currdata);
      Next();
      if (_currdata == '+' || _currdata == '-') {
        _longstr.push_back((char)_currdata);
        Next();
      }
      if (!IsDigit(_currdata)) return Error("exponent expected");
      // The first exponent digit is still unread; the next turn of the loop stores it.
      continue;
    }
    _longstr.push_back((char)_currdata);
    Next();
  }
  if (type == TINT) {
    uint32_t v = 0;
    // Unsigned arithmetic makes a literal beyond 32 bits wrap: 4294967297 becomes 1.
    for (char c : _longstr) v = v * 10 + (uint32_t)(c - '0');
    _nvalue = (SQInteger)v;
    return TK_INTEGER;
  }
  _fvalue = (SQFloat)strtod(_longstr.c_str(), nullptr);
  return TK_FLOAT;
}
